#pragma once
// The 64 drawing helpers of the top-level script table (qvk.draw_rect,
// qvk.draw_circle_axe_z, qvk.draw_str, ...): each checks its arguments, then
// draws at once into the current GL context with the drawing functions of
// Src/draw, in whatever GL state is current. Sizes are full sizes
// (diameters, edge lengths), angles are in turns; a helper named for an axis
// draws in the plane across it: axe_z in (x, y), axe_y in (z, x), axe_x in
// (y, z). View thread (the thread that runs Lua, inside a frame).
#include "base/types.h"
#include "gol/core/gol_settings.h"

struct lua_State;
class c_obj_ui;
class c_factory_base;

// The colour node class as draw_rgb and draw_rgba read it, set by the
// rendering at start. While unset no object is of that class.
struct draw_color_access {
    c_factory_base* (*factory)() = nullptr;               // the class "color"
    void (*rgba)(const c_obj_ui* obj, FLOAT32 out[4]) = nullptr;  // its colour
};
extern draw_color_access draw_color_class;

// Vertices a helper with a count argument draws at most; a larger count
// draws nothing, with an error line.
constexpr UINT64 DRAW_VERTEX_NB_MAX = GOL::DRAW_VERTEX_NB_MAX;

namespace qvklua::n_draw {
// --- colour objects (an object reference or name of class "color")
int draw_rgb(lua_State* L);   // (obj): its red, green, blue and 1
int draw_rgba(lua_State* L);  // (obj): its red, green, blue, alpha

// --- markers
int draw_null(lua_State* L);           // () / (size) / (x, y, z) / (x, y, z, size)
int draw_null_2d(lua_State* L);        // () / (size) / (size, plane) / (x, y, z [, size [, plane]])
int draw_axe_and_plane(lua_State* L);  // ([flags])

// --- solids
int draw_cube(lua_State* L);               // () / (x, y, z [, size])
int draw_box(lua_State* L);                // (sx, sy, sz [, cx, cy, cz])
int draw_box_using_transfo(lua_State* L);  // (sx, sy, sz [, tx, ty, tz]): the matrix keeps them
int draw_box_line(lua_State* L);           // all twelve edges
int draw_box_top_line(lua_State* L);       // the z edges and the square at maximum z
int draw_sphere(lua_State* L);             // (size [, slices [, stacks]])
int draw_sphere_xyz(lua_State* L);         // (x, y, z, size [, slices [, stacks]])
int draw_teapot(lua_State* L);             // (size [, detail])

// --- lines
int draw_line_x(lua_State* L);         // (x0, x1)
int draw_line_y(lua_State* L);         // (y0, y1)
int draw_line(lua_State* L);           // (x0, y0, x1, y1) / (x0, y0, z0, x1, y1, z1)
int draw_line_uv(lua_State* L);        // (x, y, dx, dy)
int draw_lines_vert_nb(lua_State* L);  // (nb, x0, dx, y0, y1)
int draw_lines_hori_nb(lua_State* L);  // (nb, y0, dy, x0, x1)
int draw_tri_line(lua_State* L);       // (x, y, s) / (x, y, sx, sy): arrow head towards +x
int draw_mul_line(lua_State* L);       // the same: a cross
int draw_plus_line(lua_State* L);      // the same: a plus

// --- rectangles and quads
int draw_rect(lua_State* L);             // (x0, y0, x1, y1)
int draw_rect_size(lua_State* L);        // () / (size) / (w, h), centred on the origin
int draw_rect_at_z(lua_State* L);        // (x0, y0, x1, y1, z)
int draw_rect_axe_x(lua_State* L);       // (cx, cy, cz [, size | w, h | w, h, angle])
int draw_rect_axe_y(lua_State* L);
int draw_rect_axe_z(lua_State* L);
int draw_rect_line(lua_State* L);
int draw_rect_line_size(lua_State* L);
int draw_rect_line_at_z(lua_State* L);
int draw_rect_line_axe_x(lua_State* L);
int draw_rect_line_axe_y(lua_State* L);
int draw_rect_line_axe_z(lua_State* L);
int draw_rect_uv(lua_State* L);
int draw_rect_uv_size(lua_State* L);
int draw_rect_uv_at_z(lua_State* L);
int draw_rect_uv_axe_x(lua_State* L);
int draw_rect_uv_axe_y(lua_State* L);
int draw_rect_uv_axe_z(lua_State* L);
int draw_quad_4xy_uv(lua_State* L);   // 8 numbers, strip order
int draw_quad_4xyz_uv(lua_State* L);  // 12 numbers, strip order
int bind_draw_rect(lua_State* L);     // (slot or nil, x0, y0, x1, y1)

// --- circles, disks, arcs and ellipses (segment count 12 by default)
int draw_circle_axe_x(lua_State* L);  // (cx, cy, cz, diameter [, n])
int draw_circle_axe_y(lua_State* L);
int draw_circle_axe_z(lua_State* L);
int draw_disk_axe_x(lua_State* L);
int draw_disk_axe_y(lua_State* L);
int draw_disk_axe_z(lua_State* L);
int draw_circle_arc_axe_z(lua_State* L);  // (cx, cy, cz, diameter, start, span [, n])
int draw_disk_arc_axe_z(lua_State* L);
int draw_ellipse_line_axe_x(lua_State* L);  // (cx, cy, cz, width, height [, n])
int draw_ellipse_line_axe_y(lua_State* L);
int draw_ellipse_line_axe_z(lua_State* L);
int draw_ellipse_axe_x(lua_State* L);
int draw_ellipse_axe_y(lua_State* L);
int draw_ellipse_axe_z(lua_State* L);

// --- text: Roman font (1), wux font (0) for the _wux_ forms
int draw_str(lua_State* L);          // (str, ...): each from the origin
int draw_str_xy(lua_State* L);       // (str [, x [, y [, sx [, sy]]]])
int draw_str_xyz(lua_State* L);      // (str, x, y, z [, sx [, sy]])
int draw_str_wux(lua_State* L);
int draw_str_wux_xy(lua_State* L);
int draw_str_wux_xyz(lua_State* L);
int get_str_translate(lua_State* L);  // (str): widest run width, line breaks

// Stores the helpers as fields of the table on top of the stack.
void register_all(lua_State* L);
}  // namespace qvklua::n_draw

// Plugs the helpers into the Lua builder (slot "draw").
void lua_draw_plug();
