// The display server's power and mode services: keep-awake through the
// MIT-SCREEN-SAVER and DPMS extensions, screen modes and change events
// through XRandR. Any thread.
#include "platform/display_power.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/system_window.h"
#include "platform/x_event_translate.h"

namespace {

// What keep-awake changed, to be given back. Guarded by awake_lock.
struct keep_awake_state {
    // True from a begin that got through until the end that undid it; the fields below mean
    // something only while it is set.
    bool active = false;
    bool suspended = false;      // XScreenSaverSuspend was asked
    bool saver_saved = false;    // the screen saver settings below were read
    int timeout = 0;
    int interval = 0;
    int prefer_blanking = 0;
    int allow_exposures = 0;
    // Stays false when DPMS was already off, so the end does not switch on what the user had
    // disabled.
    bool dpms_changed = false;   // DPMS was enabled and is now disabled
};
// Held across the X requests as well as the state, so a begin and an end from two threads cannot
// interleave their saves and restores.
std::mutex awake_lock;
keep_awake_state awake;

// The first event number of XRandR, -1 until the watch is set up; decoder of events and watcher
// may be on different threads, hence the atomic.
std::atomic<int> randr_base{-1};
std::once_flag watch_once;
std::atomic<bool> watch_ok{false};

Display* display()
{
    return static_cast<Display*>(system_display());
}

bool has_dpms(Display* d)
{
    int event_base = 0, error_base = 0;
    return DPMSQueryExtension(d, &event_base, &error_base) && DPMSCapable(d);
}

}  // namespace

bool system_keep_awake_begin(bool keep_display)
{
    Display* d = display();
    if (!d)
        return false;
    std::lock_guard<std::mutex> hold(awake_lock);
    // Begins do not nest: a second one changes nothing, and a single end undoes them all. Saving
    // again here would record the zero timeout set below as the user's own.
    if (awake.active)
        return true;
    awake = {};
    int event_base = 0, error_base = 0;
    if (XScreenSaverQueryExtension(d, &event_base, &error_base)) {
        XScreenSaverSuspend(d, True);
        awake.suspended = true;
    }
    // The settings that xset and the server's own saver go by.
    XGetScreenSaver(d, &awake.timeout, &awake.interval, &awake.prefer_blanking, &awake.allow_exposures);
    awake.saver_saved = true;
    // A timeout of 0 turns the server's saver off; the other three values are passed back as they
    // were read.
    XSetScreenSaver(d, 0, awake.interval, awake.prefer_blanking, awake.allow_exposures);
    if (keep_display && has_dpms(d)) {
        CARD16 level = 0;
        BOOL enabled = False;
        if (DPMSInfo(d, &level, &enabled) && enabled) {
            DPMSDisable(d);
            awake.dpms_changed = true;
        }
    }
    XFlush(d);
    awake.active = true;
    return true;
}

bool system_keep_awake_end()
{
    std::lock_guard<std::mutex> hold(awake_lock);
    if (!awake.active)
        return true;
    Display* d = display();
    // The state stays active here, so a later end can still restore the settings.
    if (!d)
        return false;
    if (awake.suspended)
        XScreenSaverSuspend(d, False);
    if (awake.saver_saved)
        XSetScreenSaver(d, awake.timeout, awake.interval, awake.prefer_blanking, awake.allow_exposures);
    if (awake.dpms_changed && has_dpms(d))
        DPMSEnable(d);
    // Waits until the server has handled the restoring requests, where the begin only sends its
    // own.
    XSync(d, False);
    awake = {};
    return true;
}

bool system_keep_awake_active()
{
    std::lock_guard<std::mutex> hold(awake_lock);
    return awake.active;
}

INT32 system_display_depth()
{
    Display* d = display();
    return d ? DefaultDepth(d, DefaultScreen(d)) : 0;
}

INT32 system_display_refresh_hz()
{
    Display* d = display();
    if (!d)
        return 0;
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(d, &event_base, &error_base))
        return 0;
    XRRScreenConfiguration* config = XRRGetScreenInfo(d, DefaultRootWindow(d));
    if (!config)
        return 0;
    const short rate = XRRConfigCurrentRate(config);
    XRRFreeScreenConfigInfo(config);
    return rate > 0 ? rate : 0;
}

// Zero or less leaves a size or rate open, and 0 leaves the depth open. Gives 0 when done or
// nothing was asked, -1 without a display or XRandR, -2 for another depth than the present one, -3
// when no listed size or rate fits, -4 when the server refuses.
INT32 system_display_mode_set(INT32 width, INT32 height, INT32 bits, INT32 hertz)
{
    Display* d = display();
    if (!d)
        return -1;
    if (bits != 0 && bits != system_display_depth())
        return -2;
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(d, &event_base, &error_base))
        return -1;
    if (width <= 0 && height <= 0 && hertz <= 0)
        return 0;
    Window root = DefaultRootWindow(d);
    XRRScreenConfiguration* config = XRRGetScreenInfo(d, root);
    if (!config)
        return -1;
    Rotation rotation = 0;
    const SizeID current = XRRConfigCurrentConfiguration(config, &rotation);
    int size_nb = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config, &size_nb);
    int chosen = -1;
    for (int i = 0; i < size_nb; i++) {
        const bool width_ok = width <= 0 || sizes[i].width == width;
        const bool height_ok = height <= 0 || sizes[i].height == height;
        // The first match stands unless the current size matches too. With 1920x1080, 1920x1200
        // (current) and 1280x720, asking for width 1920 alone picks index 0, then moves to 1.
        if (width_ok && height_ok && (chosen < 0 || i == current))
            chosen = i;
    }
    // With only a rate asked, every size matches; the screen keeps its present one.
    if (width <= 0 && height <= 0)
        chosen = current;
    INT32 result = 0;
    short rate = XRRConfigCurrentRate(config);
    if (chosen < 0) {
        result = -3;
    } else if (hertz > 0) {
        int rate_nb = 0;
        short* rates = XRRConfigRates(config, chosen, &rate_nb);
        // Only an exact rate counts: 70 asked of a size listing 60 and 75 gives -3.
        bool found = false;
        for (int i = 0; i < rate_nb; i++)
            if (rates[i] == hertz)
                found = true;
        if (found)
            rate = static_cast<short>(hertz);
        else
            result = -3;
    }
    if (result == 0) {
        // The change can fail as an X error, which Xlib's default handler would answer by ending
        // the program, or as a status in the reply; both become -4.
        UINT64 trap = system_x_trap_begin();
        Status status = rate > 0 ? XRRSetScreenConfigAndRate(d, config, root, chosen, rotation, rate, CurrentTime)
                                 : XRRSetScreenConfig(d, config, root, chosen, rotation, CurrentTime);
        if (system_x_trap_end(trap) != 0 || status != Success)
            result = -4;
    }
    // Freed last, since sizes and rates point into it.
    XRRFreeScreenConfigInfo(config);
    return result;
}

bool system_display_changes_watch()
{
    // Runs once per process; later calls return the outcome of the first.
    std::call_once(watch_once, [] {
        Display* d = display();
        if (!d)
            return;
        int event_base = 0, error_base = 0;
        if (!XRRQueryExtension(d, &event_base, &error_base))
            return;
        XRRSelectInput(d, DefaultRootWindow(d), RRScreenChangeNotifyMask);
        XFlush(d);
        randr_base.store(event_base, std::memory_order_release);
        system_event_reader::set_randr_event_base(event_base);
        watch_ok.store(true, std::memory_order_release);
    });
    return watch_ok.load(std::memory_order_acquire);
}

bool system_display_change_route(void* x_event)
{
    XEvent* e = static_cast<XEvent*>(x_event);
    const int base = randr_base.load(std::memory_order_acquire);
    // Until the watch has stored a base, every event is left to the caller.
    if (e == nullptr || base < 0 || e->type != base + RRScreenChangeNotify)
        return false;
    // Xlib keeps its own copy of the screen's size, which goes stale unless it is given this
    // event.
    XRRUpdateConfiguration(e);
    // The event was selected on the root window; renaming its window in place lets it be handled
    // as the main window's. Without a main window it keeps its own, and the result is still true.
    if (system_window* window = system_window::get_main_window())
        e->xany.window = static_cast<Window>(window->native_window());
    return true;
}
