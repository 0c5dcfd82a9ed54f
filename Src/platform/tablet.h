#pragma once
// Pen tablets through XInput2: the six calls the tablet device makes (the
// availability and device queries, opening and closing a context, enabling
// it and putting it on top) and the packet read, behind tablet_api::backend,
// which tests replace to feed packets. The library counts as absent when
// libXi or any pen device is missing. View thread, except packet (the
// thread that receives the window's messages).
#include <string>

#include "base/types.h"

namespace tablet_api {

// One axis of the device: its range and resolution (a 16.16 fixed value).
struct axis {
    INT32 min = 0;
    INT32 max = 0;
    UINT32 units = 0;
    UINT32 resolution = 0;
};

struct device_info {
    std::string name;
    UINT32 packet_rate = 0;
    axis x, y, z;
    bool has_pressure = false;
    axis pressure;
    bool has_orientation = false;
    axis orientation[3];  // azimuth, altitude, twist
};

struct packet {
    void* context = nullptr;
    UINT32 time = 0;
    UINT32 serial = 0;
    UINT32 buttons = 0;
    INT32 x = 0, y = 0, z = 0;
    UINT32 pressure = 0;
    INT32 azimuth = 0, altitude = 0, twist = 0;
};

struct backend {
    // Binds the layer; false with the reason in error when it is absent.
    bool (*load)(std::string& error) = nullptr;
    void (*unload)() = nullptr;
    // The number of pen devices (0: none).
    INT32 (*devices)() = nullptr;
    // Device 0's description; false when it can't be read.
    bool (*device)(device_info& out) = nullptr;
    // A context for the window, or null; close, enable, overlap act on it.
    void* (*open)(void* window, bool system_cursor) = nullptr;
    void (*close)(void* context) = nullptr;
    void (*enable)(void* context, bool on) = nullptr;
    void (*overlap)(void* context, bool top) = nullptr;
    // The packet of that serial; false when there is none.
    bool (*packet_get)(void* context, UINT32 serial, packet& out) = nullptr;
};

backend linux_backend();
extern backend current;

}  // namespace tablet_api
