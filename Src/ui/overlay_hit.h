#pragma once
// Where a window point falls on the overlay: the info and focus areas, the
// parameter-list line and character column under it; the script table
// qvk.dadozidi; and the modifier-key tracking with its double Alt press.
// View thread only, except key_modifiers_track which the window thread may
// call (plain values, read by the view thread).
#include "base/types.h"

struct lua_State;

// Window y (from the top edge) to y from the bottom edge (0 without window),
// held within the 32-bit range.
INT32 dadozidi_window_y(INT32 y);
// The window's client height in pixels; set by the application at start
// (null: 0).
extern INT32 (*overlay_window_height)();
// Hit tests, edges included; points in window pixels, y from the top.
bool dadozidi_is_in_info(INT32 x, INT32 y);
bool dadozidi_is_in_focus(INT32 x, INT32 y);
bool dadozidi_is_in(INT32 x, INT32 y);
// The list line under a point: -1 outside the focus area (or with it off).
INT32 dadozidi_focus_line_at(INT32 x, INT32 y);
// The list line of a window y, without any test.
INT32 dadozidi_focus_line_at_y(INT32 y);
// The list line at the focus area's bottom edge.
INT32 dadozidi_focus_last_line();
// The 1-based character column of a window x.
INT32 dadozidi_focus_column_at(INT32 x);

// The script table "dadozidi" (is_in, is_in_info, is_in_focus, get_mess,
// get_mess_color, get_mess_line_nb) into the table on top of the stack.
void dadozidi_lua_register(lua_State* L);

// --- modifier keys
struct key_modifier_state {
    INT32 last_modifier = 0;    // 1 Ctrl, 2 Shift, 3 Alt, 0 none yet
    double last_alt_time = 0;   // program seconds of the last new Alt press
    bool double_alt = false;    // the last new Alt press followed the previous soon
    bool alt_down = false;      // Alt as last read
};
extern key_modifier_state key_modifier;

INT32 key_modifiers_make(bool ctrl, bool shift, bool alt);
inline bool key_modifiers_ctrl(INT32 flags) { return (flags & 1) != 0; }
inline bool key_modifiers_shift(INT32 flags) { return (flags & 2) != 0; }
inline bool key_modifiers_alt(INT32 flags) { return (flags & 4) != 0; }
bool key_modifier_is_last(INT32 code);
// "Modifier CTRL down", "Modifier SHIFT down", "Modifier ALT down" for the
// bits set, in that order.
void print_key_modifiers(INT32 flags);
// One read of the keys at a time `now` with the double-click interval;
// updates key_modifier and gives the flags.
INT32 key_modifiers_track(bool ctrl, bool shift, bool alt, double now, double interval);
