#pragma once
// The event reader of the window thread: turns the X events of the
// application window into event records (app/input/event_record.h) appended to the
// producer side of the event queue.
//
// read() takes a pointer to an XEvent, passed as void* so that no Xlib header
// is needed here. The per-kind operations take plain values, so code that
// produces window events by other ways (menus, the window layer) posts the
// same records.
//
// X events and what they post:
//   KeyPress / KeyRelease      key records 1 / 2 (XLookupString, then a keysym
//                              table; a release that an autorepeat press
//                              follows at once is skipped, so holding a key
//                              gives repeated records 1 with repeat set)
//   ButtonPress 1..9           record 3 (4, 5, 6, 7 are the wheels, at the
//                              pointer's screen position)
//   ButtonRelease 1..3, 8, 9   record 4 (wheel releases post nothing)
//   MotionNotify               record 10 first after the pointer came in, then 8 or 9
//   LeaveNotify                record 11, except the first one before any motion
//   FocusIn / FocusOut         records 15 / 16
//   Expose                     record 7 once per series (the union of the
//                              series' rectangles), unless inside a move or
//                              size loop
//   ConfigureNotify            record 13 then 12 when the size changed,
//                              record 12 when only the position changed
//   ClientMessage WM_DELETE_WINDOW   record 14 (the window stays)
//   RandR screen change        record 20 (when the RandR event base is set)
// Anything else is not handled.
#include <utility>

#include "base/types.h"

class system_event_sink;

// The reader's answer: the result value and whether the event was handled.
// When not handled, the caller gives the event its default treatment.
typedef std::pair<INT64, bool> event_read_result;

class system_event_reader {
public:
    // Popup menu hook: called on a button down with its button code; when it
    // shows a popup menu for that button it returns true and the button
    // record is not posted.
    typedef bool (*popup_hook_fn)(INT32 button_code);

    UINT8 _sizing = 0;        // inside a move or size loop
    UINT8 _entered_once = 0;  // the pointer has been seen in the window at least once
    UINT8 _inside = 0;        // the pointer is in the window since the last leave
    UINT8 _button_held = 0;   // a button went down in the window and has not come up

    system_event_reader();
    virtual ~system_event_reader();
    system_event_reader(const system_event_reader&) = delete;
    system_event_reader& operator=(const system_event_reader&) = delete;

    // The dispatcher: one X event (XEvent*) of the window; records go to the
    // listener. A null listener or event is reported and not handled.
    virtual event_read_result read(system_event_sink* listener, const void* x_event);

    // Move or size loop: entering sets sizing; leaving posts record 12 with
    // the client area's corner in screen coordinates and clears sizing.
    virtual event_read_result enter_size_loop();
    virtual event_read_result exit_size_loop(system_event_sink* listener, INT32 screen_x, INT32 screen_y);
    // Window moved: record 12.
    virtual event_read_result move(system_event_sink* listener, INT32 screen_x, INT32 screen_y);
    // Window resized: record 13 (clamped to 0..65535), then record 12.
    virtual event_read_result size(system_event_sink* listener, INT32 width, INT32 height, INT32 screen_x,
                                   INT32 screen_y);
    // The window's rectangle when it is made: records 13 and 12 as size()
    // posts them, and the rectangle kept as the last one seen, so that the
    // server's first configuration of the same rectangle posts nothing more.
    // X sends nothing when a window is mapped at the size it was made with.
    void first_size(system_event_sink* listener, INT32 width, INT32 height, INT32 screen_x, INT32 screen_y);
    // Update rectangle: record 7 unless sizing.
    virtual event_read_result paint(system_event_sink* listener, INT32 left, INT32 top, INT32 width,
                                    INT32 height);
    // Key down or up, already translated (code 0 posts nothing).
    virtual event_read_result key(system_event_sink* listener, bool down, INT32 code, bool special,
                                  UINT8 modifiers, bool repeat);
    // Button down: sets button-held; the popup hook may take it, else record 3.
    virtual event_read_result button_down(system_event_sink* listener, INT32 button_code, INT32 x, INT32 y,
                                          UINT8 buttons);
    // Button up: clears button-held, record 4.
    virtual event_read_result button_up(system_event_sink* listener, INT32 button_code, INT32 x, INT32 y,
                                        UINT8 buttons);
    // Pointer motion: record 10 when the pointer was not inside, then 8 or 9.
    virtual event_read_result mouse_move(system_event_sink* listener, INT32 x, INT32 y, UINT8 buttons,
                                         UINT8 modifiers);
    // Focus got (15) or lost (16, which clears button-held).
    virtual event_read_result focus(system_event_sink* listener, bool got);
    // Pointer left the window.
    virtual event_read_result mouse_leave(system_event_sink* listener);
    // The window was asked to close: record 14 (the window stays). Result 1.
    virtual event_read_result close(system_event_sink* listener);
    // Menu: item chosen (sub-kind 0, prints the menu debug line), loop entered
    // (1) or left (2).
    virtual event_read_result menu(system_event_sink* listener, INT32 sub_kind, INT32 menu_id, INT32 item_id);
    // Display configuration changed: record 20.
    virtual event_read_result display_change(system_event_sink* listener);
    // A modal loop of the window thread (a popup menu) held the pointer and
    // took its input, the releases of the buttons already down among it:
    // record 4 for each button whose record 3 went out and whose record 4
    // did not, at the point of its press; button-held is cleared.
    void release_posted_buttons(system_event_sink* listener);

    static void set_popup_hook(popup_hook_fn hook);
    static popup_hook_fn get_popup_hook();
    // The first event number of the RandR extension on the window's display,
    // or -1 (the default) when screen changes are not watched.
    static void set_randr_event_base(INT32 base);

private:
    // Union of the rectangles of the current expose series.
    INT32 _expose_x0 = 0, _expose_y0 = 0, _expose_x1 = 0, _expose_y1 = 0;
    bool _expose_open = false;
    // Last known client geometry (ConfigureNotify gives both at once).
    INT32 _last_width = -1, _last_height = -1, _last_x = 0, _last_y = 0;
    bool _position_known = false;
    // Keys held, by X key code.
    UINT8 _keys_down[256] = {};
    // The buttons whose record 3 went out without its record 4 (bit 1 <<
    // button code), and the client point of each one's press.
    static constexpr INT32 BUTTON_CODE_NB = 11;
    UINT16 _buttons_posted = 0;
    INT32 _press_x[BUTTON_CODE_NB] = {};
    INT32 _press_y[BUTTON_CODE_NB] = {};

    event_read_result read_key(system_event_sink* listener, const void* x_event, bool press);
    event_read_result read_configure(system_event_sink* listener, const void* x_event);
};

// Translates an X key event (XKeyEvent*) into a key code: the character from
// XLookupString when it gives exactly one, else the keysym table. Gives 0
// (no record) for keys outside both; special tells a table code that is a
// special key.
INT32 x_key_code(const void* x_key_event, bool* special);
// Modifier bits (EVENT_MOD_) and buttons-held bits (EVENT_HELD_) of an X
// state word.
UINT8 x_state_modifiers(UINT32 state);
UINT8 x_state_buttons(UINT32 state);
// Button code (EVENT_BUTTON_CODE_) of an X button number.
INT32 x_button_code(UINT32 x_button);
