/*
 * Blocking turns the symbol into a key code, grabs it under an error trap and then records both in
 * atomics. Unblocking ignores the symbol passed and releases the recorded code. The event route
 * needs no display call: it compares key events with that code.
 */
#include "platform/key_block.h"

#include <X11/Xlib.h>

#include <atomic>

#include "platform/system_error.h"
#include "platform/system_window.h"

namespace {

std::atomic<UINT64> blocked_symbol{0};
std::atomic<int> blocked_code{0};

}  // namespace

bool system_key_block(UINT64 keysym, bool on)
{
    Display* d = static_cast<Display*>(system_display());
    if (!d)
        return false;
    const Window root = DefaultRootWindow(d);
    if (!on) {
        // The exchange lets one of several simultaneous callers do the ungrab; 0 is no valid X key
        // code, so it can mean none.
        const int code = blocked_code.exchange(0);
        blocked_symbol = 0;
        if (code == 0)
            return true;
        XUngrabKey(d, code, AnyModifier, root);
        XFlush(d);
        return true;
    }
    const int code = XKeysymToKeycode(d, static_cast<KeySym>(keysym));
    if (code == 0)
        return false;
    // A second symbol on the same key succeeds without a new grab, and the first symbol stays the
    // reported one.
    if (blocked_code.load() == code)
        return true;
    // A grab another client holds is refused with BadAccess, which comes
    // back as an error of the request.
    const UINT64 trap = system_x_trap_begin();
    XGrabKey(d, code, AnyModifier, root, False, GrabModeAsync, GrabModeAsync);
    if (system_x_trap_end(trap) != 0)
        return false;
    blocked_code = code;
    blocked_symbol = keysym;
    return true;
}

UINT64 system_key_blocked()
{
    return blocked_symbol.load();
}

bool key_block_event_route(void* x_event)
{
    const XEvent* e = static_cast<const XEvent*>(x_event);
    if (e->type != KeyPress && e->type != KeyRelease)
        return false;
    const int code = blocked_code.load();
    // Events from the grab name the root as their window; those sent to another window pass
    // through.
    if (code == 0 || static_cast<int>(e->xkey.keycode) != code || e->xkey.window != e->xkey.root)
        return false;
    platform_report(PLATFORM_REPORT_DEBUG, "O blocked to block WIN+O on Win 8 Samsung Tablet");
    return true;
}
