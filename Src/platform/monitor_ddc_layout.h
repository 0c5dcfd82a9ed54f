#pragma once
// The records of ddcutil's library (version 1.4, 64-bit Linux) that the
// binding reads, declared from what its calls give: the display list is a
// count followed, 8-byte aligned, by one 200-byte record per monitor.
#include <cstddef>

#include "base/types.h"

namespace monitor_ddc {

struct library_display {
    char marker[4];  // "DDIN"
    int number;      // the library's own display number
    int io_mode;     // 0: I2C bus
    int io_path[2];  // bus number (and a second number unused on I2C)
    int usb_bus;
    int usb_device;
    char maker[4];
    char model[14];
    char serial[14];
    UINT16 product_code;
    UINT8 edid[128];
    UINT8 mccs_major;
    UINT8 mccs_minor;
    void* ref;  // the reference the open call takes
};
static_assert(sizeof(library_display) == 200, "the library's display record");
static_assert(offsetof(library_display, edid) == 62, "the EDID bytes of the display record");
static_assert(offsetof(library_display, ref) == 192, "the reference of the display record");

struct library_display_list {
    int count;
    library_display* at(int i) { return reinterpret_cast<library_display*>(reinterpret_cast<char*>(this) + 8) + i; }
};

constexpr char LIBRARY_DISPLAY_MARKER[4] = {'D', 'D', 'I', 'N'};

}  // namespace monitor_ddc
