#pragma once
// The run-time bindings of the FlyCapture camera library and of its dialog
// library, by their Linux names "libPGRFlyCapture.so" and
// "libpgrflycapturegui.so" on the system's library path only (they have no
// Linux build: loading fails and the kind counts no camera). The records
// are the library's, as far as the kind reads them. One thread at a time.
#include <cstddef>

#include "base/dll_linker.h"
#include "base/types.h"

typedef void* flycap_context;
typedef void* flycap_gui_context;

// An image: rows, columns, row stride, the pixels at byte 40, the raw
// (Bayer-tiled) flag at byte 48, the pixel-format code at byte 52; 80 bytes.
struct flycap_image {
    int rows;
    int columns;
    int stride;
    unsigned char reserved_a[28];
    unsigned char* pixels;
    unsigned char raw_flag;
    unsigned char reserved_b[3];
    unsigned int pixel_format;
    unsigned char reserved_c[24];
};
static_assert(offsetof(flycap_image, pixels) == 40 && offsetof(flycap_image, raw_flag) == 48 &&
              offsetof(flycap_image, pixel_format) == 52 && sizeof(flycap_image) == 80);

// The camera information: serial at 0, model at 12, vendor at 524, sensor at
// 1036 (512-byte texts), the DCAM compliance at 1548.
struct flycap_camera_info {
    unsigned int serial;
    unsigned char reserved_a[8];
    char model[512];
    char vendor[512];
    char sensor[512];
    int dcam_compliance;
    unsigned char reserved_b[2048];
};
static_assert(offsetof(flycap_camera_info, model) == 12 && offsetof(flycap_camera_info, vendor) == 524 &&
              offsetof(flycap_camera_info, sensor) == 1036 && offsetof(flycap_camera_info, dcam_compliance) == 1548);

// One camera of the bus enumeration: serial at 0, model at 12; 2028 bytes.
struct flycap_camera_entry {
    unsigned int serial;
    unsigned char reserved_a[8];
    char model[512];
    unsigned char reserved_b[1504];
};
static_assert(offsetof(flycap_camera_entry, model) == 12 && sizeof(flycap_camera_entry) == 2028);

class c_dll_flycap : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define FLYCAP_ENTRY(result, name, args) E_##name,
#include "capture/flycapture_entries.h"
#undef FLYCAP_ENTRY
        ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];
    explicit c_dll_flycap(C_PCHAR file = "libPGRFlyCapture.so") : c_dll_loader(file) {}
    // "DLL PGRFlyCapture Found %d link(s) of 21"; true when all were found.
    bool resolve(bool load) override;

    void* entries[ENTRY_NB] = {};
#define FLYCAP_ENTRY(result, name, args) result(*name) args = nullptr;
#include "capture/flycapture_entries.h"
#undef FLYCAP_ENTRY
};

class c_dll_PGRFlyCaptureGui : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define FLYCAP_GUI_ENTRY(result, name, args) E_##name,
#include "capture/flycapture_entries.h"
#undef FLYCAP_GUI_ENTRY
        ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];
    explicit c_dll_PGRFlyCaptureGui(C_PCHAR file = "libpgrflycapturegui.so") : c_dll_loader(file) {}
    // "DLL pgrflycapturegui Found %d link(s) of 5".
    bool resolve(bool load) override;

    void* entries[ENTRY_NB] = {};
#define FLYCAP_GUI_ENTRY(result, name, args) result(*name) args = nullptr;
#include "capture/flycapture_entries.h"
#undef FLYCAP_GUI_ENTRY
};

// The process-wide bindings, loaded by the start-up pass when
// "start_with_ptgrey" is on.
extern c_dll_flycap dll_flycap;
extern c_dll_PGRFlyCaptureGui dll_flycap_gui;
