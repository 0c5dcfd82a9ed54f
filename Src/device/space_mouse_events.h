#pragma once
// The 3D mouse as the window's message filter sees it: the shape of one
// driver event and the device record the filter's 3D-mouse path writes. The
// path runs on the window thread; the view thread reads the values (each an
// atomic float or byte).
#include <atomic>

#include "base/types.h"

enum : INT32 {
    SPACEBALL_IS_EVENT = 5,
    SPACEBALL_MOTION_EVENT = 2,
    SPACEBALL_ZERO_EVENT = 4,
    SPACEBALL_BUTTON_PRESS_EVENT = 12,
    SPACEBALL_BUTTON_RELEASE_EVENT = 13,
};
struct spaceball_event {
    INT32 type = 0;
    INT32 axes[6] = {};  // translation x, y, z, rotation x, y, z
    INT32 button = 0;    // button number of a press or release
};
struct spaceball_device {
    void* connection = nullptr;  // the driver connection; null: none
    std::atomic<FLOAT32> translation[3] = {};
    std::atomic<FLOAT32> rotation[3] = {};
    std::atomic<UINT8> button_4{0};
    std::atomic<UINT8> button_5{0};
    // Reads the driver's event of a message (averaged); SPACEBALL_IS_EVENT
    // when one was read.
    INT32 (*get_event)(void* connection, UINT32 message, UINT64 wparam, INT64 lparam, spaceball_event& out) = nullptr;
    // The name of a button for the trace.
    C_PCHAR (*button_name)(INT32 button) = nullptr;
};
// The 3D-mouse device; null while it does not exist.
extern std::atomic<spaceball_device*> message_filter_spaceball;
// The filter's 3D-mouse path (window thread): 1 when the message was the
// device's event and was taken, 0 otherwise.
INT64 window_message_spaceball(UINT32 message, UINT64 wparam, INT64 lparam);

