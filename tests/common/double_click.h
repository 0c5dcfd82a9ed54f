#pragma once
// A double click of the left button as the program takes it at any load of
// the machine. The program tells a double click by the time between the two
// presses as its view thread handles them, once a frame: two presses sent
// apart (xdotool's "click --repeat 2 --delay") land in two frames, and on a
// loaded machine a frame can last longer than the double-click interval, so
// each press is taken alone. Here the four button events go to the X server
// in one request batch, so that the program reads them together and handles
// both presses in the same frame; the click is tried again (the pointer
// moved back first) while what it should do has not happened, each try
// waiting a time that grows with the machine's load. For end-to-end tests
// under an Xvfb of their own.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <string>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// Press, release, press (and release, unless `hold_second`) of the left
// button where the pointer is, in one batch; false when the display or its
// XTest extension is missing. A held press is released with xdotool's
// "mouseup 1".
inline bool double_click_batch(const std::string& display, bool hold_second = false)
{
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return false;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension(d, &event_base, &error_base, &major, &minor) == True;
    if (ok) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        if (!hold_second)
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return ok;
}

// Puts the pointer with `point` (an xdotool mousemove, say), then double
// clicks there until `done` holds, within `seconds` (times the machine's
// load). Each try waits 3 s times the load for `done` before the next; with
// `hold_second`, `done` is asked while the second press is down, and the
// button is let go after each try.
inline bool double_click_until(child_process& program, const std::string& display,
                               const std::function<bool()>& point, const std::function<bool()>& done,
                               double seconds, bool hold_second = false)
{
    const double load = machine_load_factor();
    const auto t0 = clock_type::now();
    while (program.running() && seconds_since(t0) < seconds * load) {
        if (!point())
            return false;
        sleep_ms(200);
        if (!double_click_batch(display, hold_second))
            return false;
        const bool seen = wait_until(program, 3 * load, done);
        if (hold_second)
            xdotool(display, {"mouseup", "1"});
        if (seen)
            return true;
    }
    return done();
}

}  // namespace qvk_e2e
