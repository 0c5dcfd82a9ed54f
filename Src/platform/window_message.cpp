// The window message, numbered as the application core numbers them, that
// an X event of the application window stands for, with its two parameters.
// No shared state; used by the window thread's pre-filter and trace.
#include "platform/window_message.h"

#include <X11/Xlib.h>

#include "platform/system_window.h"

namespace {

// Packs two coordinates into one parameter, x in bits 0 to 15 and y in bits 16 to 31. The
// narrowing through UINT16 keeps a negative x from spilling its sign bits over y, and the last
// step through UINT32 keeps the result from ever being negative: x = -1, y = 2 gives 0x2FFFF.
INT64 point_param(int x, int y)
{
    return (INT64)(((UINT32)(UINT16)(INT16)y << 16) | (UINT32)(UINT16)(INT16)x);
}

}  // namespace

// Clears the three results first, so a case sets just what differs from 0. Use them only when the
// answer is true: a wheel release, for example, answers false with message already set.
bool window_message_of(const system_native_event& event, UINT32& message, UINT64& wparam, INT64& lparam)
{
    const XEvent* e = reinterpret_cast<const XEvent*>(event.data);
    message = 0;
    wparam = 0;
    lparam = 0;
    switch (e->type) {
    case KeyPress:
    case KeyRelease:
        message = e->type == KeyPress ? 0x0100 : 0x0101;
        wparam = e->xkey.keycode;
        return true;
    case ButtonPress:
    case ButtonRelease: {
        const bool down = e->type == ButtonPress;
        lparam = point_param(e->xbutton.x, e->xbutton.y);
        switch (e->xbutton.button) {
        case 1: message = down ? 0x0201 : 0x0202; return true;
        case 2: message = down ? 0x0207 : 0x0208; return true;
        case 3: message = down ? 0x0204 : 0x0205; return true;
        // A wheel step arrives from X as a press and a release; answering `down` lets the press
        // alone count, so one step gives one message.
        case 4:
        case 5:
            message = 0x020A;
            return down;
        case 6:
        case 7:
            message = 0x020E;
            return down;
        case 8:
        case 9:
            message = down ? 0x020B : 0x020C;
            // The button number goes in the upper half: X button 8 gives 1 << 16, button 9 gives 2
            // << 16.
            wparam = (UINT64)(e->xbutton.button - 7) << 16;
            return true;
        default:
            return false;
        }
    }
    case MotionNotify:
        message = 0x0200;
        lparam = point_param(e->xmotion.x, e->xmotion.y);
        return true;
    case EnterNotify:
        message = 0x0020;
        wparam = e->xcrossing.window;
        // Low half 1, high half the motion message 0x0200: 0x02000001 in all.
        lparam = 1 | (0x0200 << 16);
        return true;
    case LeaveNotify:
        message = 0x02A3;
        return true;
    case FocusIn:
        message = 0x0007;
        return true;
    case FocusOut:
        message = 0x0008;
        return true;
    case Expose:
        message = 0x000F;
        return true;
    case ConfigureNotify:
        message = 0x0003;
        lparam = point_param(e->xconfigure.x, e->xconfigure.y);
        return true;
    case MapNotify:
        message = 0x0018;
        wparam = 1;
        return true;
    case UnmapNotify:
        message = 0x0018;
        return true;
    case CreateNotify:
        message = 0x0001;
        return true;
    case DestroyNotify:
        message = 0x0002;
        return true;
    case ClientMessage: {
        // The close request is tested first; other client messages count only if read_post
        // recognises them.
        if (system_window::is_close_request(event)) {
            message = 0x0010;
            return true;
        }
        INT32 posted = 0;
        INT64 a = 0, b = 0;
        if (!system_window::read_post(event, posted, a, b))
            return false;
        message = (UINT32)posted;
        wparam = (UINT64)a;
        lparam = b;
        return true;
    }
    default:
        return false;
    }
}
