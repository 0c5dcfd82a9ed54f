// The script table qvk.mouse over the application's mouse: position, buttons,
// drag, cursor, grab and the pixel-to-render mapping. View thread.
#include "app/input/lua_mouse.h"

#include <lua.hpp>

#include "app/app_settings.h"
#include "app/input/event.h"
#include "app/input/mouse.h"
#include "app/sysutils.h"
#include "base/clock.h"
#include "base/print.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "platform/system_window.h"

namespace {

// Lets Lua scripts read and steer the mouse state that mouse.cpp owns, and maps window pixels to
// render coordinates. lua_mouse_plug hands register_all to the Lua registrar, and register_all
// later builds the subtable from its binding list. The bindings work directly on mouse_state,
// mouse_drag and move_type, so they belong on the view thread. The mapping asks the plugged area
// function first and falls back to the window's client area.
lua_mouse_render_area_fn render_area_source = nullptr;

}  // namespace

void lua_mouse_set_render_area(lua_mouse_render_area_fn fn)
{
    render_area_source = fn;
}

void lua_mouse_pixel_to_render(INT32 x, INT32 y, FLOAT64& u, FLOAT64& v)
{
    FLOAT64 left = 0, bottom = 0, width = 0, height = 0;
    INT32* view_type = ui_input_service.view_type ? ui_input_service.view_type() : nullptr;
    const bool view_type_set = view_type != nullptr && *view_type != 0;
    // A source that returns false may already have written some of the outputs, so the fallback
    // sets them again.
    if (!render_area_source || !render_area_source(view_type_set, left, bottom, width, height)) {
        left = 0;
        bottom = 0;
        width = render_area ? render_area->width : 0;
        height = render_area ? render_area->height : 0;
    }
    const FLOAT64 window_height = window_client_height();
    u = width > 0 ? (x - left) / width : 0.0;
    // Window y grows downwards and v upwards, hence the flip. With window height 600, bottom 0 and
    // height 600, y = 150 gives v = 0.75.
    v = height > 0 ? (window_height - bottom - y) / height : 0.0;
}

namespace qvklua::n_mouse {

int set_pos(lua_State* L)
{
    const lua_context context{L, "qvklua::n_mouse::set_pos"};
    lua_check_count(context, 2);
    const INT32 x = lua_check_int(context, 1);
    const INT32 y = lua_check_int(context, 2);
    // Also records the position in mouse_state at once, so a get_pos right after it returns the
    // new point.
    mouse_set_cursor_pos(mouse_state, x, y);
    return 0;
}

int get_pos(lua_State* L)
{
    const lua_context context{L, "qvklua::n_mouse::get_pos"};
    lua_check_count(context, 0);
    lua_pushinteger(L, mouse_state.x);
    lua_pushinteger(L, mouse_state.y);
    return 2;
}

int set_grabbed(lua_State* L)
{
    const lua_context context{L, "qvklua::n_mouse::set_grabbed"};
    lua_check_count(context, 1);
    mouse_verbose_grabbed_set(lua_read_bool(L, 1));
    return 0;
}

int cancel_move(lua_State*)
{
    mouse_drag_rec& drag = mouse_drag;
    // The pointer is cleared before drag_end runs, so code reached from that call finds no module
    // drag left to end.
    if (move_type == MOVE_BDD && drag.module != nullptr) {
        ui_edit_module* module = drag.module;
        drag.module = nullptr;
        module->drag_end(drag.x0, drag.y0);
    }
    cursor_request(0);
    drag.in_progress = false;
    move_type = MOVE_NONE;
    return 0;
}

int convert_pixel_to_render(lua_State* L)
{
    const lua_context context{L, "qvklua::n_mouse::convert_pixel_to_render"};
    lua_check_count(context, 2);
    const INT32 x = lua_check_int(context, 1);
    const INT32 y = lua_check_int(context, 2);
    FLOAT64 u = 0, v = 0;
    lua_mouse_pixel_to_render(x, y, u, v);
    lua_pushnumber(L, u);
    lua_pushnumber(L, v);
    return 2;
}

void register_all(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"set_pos", set_pos, nullptr},
        {"get_pos", get_pos, nullptr},
        {"set_grabbed", set_grabbed, nullptr},
        {"cancel_move", cancel_move, nullptr},
        {"convert_pixel_to_render", convert_pixel_to_render, nullptr},
    };
    lua_register_subtable(L, "mouse", bindings, (INT32)(sizeof bindings / sizeof bindings[0]));
}

}  // namespace qvklua::n_mouse

void lua_mouse_plug()
{
    lua_registrar_set("mouse", qvklua::n_mouse::register_all);
}
