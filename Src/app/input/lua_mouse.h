#pragma once
// The script table qvk.mouse: read and move the mouse, take the mouse away
// from the user-interface drags, cancel a module drag, and convert window
// pixels to render coordinates. View thread (the thread that runs Lua).
#include "base/types.h"

struct lua_State;

namespace qvklua::n_mouse {
int set_pos(lua_State* L);
int get_pos(lua_State* L);
int set_grabbed(lua_State* L);
int cancel_move(lua_State* L);
int convert_pixel_to_render(lua_State* L);
// Creates the table as field "mouse" of the table on top of the stack.
void register_all(lua_State* L);
}  // namespace qvklua::n_mouse

// The render area of the current view as the rendering computes it: origin
// (left and bottom offsets) and size in pixels; view_type_set picks the
// origin of the application's view_type. False when there is none.
typedef bool (*lua_mouse_render_area_fn)(bool view_type_set, FLOAT64& left, FLOAT64& bottom, FLOAT64& width,
                                         FLOAT64& height);
// The rendering plugs its area here; without it (null) the render area is
// the window's client area (origin 0, 0).
void lua_mouse_set_render_area(lua_mouse_render_area_fn fn);

// The render coordinates of a client pixel: u = (x - left) / width,
// v = (H - bottom - y) / height with H the window's client height; each 0
// when its size is 0 or less.
void lua_mouse_pixel_to_render(INT32 x, INT32 y, FLOAT64& u, FLOAT64& v);

// Plugs the table into the Lua builder (slot "mouse").
void lua_mouse_plug();
