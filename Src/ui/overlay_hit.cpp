// Overlay hit tests, the script table qvk.dadozidi and the modifier keys
// (overlay_hit.h). View thread only, except key_modifiers_track.
#include "files/ui_settings.h"
#include "ui/overlay_hit.h"

#include <algorithm>
#include <cmath>
#include <lua.hpp>

#include "base/print.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "object/param_list.h"
#include "ui/dadozidi.h"
#include "ui/overlay.h"

// Maps window points to the overlay's boxes, list lines and columns, gives scripts those box tests
// and the print history, and keeps the modifier-key state. Window y runs down while the boxes in
// overlay_state run up, so the box tests and the line lookup turn y round through
// dadozidi_window_y first. The script functions check their arguments and call the same C++
// functions. key_modifiers_track updates key_modifier from one read of the keys; the flag
// functions work on plain bits instead.
key_modifier_state key_modifier;

namespace {

// yb counts from the bottom edge, as the box does. Both ends belong to the box: x 5 with width 10
// takes 5 to 15.
bool inside(const overlay_rect& r, INT32 x, INT32 yb)
{
    return x >= r.x && x <= r.x + r.width && yb >= r.y && yb <= r.y + r.height;
}

}  // namespace

INT32 (*overlay_window_height)() = nullptr;

INT32 dadozidi_window_y(INT32 y)
{
    // In 64 bits, kept within 32: a script's y may be any 32-bit number, and
    // a row past the range is past every box.
    const INT64 from_bottom = static_cast<INT64>(overlay_window_height ? overlay_window_height() : 0) - y;
    // With height 600, y 100 gives 500; y -2147483648 would give 2147484248 and is held at
    // 2147483647.
    return static_cast<INT32>(std::clamp<INT64>(from_bottom, INT32_MIN, INT32_MAX));
}

bool dadozidi_is_in_info(INT32 x, INT32 y)
{
    return overlay_pref.Draw_Info && inside(overlay_state.info, x, dadozidi_window_y(y));
}

bool dadozidi_is_in_focus(INT32 x, INT32 y)
{
    return Draw_Focus && inside(overlay_state.focus, x, dadozidi_window_y(y));
}

bool dadozidi_is_in(INT32 x, INT32 y)
{
    return dadozidi_is_in_focus(x, y) || dadozidi_is_in_info(x, y);
}

// With box y 100, height 400 and character height 20 the top is 500, so a point 450 from the
// bottom gives floor(2.5) - 2 = 0. The 2 takes off the status lines above the list: unscrolled,
// those rows give -2 and -1.
INT32 dadozidi_focus_line_at_y(INT32 y)
{
    const overlay_rect& f = overlay_state.focus;
    const double top = f.y + f.height;
    const double ch = overlay_state.char_height;
    // No character size yet means no rows to count, and the division below needs a positive
    // height.
    if (ch <= 0)
        return -1;
    return static_cast<INT32>(std::floor((top - dadozidi_window_y(y)) / ch + param_list.scroll_line)) - 2;
}

INT32 dadozidi_focus_line_at(INT32 x, INT32 y)
{
    if (!dadozidi_is_in_focus(x, y))
        return -1;
    return dadozidi_focus_line_at_y(y);
}

// The sum of dadozidi_focus_line_at_y for a point on the bottom edge: height 400 and character
// height 20, unscrolled, give 20 - 2 = 18.
INT32 dadozidi_focus_last_line()
{
    const double ch = overlay_state.char_height;
    if (ch <= 0)
        return -1;
    return static_cast<INT32>(std::floor(overlay_state.focus.height / ch + param_list.scroll_line)) - 2;
}

// A column is 1.2 character widths: width 10 makes 12 pixels, so 25 pixels into the box is
// floor(2.08) + 1 = 3. There is no hit test, and an x left of the box gives 0 or less.
INT32 dadozidi_focus_column_at(INT32 x)
{
    const double cw = overlay_state.char_width * 1.2;
    if (cw <= 0)
        return 0;
    return static_cast<INT32>(std::floor((x - overlay_state.focus.x) / cw)) + 1;
}

// ---------------------------------------------------------------- script table

namespace qvklua::n_dadozidi {

namespace {

// Shared body of the three hit tests; name tells the argument checks which script function is
// running.
int test(lua_State* L, C_PCHAR name, bool (*fn)(INT32, INT32))
{
    const lua_context context{L, name};
    lua_check_count(context, 2);
    const INT32 x = lua_check_int(context, 1);
    const INT32 y = lua_check_int(context, 2);
    lua_pushboolean(L, fn(x, y) ? 1 : 0);
    return 1;
}

int is_in(lua_State* L)
{
    return test(L, "qvklua::n_dadozidi::is_in", &dadozidi_is_in);
}

int is_in_info(lua_State* L)
{
    return test(L, "qvklua::n_dadozidi::is_in_info", &dadozidi_is_in_info);
}

int is_in_focus(lua_State* L)
{
    return test(L, "qvklua::n_dadozidi::is_in_focus", &dadozidi_is_in_focus);
}

int get_mess(lua_State* L)
{
    const lua_context context{L, "qvklua::n_dadozidi::get_mess"};
    lua_check_count(context, 1);
    const INT32 i = lua_check_int(context, 1);
    // lua_pushstring turns a null text into nil.
    lua_pushstring(L, print_history_text(i));
    return 1;
}

int get_mess_color(lua_State* L)
{
    const lua_context context{L, "qvklua::n_dadozidi::get_mess_color"};
    lua_check_count(context, 1);
    const INT32 i = lua_check_int(context, 1);
    const console_color_rec c = print_history_color(i);
    lua_pushnumber(L, c.red);
    lua_pushnumber(L, c.green);
    lua_pushnumber(L, c.blue);
    lua_pushboolean(L, c.inverse ? 1 : 0);
    // The count must match the pushes above: red, green, blue, inverse, in the order the script
    // receives them.
    return 4;
}

int get_mess_line_nb(lua_State* L)
{
    lua_pushinteger(L, print_history_count());
    return 1;
}

}  // namespace

}  // namespace qvklua::n_dadozidi

void dadozidi_lua_register(lua_State* L)
{
    using namespace qvklua::n_dadozidi;
    static const lua_binding bindings[] = {
        {"is_in", is_in, nullptr},
        {"is_in_info", is_in_info, nullptr},
        {"is_in_focus", is_in_focus, nullptr},
        {"get_mess", get_mess, nullptr},
        {"get_mess_color", get_mess_color, nullptr},
        {"get_mess_line_nb", get_mess_line_nb, nullptr},
    };
    // The count comes from the array, so a new row needs no other change here.
    lua_register_subtable(L, "dadozidi", bindings, static_cast<INT32>(sizeof bindings / sizeof bindings[0]));
}

// ---------------------------------------------------------------- modifier keys

INT32 key_modifiers_make(bool ctrl, bool shift, bool alt)
{
    // Bits, not the codes of last_modifier: Ctrl with Alt gives 1 + 4 = 5, while Alt as a code is
    // 3.
    return (ctrl ? 1 : 0) + 2 * (shift ? 1 : 0) + 4 * (alt ? 1 : 0);
}

// Takes a code from 0 to 3, not flag bits; 0 matches until a first modifier is seen.
bool key_modifier_is_last(INT32 code)
{
    return code == key_modifier.last_modifier;
}

void print_key_modifiers(INT32 flags)
{
    if (key_modifiers_ctrl(flags))
        print_good_news("Modifier CTRL down");
    if (key_modifiers_shift(flags))
        print_good_news("Modifier SHIFT down");
    if (key_modifiers_alt(flags))
        print_good_news("Modifier ALT down");
}

// Works on changes between reads: alt_down holds the previous read, so a held Alt counts as one
// press.
INT32 key_modifiers_track(bool ctrl, bool shift, bool alt, double now, double interval)
{
    key_modifier_state& k = key_modifier;
    if (alt) {
        if (!k.alt_down) {
            const double since = now - k.last_alt_time;
            // Needs Alt as the last modifier, so a Ctrl or Shift tapped between two presses breaks
            // the pair. With interval 0.5, presses at 10.0 and 10.3 make a double. The result
            // stays until the next new press.
            k.double_alt = k.last_modifier == 3 && since >= 0 && since <= interval;
            k.last_alt_time = now;
        }
        // Set after the test above, which needs the value from before this press.
        k.last_modifier = 3;
    }
    k.alt_down = alt;
    // Later tests win: with several keys held, Shift beats Ctrl and Ctrl beats Alt.
    if (ctrl)
        k.last_modifier = 1;
    if (shift)
        k.last_modifier = 2;
    return key_modifiers_make(ctrl, shift, alt);
}
