// The window thread's X event reader: X events of the program's window into
// event records for the listener. Window thread only.
#include "platform/x_event_translate.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/system_error.h"
#include "platform/window_event.h"

namespace {

// Set by the window layer (before or while the window thread runs) and read
// by the window thread.
std::atomic<system_event_reader::popup_hook_fn> popup_hook{nullptr};
// First event number of the RandR extension, which the X server assigns at run time; -1 until it
// is set, and read() then recognises no screen change.
std::atomic<INT32> randr_event_base{-1};

// The three answers of the reader. Most handled events answer 0; the close request and the two
// size-loop calls answer 1. NOT_HANDLED is for events that nothing here takes, and for null
// arguments.
constexpr event_read_result HANDLED_0{0, true};
constexpr event_read_result HANDLED_1{1, true};
constexpr event_read_result NOT_HANDLED{0, false};

// One row of the search from key symbol to record code. `special` goes out with the code: Tab and
// Delete keep their character codes 9 and 127 and are not special, while the codes from 256 up
// are, such as 272 for the up arrow.
struct key_table_entry {
    KeySym sym;
    INT32 code;
    bool special;
};

// Keys that give no single character. The keypad's cursor block (NumLock
// off) gives the same codes as the main cursor block.
constexpr key_table_entry key_table[] = {
    {XK_Tab, 9, false},
    {XK_ISO_Left_Tab, 9, false},
    {XK_KP_Tab, 9, false},
    {XK_Delete, 127, false},
    {XK_KP_Delete, 127, false},
    {XK_Up, 272, true},
    {XK_KP_Up, 272, true},
    {XK_Down, 273, true},
    {XK_KP_Down, 273, true},
    {XK_Left, 274, true},
    {XK_KP_Left, 274, true},
    {XK_Right, 275, true},
    {XK_KP_Right, 275, true},
    {XK_Insert, 276, true},
    {XK_KP_Insert, 276, true},
    {XK_Home, 277, true},
    {XK_KP_Home, 277, true},
    {XK_End, 278, true},
    {XK_KP_End, 278, true},
    {XK_Prior, 279, true},
    {XK_KP_Prior, 279, true},
    {XK_Next, 280, true},
    {XK_KP_Next, 280, true},
    {XK_F1, 281, true},
    {XK_F2, 282, true},
    {XK_F3, 283, true},
    {XK_F4, 284, true},
    {XK_F5, 285, true},
    {XK_F6, 286, true},
    {XK_F7, 287, true},
    {XK_F8, 288, true},
    {XK_F9, 289, true},
    {XK_F10, 290, true},
    {XK_F11, 291, true},
    {XK_F12, 292, true},
    {XK_KP_Separator, 266, true},
    {XK_KP_Divide, 267, true},
    {XK_KP_Multiply, 268, true},
    {XK_KP_Add, 269, true},
    {XK_KP_Subtract, 270, true},
    {XK_Print, 327, true},
};

// Relies on the four wheel codes being consecutive, 5 to 8; a code inserted among them would count
// as a wheel.
bool is_wheel_code(INT32 code)
{
    return code >= EVENT_BUTTON_CODE_WHEEL_FORWARD && code <= EVENT_BUTTON_CODE_WHEEL_RIGHT;
}

// Takes the X button number, not the record's button code: the left button is 1 here but 2 in
// held_bit_of_code. Wheels and extra buttons have no held bit and give 0.
UINT8 held_bit_of_x_button(UINT32 x_button)
{
    switch (x_button) {
    case Button1: return EVENT_HELD_LEFT;
    case Button2: return EVENT_HELD_MIDDLE;
    case Button3: return EVENT_HELD_RIGHT;
    default: return 0;
    }
}

// The held bit of a button code (0 for the buttons that have none).
UINT8 held_bit_of_code(INT32 code)
{
    switch (code) {
    case EVENT_BUTTON_CODE_LEFT: return EVENT_HELD_LEFT;
    case EVENT_BUTTON_CODE_MIDDLE: return EVENT_HELD_MIDDLE;
    case EVENT_BUTTON_CODE_RIGHT: return EVENT_HELD_RIGHT;
    default: return 0;
    }
}

// The single way out to the listener. A null listener loses the record with a report instead of a
// crash, so the methods that build records do not test for it themselves.
void post(system_event_sink* listener, const event_record& record)
{
    if (listener == nullptr) {
        platform_report(PLATFORM_REPORT_BREAK, "%s() null listener, record %d lost", "system_event_reader::post",
                        record.type);
        return;
    }
    listener->append(record);
}

}  // namespace

// Turns a key event into a record code by trying, in this order, Control+Tab, the single character
// that Xlib gives, the Latin-1 symbols and the table. The order matters: Xlib also gives a
// character for Tab, so the Control test would never be reached after the character test. Answers
// 0 when the key has no code.
INT32 x_key_code(const void* x_key_event, bool* special)
{
    // Written before the first return, so the caller's flag is defined on every path, the null
    // event included.
    if (special)
        *special = false;
    if (x_key_event == nullptr)
        return 0;
    // XLookupString takes a pointer to a non-const event, so it works on a copy.
    XKeyEvent key = *static_cast<const XKeyEvent*>(x_key_event);
    char text[8] = {};
    KeySym sym = NoSymbol;
    int n = XLookupString(&key, text, sizeof(text), &sym, nullptr);
    // Tab with Control held is a special key: the keyboard's Control table
    // gives it its own actions.
    if ((key.state & ControlMask) && (sym == XK_Tab || sym == XK_ISO_Left_Tab || sym == XK_KP_Tab)) {
        if (special)
            *special = true;
        return 9;
    }
    // The cast to unsigned char keeps characters above 127 positive: byte 0xE9 gives 233, not -23.
    // Control characters come this way too, so Control+A gives 1.
    if (n == 1)
        return static_cast<unsigned char>(text[0]);
    // In a UTF-8 locale the Latin-1 letters (é, ß, ...) come as two bytes:
    // their key symbol is their Latin-1 code.
    if (sym >= 0xA0 && sym <= 0xFF)
        return static_cast<INT32>(sym);
    for (const key_table_entry& entry : key_table) {
        if (entry.sym == sym) {
            if (special)
                *special = entry.special;
            return entry.code;
        }
    }
    // Shift pressed alone ends here, for instance: it yields no text and its symbol is not in the
    // table. key() posts nothing for code 0.
    return 0;
}

// Keeps Shift, Control and Mod1 (taken as Alt) from an X state mask and ignores the rest, such as
// the lock keys. State 0x104, Control with the left button held, gives EVENT_MOD_CTRL here and
// EVENT_HELD_LEFT in x_state_buttons.
UINT8 x_state_modifiers(UINT32 state)
{
    UINT8 m = 0;
    if (state & ShiftMask)
        m |= EVENT_MOD_SHIFT;
    if (state & ControlMask)
        m |= EVENT_MOD_CTRL;
    if (state & Mod1Mask)
        m |= EVENT_MOD_ALT;
    return m;
}

// X reports the state as it was just before the event, so for a press or a release the button
// concerned is not yet accounted for; read() corrects that itself.
UINT8 x_state_buttons(UINT32 state)
{
    UINT8 b = 0;
    if (state & Button1Mask)
        b |= EVENT_HELD_LEFT;
    if (state & Button2Mask)
        b |= EVENT_HELD_MIDDLE;
    if (state & Button3Mask)
        b |= EVENT_HELD_RIGHT;
    return b;
}

// X numbers buttons from 1 for the left one, record codes from 2, because 1 stands for any other
// button. X button 3 gives code 4, and X button 10 gives code 1.
INT32 x_button_code(UINT32 x_button)
{
    switch (x_button) {
    case 1: return EVENT_BUTTON_CODE_LEFT;
    case 2: return EVENT_BUTTON_CODE_MIDDLE;
    case 3: return EVENT_BUTTON_CODE_RIGHT;
    case 4: return EVENT_BUTTON_CODE_WHEEL_FORWARD;
    case 5: return EVENT_BUTTON_CODE_WHEEL_BACKWARD;
    case 6: return EVENT_BUTTON_CODE_WHEEL_LEFT;
    case 7: return EVENT_BUTTON_CODE_WHEEL_RIGHT;
    case 8: return EVENT_BUTTON_CODE_X1;
    case 9: return EVENT_BUTTON_CODE_X2;
    default: return EVENT_BUTTON_CODE_OTHER;
    }
}

system_event_reader::system_event_reader() = default;

system_event_reader::~system_event_reader() = default;

// The release store pairs with the acquire load in get_popup_hook(), so what the setting thread
// wrote before it is visible to the window thread when it calls the hook. A null hook turns the
// filter off.
void system_event_reader::set_popup_hook(popup_hook_fn hook)
{
    popup_hook.store(hook, std::memory_order_release);
}

system_event_reader::popup_hook_fn system_event_reader::get_popup_hook()
{
    return popup_hook.load(std::memory_order_acquire);
}

void system_event_reader::set_randr_event_base(INT32 base)
{
    randr_event_base.store(base, std::memory_order_release);
}

// Sorts one X event to the method that posts its records. The reader keeps state between calls
// (keys down, open expose series, last geometry, pointer inside), so events must be given in the
// order they arrived. One event may post no record, one or several.
event_read_result system_event_reader::read(system_event_sink* listener, const void* x_event)
{
    if (listener == nullptr || x_event == nullptr) {
        platform_report(PLATFORM_REPORT_BREAK, "%s() null listener or event", "system_event_reader::read");
        return NOT_HANDLED;
    }
    const XEvent* e = static_cast<const XEvent*>(x_event);

    switch (e->type) {
    case KeyPress:
        return read_key(listener, x_event, true);
    case KeyRelease:
        return read_key(listener, x_event, false);

    case ButtonPress: {
        const XButtonEvent& b = e->xbutton;
        INT32 code = x_button_code(b.button);
        // Adds the button being pressed, which the X state lacks: a left press with nothing else
        // held has state 0 and must report EVENT_HELD_LEFT.
        UINT8 held = static_cast<UINT8>(x_state_buttons(b.state) | held_bit_of_x_button(b.button));
        // Every button record, the wheels' included, carries the pointer in
        // client coordinates: the mouse handling records the position of a
        // button record as the client mouse position.
        return button_down(listener, code, b.x, b.y, held);
    }
    case ButtonRelease: {
        const XButtonEvent& b = e->xbutton;
        INT32 code = x_button_code(b.button);
        if (is_wheel_code(code))
            return HANDLED_0;  // a wheel step has no button up
        // The reverse of the press: the X state still contains the button being released, so its
        // bit is taken out.
        UINT8 held = static_cast<UINT8>(x_state_buttons(b.state) & ~held_bit_of_x_button(b.button));
        return button_up(listener, code, b.x, b.y, held);
    }

    case MotionNotify: {
        const XMotionEvent& m = e->xmotion;
        return mouse_move(listener, m.x, m.y, x_state_buttons(m.state), x_state_modifiers(m.state));
    }

    case LeaveNotify: {
        const XCrossingEvent& c = e->xcrossing;
        if (c.detail == NotifyInferior)
            return HANDLED_0;  // into a child window: still inside
        // While a button is held the pointer belongs to the window (implicit
        // grab): leaving its area is not a leave.
        if (c.mode == NotifyNormal && x_state_buttons(c.state) != 0)
            return HANDLED_0;
        return mouse_leave(listener);
    }

    case FocusIn:
    case FocusOut: {
        const XFocusChangeEvent& f = e->xfocus;
        // Keyboard grabs (window manager shortcuts) and focus that follows
        // the pointer on the root window do not move the focus of the window.
        if (f.mode == NotifyGrab || f.mode == NotifyUngrab)
            return HANDLED_0;
        if (f.detail == NotifyPointer || f.detail == NotifyPointerRoot || f.detail == NotifyDetailNone)
            return HANDLED_0;
        // Releases that happen while another window has the focus do not arrive here. Without this
        // reset, the next first press of such a key would be posted as a repeat.
        if (e->type == FocusOut)
            std::fill(std::begin(_keys_down), std::end(_keys_down), 0);
        return focus(listener, e->type == FocusIn);
    }

    case Expose: {
        const XExposeEvent& x = e->xexpose;
        // The series is gathered as corners, not as sizes, so that rectangles can be joined with
        // min and max. A 10 x 10 area at (0, 0) followed by another at (20, 5) gives one record:
        // origin (0, 0), width 30, height 15.
        INT32 x1 = x.x + x.width;
        INT32 y1 = x.y + x.height;
        if (!_expose_open) {
            _expose_x0 = x.x;
            _expose_y0 = x.y;
            _expose_x1 = x1;
            _expose_y1 = y1;
            _expose_open = true;
        } else {
            _expose_x0 = std::min(_expose_x0, static_cast<INT32>(x.x));
            _expose_y0 = std::min(_expose_y0, static_cast<INT32>(x.y));
            _expose_x1 = std::max(_expose_x1, x1);
            _expose_y1 = std::max(_expose_y1, y1);
        }
        // X counts down the Expose events still to come; 0 marks the last one. The union stays in
        // the members until then.
        if (x.count > 0)
            return HANDLED_0;  // more of the series follow
        _expose_open = false;
        return paint(listener, _expose_x0, _expose_y0, _expose_x1 - _expose_x0, _expose_y1 - _expose_y0);
    }

    case ConfigureNotify:
        return read_configure(listener, x_event);

    case ClientMessage: {
        const XClientMessageEvent& c = e->xclient;
        if (c.display == nullptr)
            return NOT_HANDLED;
        // With True, XInternAtom does not create a missing atom but returns None, hence the test
        // against None below. The format is checked because data.l holds the message's values only
        // in 32-bit format.
        Atom protocols = XInternAtom(c.display, "WM_PROTOCOLS", True);
        Atom delete_window = XInternAtom(c.display, "WM_DELETE_WINDOW", True);
        if (protocols != None && c.message_type == protocols && c.format == 32 &&
            static_cast<Atom>(c.data.l[0]) == delete_window)
            return close(listener);
        return NOT_HANDLED;
    }

    default:
        break;
    }

    // Compared outside the switch because the extension's event number is known only at run time
    // and can not be a case label.
    INT32 base = randr_event_base.load(std::memory_order_acquire);
    if (base >= 0 && e->type == base + RRScreenChangeNotify)
        return display_change(listener);
    return NOT_HANDLED;
}

// Follows each key's state by its X key code, to tell a first press from a repeat, then hands the
// translated key to key().
event_read_result system_event_reader::read_key(system_event_sink* listener, const void* x_event, bool press)
{
    const XKeyEvent& k = static_cast<const XEvent*>(x_event)->xkey;
    // X key codes fit in 8 bits; the mask keeps the index within 0 to 255 whatever the event
    // holds.
    UINT32 keycode = k.keycode & 0xFF;

    if (!press) {
        // The server's autorepeat sends a release and a press with the same
        // time: the release is skipped, and the press is a repeat.
        if (k.display != nullptr && XEventsQueued(k.display, QueuedAfterReading) > 0) {
            XEvent next;
            XPeekEvent(k.display, &next);
            // Returning here leaves _keys_down set, which is what makes the coming press a repeat.
            // Holding a key thus gives down, down with repeat 1, and so on, then a single up.
            if (next.type == KeyPress && next.xkey.window == k.window && next.xkey.keycode == k.keycode &&
                next.xkey.time == k.time)
                return HANDLED_0;
        }
    }

    // The old state must be read before the next line overwrites it.
    bool was_down = _keys_down[keycode] != 0;
    _keys_down[keycode] = press ? 1 : 0;

    bool special = false;
    INT32 code = x_key_code(x_event, &special);
    return key(listener, press, code, special, x_state_modifiers(k.state), press && was_down);
}

// Compares the new geometry with the last one seen and posts only what changed, since X also sends
// this event when nothing that matters here has moved.
event_read_result system_event_reader::read_configure(system_event_sink* listener, const void* x_event)
{
    const XConfigureEvent& c = static_cast<const XEvent*>(x_event)->xconfigure;
    if (c.window != c.event)
        return NOT_HANDLED;  // a child's configuration

    // Screen position of the client area's corner: a window manager's
    // synthetic event gives root coordinates, a real one is relative to the
    // parent (the frame).
    INT32 x = c.x;
    INT32 y = c.y;
    // Asks the server where the window's own corner (0, 0) lies on the root window. If the
    // translation fails, the event's coordinates stand.
    if (!c.send_event && c.display != nullptr) {
        int rx = 0, ry = 0;
        Window child = None;
        if (XTranslateCoordinates(c.display, c.window, DefaultRootWindow(c.display), 0, 0, &rx, &ry, &child)) {
            x = rx;
            y = ry;
        }
    }

    bool size_changed = c.width != _last_width || c.height != _last_height;
    // A separate flag marks the first event, because every coordinate, (0, 0) and negative ones
    // included, is a valid position.
    bool position_changed = !_position_known || x != _last_x || y != _last_y;
    _last_width = c.width;
    _last_height = c.height;
    _last_x = x;
    _last_y = y;
    _position_known = true;

    // size() posts the position as well, so a change of both needs no second call.
    if (size_changed)
        return size(listener, c.width, c.height, x, y);
    if (position_changed)
        return move(listener, x, y);
    return HANDLED_0;
}

// From here until exit_size_loop(), paint() posts nothing; the other records still go out.
event_read_result system_event_reader::enter_size_loop()
{
    _sizing = 1;
    return HANDLED_1;
}

// Ends what enter_size_loop() began: posts the final position, then lets paint() post again.
// Expose areas dropped in between are not posted afterwards.
event_read_result system_event_reader::exit_size_loop(system_event_sink* listener, INT32 screen_x,
                                                      INT32 screen_y)
{
    event_record r = event_record::make(EVENT_POSITION);
    r.point.x = screen_x;
    r.point.y = screen_y;
    post(listener, r);
    _sizing = 0;
    return HANDLED_1;
}

event_read_result system_event_reader::move(system_event_sink* listener, INT32 screen_x, INT32 screen_y)
{
    event_record r = event_record::make(EVENT_POSITION);
    r.point.x = screen_x;
    r.point.y = screen_y;
    post(listener, r);
    return HANDLED_0;
}

// Posts two records, the size and then the position. The clamp keeps each side within the range
// that EVENT_SIZE promises: 70000 becomes 65535.
event_read_result system_event_reader::size(system_event_sink* listener, INT32 width, INT32 height,
                                            INT32 screen_x, INT32 screen_y)
{
    event_record r = event_record::make(EVENT_SIZE);
    r.size.width = std::clamp(width, 0, 65535);
    r.size.height = std::clamp(height, 0, 65535);
    post(listener, r);
    return move(listener, screen_x, screen_y);
}

// Tells the listener the starting geometry and remembers it, so a ConfigureNotify that merely
// repeats it posts nothing.
void system_event_reader::first_size(system_event_sink* listener, INT32 width, INT32 height, INT32 screen_x,
                                     INT32 screen_y)
{
    _last_width = width;
    _last_height = height;
    _last_x = screen_x;
    _last_y = screen_y;
    _position_known = true;
    size(listener, width, height, screen_x, screen_y);
}

event_read_result system_event_reader::paint(system_event_sink* listener, INT32 left, INT32 top, INT32 width,
                                             INT32 height)
{
    // The rectangle is dropped, not kept for later, while the size loop runs.
    if (_sizing)
        return HANDLED_0;
    event_record r = event_record::make(EVENT_EXPOSE);
    r.expose.left = left;
    r.expose.top = top;
    r.expose.width = width;
    r.expose.height = height;
    post(listener, r);
    return HANDLED_0;
}

// Posts one key record, or none for code 0. A negative code goes out as its absolute value, and
// repeat is 1 only for a key down, so an up record always has repeat 0.
event_read_result system_event_reader::key(system_event_sink* listener, bool down, INT32 code, bool special,
                                           UINT8 modifiers, bool repeat)
{
    if (code == 0)
        return HANDLED_0;
    event_record r = event_record::make(down ? EVENT_KEY_DOWN : EVENT_KEY_UP);
    r.key.key = std::abs(code);
    r.key.modifiers = modifiers;
    r.key.repeat = (down && repeat) ? 1 : 0;
    r.key.special = special ? 1 : 0;
    post(listener, r);
    return HANDLED_0;
}

// Marks the drag, offers the button to the popup hook and, unless the hook takes it, posts the
// record and remembers the press for release_posted_buttons().
event_read_result system_event_reader::button_down(system_event_sink* listener, INT32 button_code, INT32 x,
                                                   INT32 y, UINT8 buttons)
{
    // A wheel step holds no button: it leaves the drag state alone, so the
    // motions that follow it stay passive.
    if (!is_wheel_code(button_code))
        _button_held = 1;
    popup_hook_fn hook = get_popup_hook();
    // A press the hook takes leaves no record and is not entered in _buttons_posted, so
    // release_posted_buttons() makes no release for it.
    if (hook != nullptr && hook(button_code))
        return HANDLED_0;
    event_record r = event_record::make(EVENT_BUTTON_DOWN);
    r.button.x = x;
    r.button.y = y;
    r.button.button = button_code;
    r.button.buttons = buttons;
    post(listener, r);
    // The range test protects the two position arrays, which are indexed by button code. Wheels
    // are left out because they never get a release: noted here, they would later be given a false
    // one.
    if (!is_wheel_code(button_code) && button_code > 0 && button_code < BUTTON_CODE_NB) {
        _buttons_posted = static_cast<UINT16>(_buttons_posted | (1u << button_code));
        _press_x[button_code] = x;
        _press_y[button_code] = y;
    }
    return HANDLED_0;
}

event_read_result system_event_reader::button_up(system_event_sink* listener, INT32 button_code, INT32 x,
                                                 INT32 y, UINT8 buttons)
{
    _button_held = 0;
    // Forgets the press, so release_posted_buttons() does not release the same button twice.
    if (button_code > 0 && button_code < BUTTON_CODE_NB)
        _buttons_posted = static_cast<UINT16>(_buttons_posted & ~(1u << button_code));
    event_record r = event_record::make(EVENT_BUTTON_UP);
    r.button.x = x;
    r.button.y = y;
    r.button.button = button_code;
    r.button.buttons = buttons;
    post(listener, r);
    return HANDLED_0;
}

// Posts an up record for each button whose down was posted and whose up was not, so the listener
// is left with no button stuck down. Each release is given the place of its press, as there is no
// X event to take one from.
void system_event_reader::release_posted_buttons(system_event_sink* listener)
{
    _button_held = 0;
    UINT8 held = 0;
    // Starts from the full set of held buttons, so each record can show those still down. With
    // left (code 2) and right (code 4) pressed, held starts at 5; the left release carries 4 and
    // the right one 0.
    for (INT32 code = 1; code < BUTTON_CODE_NB; code++)
        if (_buttons_posted & (1u << code))
            held = static_cast<UINT8>(held | held_bit_of_code(code));
    for (INT32 code = 1; code < BUTTON_CODE_NB; code++) {
        if (!(_buttons_posted & (1u << code)))
            continue;
        held = static_cast<UINT8>(held & ~held_bit_of_code(code));
        // button_up() clears just this code's bit in _buttons_posted, so the loop still finds the
        // later ones.
        button_up(listener, code, _press_x[code], _press_y[code], held);
    }
}

// Makes the enter record itself, from the first motion after a leave or after the start; read()
// does not use EnterNotify. That first motion therefore posts two records, EVENT_ENTER and then
// the motion.
event_read_result system_event_reader::mouse_move(system_event_sink* listener, INT32 x, INT32 y,
                                                  UINT8 buttons, UINT8 modifiers)
{
    if (!_inside) {
        _entered_once = 1;
        _inside = 1;
        event_record enter = event_record::make(EVENT_ENTER);
        enter.point.x = x;
        enter.point.y = y;
        post(listener, enter);
    }
    // The kind of motion follows _button_held, not the `buttons` argument, so a drag ended by a
    // loss of focus continues as passive motion even if X still reports a button.
    event_record r = event_record::make(_button_held ? EVENT_MOTION : EVENT_PASSIVE_MOTION);
    r.motion.x = x;
    r.motion.y = y;
    r.motion.buttons = buttons;
    r.motion.modifiers = modifiers;
    post(listener, r);
    return HANDLED_0;
}

// Losing the focus ends a drag, since the button's release may not reach this window.
event_read_result system_event_reader::focus(system_event_sink* listener, bool got)
{
    if (!got)
        _button_held = 0;
    post(listener, event_record::make(got ? EVENT_FOCUS_GOT : EVENT_FOCUS_LOST));
    return HANDLED_0;
}

event_read_result system_event_reader::mouse_leave(system_event_sink* listener)
{
    _inside = 0;
    _button_held = 0;
    // A leave that comes before any motion has no enter record to match, so it is swallowed. This
    // happens at most once: the flag is never cleared here, and later leaves are posted.
    if (!_entered_once) {
        _entered_once = 1;
        return HANDLED_0;
    }
    post(listener, event_record::make(EVENT_LEAVE));
    return HANDLED_0;
}

// Only passes the request on; the window is not closed here, and what follows is up to whoever
// reads the record.
event_read_result system_event_reader::close(system_event_sink* listener)
{
    post(listener, event_record::make(EVENT_CLOSE));
    return HANDLED_1;
}

// Only a chosen item carries its item_id; the two loop records have 0 there whatever the caller
// gave. An unknown sub-kind is reported and posts nothing, though it still counts as handled.
event_read_result system_event_reader::menu(system_event_sink* listener, INT32 sub_kind, INT32 menu_id,
                                            INT32 item_id)
{
    event_record r = event_record::make(EVENT_MENU);
    r.menu.sub_kind = sub_kind;
    r.menu.menu_id = menu_id;
    switch (sub_kind) {
    case EVENT_MENU_CHOSEN:
        platform_report(PLATFORM_REPORT_DEBUG, "%s() menu called with id %d, still need the calling function",
                        "system_event_reader::handle_menu", item_id);
        r.menu.item_id = item_id;
        break;
    case EVENT_MENU_LOOP_ENTERED:
    case EVENT_MENU_LOOP_LEFT:
        r.menu.item_id = 0;
        break;
    default:
        platform_report(PLATFORM_REPORT_BREAK, "%s() unknown menu sub-kind %d", "system_event_reader::handle_menu",
                        sub_kind);
        return HANDLED_0;
    }
    post(listener, r);
    return HANDLED_0;
}

// The record carries no sizes: it says that the screen changed, not what it changed to.
event_read_result system_event_reader::display_change(system_event_sink* listener)
{
    post(listener, event_record::make(EVENT_DISPLAY_CHANGE));
    return HANDLED_0;
}
