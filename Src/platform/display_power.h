#pragma once
// The display server's power and mode services: keeping the screen awake
// (screen saver and DPMS held off while the program runs), the screen mode
// change through XRandR, and the watch on display configuration changes.
// Any thread (the process-wide display is opened with XInitThreads).
#include "base/types.h"

// Holds the screen saver off (XScreenSaverSuspend and a zero time-out) and,
// with `display`, DPMS off, remembering what to give back. False when there
// is no display; DPMS missing on the server is no failure.
bool system_keep_awake_begin(bool display);
// Gives back the screen saver and DPMS settings found by the begin call.
// Nothing when begin was not called. False without a display.
bool system_keep_awake_end();
// True between a successful begin and its end.
bool system_keep_awake_active();

// The screen mode change. Zero fields are left as they are. Bits other than
// 0 and the current depth cannot be changed on X: -2. No display or no
// XRandR: -1. No mode of that size (and rate, when given): -3. The server
// refused: -4. 0 on success.
INT32 system_display_mode_set(INT32 width, INT32 height, INT32 bits, INT32 hertz);
// The depth of the default screen (0 without a display).
INT32 system_display_depth();
// The refresh rate of the default screen's current mode in hertz, from
// XRandR; 0 without a display, without XRandR or when the server gives no
// rate (a virtual server such as Xvfb gives 0).
INT32 system_display_refresh_hz();

// Asks the server for display configuration changes (RandR screen change
// on the root window) and hands its event base to the event reader. False
// without a display or without XRandR. Once per process.
bool system_display_changes_watch();
// Routes a screen change event (which names the root window) to the main
// window, so that the window's event reader turns it into a record; also
// lets Xlib update its screen size. True when the event was one.
bool system_display_change_route(void* x_event);
