#pragma once
// The run-time binding of the FlyCapture2 C library, by its Linux name
// "libflycapture-c.so.2" on the system's library path only, all or nothing
// over the entries the FlyCapture2 kind calls (flycap2_entries.h). The
// records below are the library's, as far as the kind reads and fills
// them. Calls go through FC2(name)(...), null while the entry is not
// bound. One thread at a time, but for the frame calls of a running
// camera.
#include "base/types.h"
#include "base/vendor_library.h"

typedef void* fc2_context;

// The library version: major, minor, type, build.
struct fc2_version {
    unsigned int major, minor, type, build;
};
// A camera's identifier.
struct fc2_guid {
    unsigned int value[4];
};
// An image: the library fills and owns the pixels (fc2CreateImage and
// fc2DestroyImage around its use).
struct fc2_image {
    unsigned int rows;
    unsigned int columns;
    unsigned int stride;
    unsigned char* data;
    unsigned int data_size;
    unsigned int received_size;
    int pixel_format;
    int bayer_format;
    void* impl;
};
// A camera property, flags as 32-bit truth values.
struct fc2_property {
    int type;
    int present;
    int abs_control;
    int one_push;
    int on_off;
    int auto_manual;
    unsigned int value_a;
    unsigned int value_b;
    float abs_value;
    unsigned int reserved[8];
};
// What the camera offers for a property: flags as 32-bit truth values, the
// integer and absolute ranges and the unit's texts.
struct fc2_property_info {
    int type;
    int present;
    int auto_supported;
    int manual_supported;
    int on_off_supported;
    int one_push_supported;
    int abs_supported;
    int read_out_supported;
    unsigned int min;
    unsigned int max;
    float abs_min;
    float abs_max;
    char units[512];
    char unit_abbreviation[512];
    unsigned int reserved[8];
};
// Format7: what the camera offers for a mode, the region and pixel format
// asked, and the packet sizes that fit them.
struct fc2_format7_info {
    int mode;
    unsigned int max_width;
    unsigned int max_height;
    unsigned int offset_h_step;
    unsigned int offset_v_step;
    unsigned int image_h_step;
    unsigned int image_v_step;
    unsigned int pixel_format_bits;
    unsigned int vendor_pixel_format_bits;
    unsigned int packet_size;
    unsigned int min_packet_size;
    unsigned int max_packet_size;
    float percentage;
    unsigned int reserved[16];
};
struct fc2_format7_settings {
    int mode;
    unsigned int offset_x;
    unsigned int offset_y;
    unsigned int width;
    unsigned int height;
    int pixel_format;
    unsigned int reserved[8];
};
struct fc2_format7_packet_info {
    unsigned int recommended_bytes;
    unsigned int max_bytes;
    unsigned int unit_bytes;
    unsigned int reserved[8];
};
// A GigE transport property: its type, flags as 32-bit truth values, the
// integer range and value.
struct fc2_gige_property {
    int type;
    int readable;
    int writable;
    unsigned int min;
    unsigned int max;
    unsigned int value;
    unsigned int reserved[8];
};
// How the camera captures: buffers, notifications, the grab time-out in
// milliseconds, the grab mode, the fast-retrieve switch (a 32-bit truth
// value), the bus speeds, the bandwidth allocation and the register
// time-outs.
struct fc2_config {
    unsigned int buffer_nb;
    unsigned int image_notification_nb;
    unsigned int min_image_notification_nb;
    int grab_timeout;
    int grab_mode;
    int high_performance_retrieve;
    int isoch_bus_speed;
    int async_bus_speed;
    int bandwidth_allocation;
    unsigned int register_timeout_retries;
    unsigned int register_timeout;
    unsigned int reserved[16];
};
// The frame callback of a streamed capture, on the library's thread.
typedef void (*fc2_image_callback)(fc2_image* image, void* data);

// Error codes the kind tells apart.
constexpr int FC2_OK = 0;
constexpr int FC2_NOT_CONNECTED = 4;
constexpr int FC2_TIMEOUT = 18;
// The frame-rate property's type.
constexpr int FC2_PROPERTY_FRAME_RATE = 16;
// The interface type of a GigE camera (the others: IEEE-1394 0, USB 2.0 1,
// USB 3.0 2, unknown 4).
constexpr int FC2_INTERFACE_GIGE = 3;
constexpr int FC2_INTERFACE_UNKNOWN = 4;

enum fc2_entry_index : INT32 {
#define FC2_CALL(result, name, params) FC2_E_##name,
#define FC2_OPTIONAL(result, name, params) FC2_E_##name,
#include "capture/flycap2_entries.h"
#undef FC2_CALL
#undef FC2_OPTIONAL
    FC2_ENTRY_NB
};

namespace fc2_fn {
#define FC2_CALL(result, name, params) using name = result(*) params;
#define FC2_OPTIONAL(result, name, params) using name = result(*) params;
#include "capture/flycap2_entries.h"
#undef FC2_CALL
#undef FC2_OPTIONAL
}  // namespace fc2_fn

// The process-wide binding (made on first use, nothing loaded).
c_dll_vendor& flycap2_library();
// The library's file name.
constexpr C_PCHAR FC2_LIBRARY_FILE = "libflycapture-c.so.2";

// Loads and binds the library once it can be opened, printing nothing when
// it is absent; true while it is bound.
bool flycap2_library_ready();
// Releases it (the release pass).
void flycap2_library_release();

// The typed entry point, null while unbound.
#define FC2(name) (reinterpret_cast<fc2_fn::name>(flycap2_library().entry(FC2_E_##name)))
// The library's text of an error code ("unknown error" without one).
C_PCHAR flycap2_error_text(int error);
