#pragma once
// Touch input of the X display (XInput2): the probe of the touch devices,
// as a digitizer word, and the record one touch input is handed over in.
#include "base/types.h"

// Bits of the digitizer word.
constexpr UINT32 DIGITIZER_INTEGRATED_TOUCH = 0x01;
constexpr UINT32 DIGITIZER_EXTERNAL_TOUCH = 0x02;
constexpr UINT32 DIGITIZER_INTEGRATED_PEN = 0x04;
constexpr UINT32 DIGITIZER_EXTERNAL_PEN = 0x08;
constexpr UINT32 DIGITIZER_MULTI_INPUT = 0x40;
constexpr UINT32 DIGITIZER_READY = 0x80;

// One touch input: the touch id, the position in hundredths of a screen
// pixel, and its flags (TOUCH_INPUT_UP when the contact ends).
struct touch_input_record {
    INT32 id = 0;
    INT32 x = 0;
    INT32 y = 0;
    UINT32 flags = 0;
};
constexpr UINT32 TOUCH_INPUT_DOWN = 0x2;
constexpr UINT32 TOUCH_INPUT_UP = 0x4;
constexpr UINT32 TOUCH_INPUT_MOVE = 0x1;

// The touch devices of the process-wide display: direct-touch devices are
// integrated, dependent ones external; ready and multi-input when any
// touch device exists. 0 without a display, XInput2 or touch device.
UINT32 touch_digitizer_probe();

// Asks the display for the touch events of a window (XInput2 touch begin,
// update and end); false without a display or XInput2 2.2.
bool touch_window_register(UINT64 native_window);
// The record of one XInput2 touch event (its type, touch id and position on
// the root window); false for an event type that is not a touch.
bool touch_record_from_xi(INT32 xi_type, INT32 touch_id, double root_x, double root_y, touch_input_record* out);
// The window message a touch event becomes: the count of its inputs in the
// low 16 bits of the first parameter, its touch-input handle in the second.
constexpr INT32 TOUCH_MESSAGE = 0x0240;
// Turns a touch event of the display, in place, into the touch message
// posted to its window (its inputs kept under a new handle); true when the
// event was one. Called on the thread that reads the window's events.
bool touch_event_route(void* x_event);
// Keeps count inputs (at most TOUCH_INPUT_KEPT) under a new handle, never 0.
INT64 touch_input_keep(const touch_input_record* inputs, INT32 count);
// The inputs of a touch-input handle, at most `count` of them, into out:
// their number, 0 when the handle names none of the last TOUCH_HANDLE_KEPT
// (a message of another client gets nothing).
INT32 touch_input_info(INT64 handle, touch_input_record* out, INT32 count);
constexpr INT32 TOUCH_INPUT_KEPT = 16;
constexpr INT32 TOUCH_HANDLE_KEPT = 64;
