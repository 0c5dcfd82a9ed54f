#pragma once
// The drawing helpers of the top-level script table (qvk.draw_box,
// qvk.draw_sphere, ...): each checks its arguments, then draws at once into
// the current GL context with the drawing functions of Src/draw. The solids
// and the textured axis rectangles are here; the other helpers of the family
// join them. View thread (the thread that runs Lua, inside a frame).
#include "base/types.h"

struct lua_State;

namespace qvklua::n_draw {
// qvk.draw_cube() / (x, y, z [, size]): the unit cube, or a cube of side
// size (1) centred on (x, y, z).
int draw_cube(lua_State* L);
// qvk.draw_box(sx, sy, sz [, cx, cy, cz]): the box of those edge lengths
// centred on the origin or on (cx, cy, cz).
int draw_box(lua_State* L);
// qvk.draw_sphere(size [, slices [, stacks]]): diameter size around the
// origin, 40 x 20 segments by default; nothing below 2 segments.
int draw_sphere(lua_State* L);
// qvk.draw_sphere_xyz(x, y, z, size [, slices [, stacks]]).
int draw_sphere_xyz(lua_State* L);
// qvk.draw_teapot(size [, detail]): the teapot at the origin, detail 10.
int draw_teapot(lua_State* L);
// qvk.draw_rect_uv_axe_z(cx, cy, cz [, size | w, h | w, h, angle]) and its
// y and x twins: a textured rectangle in the plane across the axis.
int draw_rect_uv_axe_z(lua_State* L);
int draw_rect_uv_axe_y(lua_State* L);
int draw_rect_uv_axe_x(lua_State* L);
// Stores the helpers as fields of the table on top of the stack.
void register_all(lua_State* L);
}  // namespace qvklua::n_draw

// Plugs the helpers into the Lua builder (slot "draw").
void lua_draw_plug();
