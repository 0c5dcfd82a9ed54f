#pragma once
// Joysticks of the machine through the Linux joystick interface
// (/dev/input/js<n>): the device's name, axis and button counts, and its
// current position with the axes rescaled to 0..65535. Every call goes
// through joystick_api::backend, which tests replace to feed raw values.
// View thread only.
#include "base/types.h"

namespace joystick_api {

// Read codes, as the joystick position read reports them.
constexpr INT32 OK = 0;
constexpr INT32 BAD_ID = 2;          // "The specified joystick identifier is invalid."
constexpr INT32 NO_DRIVER = 6;       // "The joystick driver is not present."
constexpr INT32 BAD_PARAM = 11;      // "An invalid parameter was passed."
constexpr INT32 UNPLUGGED = 167;     // "The specified joystick is not connected to the system."

constexpr INT32 AXIS_NB = 6;

struct caps {
    char name[128] = {};
    INT32 axes = 0;
    INT32 buttons = 0;
};

struct position {
    UINT32 axis[AXIS_NB] = {32767, 32767, 32767, 32767, 32767, 32767};
    UINT32 buttons = 0;        // bit b-1 = button b
    UINT32 button_number = 0;  // buttons down
};

struct backend {
    // Joystick devices the system could have (0: no driver).
    INT32 (*device_count)() = nullptr;
    // The capabilities of joystick n; false when it does not answer.
    bool (*caps_get)(INT32 n, caps& out) = nullptr;
    // The position of joystick n; OK or one of the codes above.
    INT32 (*position_get)(INT32 n, position& out) = nullptr;
};

// The Linux backend.
backend linux_backend();
// The backend in use (the Linux one at start).
extern backend current;

}  // namespace joystick_api
