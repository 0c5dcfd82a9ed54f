#pragma once
// The run-time bindings of DUOLib, the DUO3D stereo camera's library, and of
// Dense3D, its depth library, by their Linux names "libDUO.so" and
// "libDense3D.so" on the system's library path only. The frame
// record is the library's, as far as the kind reads it. One thread at a
// time for load and unload; frames arrive on the library's thread.
#include <cstddef>

#include "base/dll_linker.h"
#include "base/types.h"

typedef void* duo3d_handle;
typedef void* dense3d_handle;
// A resolution found by the search, handed back to the library as it is.
struct duo3d_resolution {
    unsigned char bytes[64];
};
// One frame: size, the left and right 8-bit grey images, the motion sensors.
struct duo3d_frame {
    unsigned int width;
    unsigned int height;
    unsigned char reserved_a[8];
    const unsigned char* left;
    const unsigned char* right;
    unsigned char sensors_present;
    unsigned char reserved_b[3];
    float accelerometer[3];
    float gyroscope[3];
    float magnetometer[3];
    float temperature;
};
static_assert(offsetof(duo3d_frame, left) == 16 && offsetof(duo3d_frame, right) == 24 &&
              offsetof(duo3d_frame, sensors_present) == 32 && offsetof(duo3d_frame, accelerometer) == 36 &&
              offsetof(duo3d_frame, gyroscope) == 48 && offsetof(duo3d_frame, magnetometer) == 60 &&
              offsetof(duo3d_frame, temperature) == 72);
typedef void (*duo3d_frame_fn)(const duo3d_frame* frame, void* context);

class c_dll_duo3d : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define DUO3D_ENTRY(result, name, args) E_##name,
#include "capture/duo3d_entries.h"
#undef DUO3D_ENTRY
        ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];
    explicit c_dll_duo3d(C_PCHAR file = "libDUO.so") : c_dll_loader(file) {}
    // "DLL DUOLib Found %d link(s) of 8"; true when all were found.
    bool resolve(bool load) override;

    void* entries[ENTRY_NB] = {};
#define DUO3D_ENTRY(result, name, args) result(*name) args = nullptr;
#include "capture/duo3d_entries.h"
#undef DUO3D_ENTRY
};

class c_dll_dense3d : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define DENSE3D_ENTRY(result, name, args) E_##name,
#include "capture/duo3d_entries.h"
#undef DENSE3D_ENTRY
        ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];
    explicit c_dll_dense3d(C_PCHAR file = "libDense3D.so") : c_dll_loader(file) {}
    // "DLL Dense3D Found %d link(s) of 9"; true when all were found.
    bool resolve(bool load) override;

    void* entries[ENTRY_NB] = {};
#define DENSE3D_ENTRY(result, name, args) result(*name) args = nullptr;
#include "capture/duo3d_entries.h"
#undef DENSE3D_ENTRY
};

extern c_dll_duo3d dll_duo3d;
extern c_dll_dense3d dll_dense3d;
