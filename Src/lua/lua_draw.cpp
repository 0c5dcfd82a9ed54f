// The drawing helpers of the top-level script table (lua_draw.h): solids and
// textured axis rectangles. View thread, inside a frame.
#include "lua/lua_draw.h"

#include <GL/gl.h>
#include <lua.hpp>

#include "draw/draw_context.h"
#include "draw/prim_base.h"
#include "draw/quads.h"
#include "draw/shapes.h"
#include "draw/spheres.h"
#include "draw/teapot.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"

namespace {

FLOAT32 plain(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_tonumber(L, position));
}

FLOAT32 flexible(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_read_real(L, position));
}

// The box of edge lengths (sx, sy, sz) centred on c, minimum corner first.
void box_centred(const FLOAT32* s, const FLOAT32* c)
{
    ::draw_box(c[0] - s[0] / 2, c[1] - s[1] / 2, c[2] - s[2] / 2, c[0] + s[0] / 2, c[1] + s[1] / 2,
               c[2] + s[2] / 2);
}

// Plane of an axis rectangle: axis 2 (x, y), 1 (z, x), 0 (y, z); (a, b) in
// the plane and the axis coordinate c into xyz.
void plane_point(INT32 axis, FLOAT32 a, FLOAT32 b, FLOAT32 c, FLOAT32* out)
{
    if (axis == 2)
        out[0] = a, out[1] = b, out[2] = c;
    else if (axis == 1)
        out[2] = a, out[0] = b, out[1] = c;
    else
        out[1] = a, out[2] = b, out[0] = c;
}

int rect_uv_axis(lua_State* L, C_PCHAR name, INT32 axis)
{
    const lua_context context{L, name};
    const int n = lua_check_count_range(context, 3, 6);
    const FLOAT32 centre[3] = {plain(L, 1), plain(L, 2), plain(L, 3)};
    FLOAT32 w = 1, h = 1;
    if (n == 4) {
        w = h = flexible(L, 4);
    } else if (n >= 5) {
        w = plain(L, 4);
        h = plain(L, 5);
    }
    if (n == 6) {
        const sprite_rect r{centre[0], centre[1], centre[2], w, h, plain(L, 6)};
        if (axis == 2)
            draw_sprite_quad_xy(r);
        else if (axis == 1)
            draw_sprite_quad_xz(r);
        else
            draw_sprite_quad_yz(r);
        return 0;
    }
    if (!prim_scratch_3d.room(4))
        return 0;
    // The plane's centre and the four corners in strip order; the x plane's
    // runs the other way along its first axis.
    const FLOAT32 a = axis == 2 ? centre[0] : axis == 1 ? centre[2] : centre[1];
    const FLOAT32 b = axis == 2 ? centre[1] : axis == 1 ? centre[0] : centre[2];
    const FLOAT32 c = centre[axis];
    const FLOAT32 s = axis == 0 ? 1.0f : -1.0f;
    const FLOAT32 uv[4][2] = {
        {a + s * w / 2, b + h / 2}, {a + s * w / 2, b - h / 2}, {a - s * w / 2, b + h / 2}, {a - s * w / 2, b - h / 2}};
    for (UINT32 k = 0; k < 4; k++)
        plane_point(axis, uv[k][0], uv[k][1], c, prim_scratch_3d.at(k));
    FLOAT32 corners[8];
    draw_corners_current(corners);
    prim_scratch_3d.draw(GL_QUAD_STRIP, 4, corners);
    return 0;
}

}  // namespace

namespace qvklua::n_draw {

int draw_cube(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_cube"};
    static const int counts[3] = {0, 3, 4};
    const int n = lua_check_count_choice(context, counts, 3);
    if (n == 0) {
        draw_cube_textured();
        return 0;
    }
    const FLOAT32 c[3] = {plain(L, 1), plain(L, 2), plain(L, 3)};
    const FLOAT32 side = n == 4 ? flexible(L, 4) : 1.0f;
    const FLOAT32 s[3] = {side, side, side};
    box_centred(s, c);
    return 0;
}

int draw_box(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_box"};
    static const int counts[2] = {3, 6};
    const int n = lua_check_count_choice(context, counts, 2);
    const FLOAT32 s[3] = {plain(L, 1), plain(L, 2), plain(L, 3)};
    FLOAT32 c[3] = {0, 0, 0};
    if (n == 6)
        c[0] = plain(L, 4), c[1] = plain(L, 5), c[2] = plain(L, 6);
    box_centred(s, c);
    return 0;
}

int draw_sphere(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_sphere"};
    const int n = lua_check_count_range(context, 1, 3);
    const FLOAT32 size = flexible(L, 1);
    const INT32 slices = n >= 2 ? lua_check_int(context, 2) : 40;
    const INT32 stacks = n >= 3 ? lua_check_int(context, 3) : 20;
    ::draw_sphere(size, slices, stacks);
    return 0;
}

int draw_sphere_xyz(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_sphere_xyz"};
    const int n = lua_check_count_range(context, 4, 6);
    const FLOAT32 centre[3] = {plain(L, 1), plain(L, 2), plain(L, 3)};
    const FLOAT32 size = flexible(L, 4);
    const INT32 slices = n >= 5 ? lua_check_int(context, 5) : 40;
    const INT32 stacks = n >= 6 ? lua_check_int(context, 6) : 20;
    const FLOAT32 sizes[3] = {size, size, size};
    // Counts below 1 are outside what the sphere drawer takes.
    if (slices < 1 || stacks < 1)
        return 0;
    draw_sphere_at(sizes, centre, slices, stacks);
    return 0;
}

int draw_teapot(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_teapot"};
    static const int counts[2] = {1, 2};
    const int n = lua_check_count_choice(context, counts, 2);
    const FLOAT32 size = flexible(L, 1);
    const INT32 detail = n == 2 ? lua_check_int(context, 2) : 10;
    const FLOAT32 origin[3] = {0, 0, 0}, sizes[3] = {size, size, size};
    ::draw_teapot(origin, sizes, detail);
    return 0;
}

int draw_rect_uv_axe_z(lua_State* L)
{
    return rect_uv_axis(L, "qvklua::n_draw::draw_rect_uv_axe_z", 2);
}

int draw_rect_uv_axe_y(lua_State* L)
{
    return rect_uv_axis(L, "qvklua::n_draw::draw_rect_uv_axe_y", 1);
}

int draw_rect_uv_axe_x(lua_State* L)
{
    return rect_uv_axis(L, "qvklua::n_draw::draw_rect_uv_axe_x", 0);
}

void register_all(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"draw_cube", draw_cube, nullptr},
        {"draw_box", draw_box, nullptr},
        {"draw_sphere", draw_sphere, nullptr},
        {"draw_sphere_xyz", draw_sphere_xyz, nullptr},
        {"draw_teapot", draw_teapot, nullptr},
        {"draw_rect_uv_axe_x", draw_rect_uv_axe_x, nullptr},
        {"draw_rect_uv_axe_y", draw_rect_uv_axe_y, nullptr},
        {"draw_rect_uv_axe_z", draw_rect_uv_axe_z, nullptr},
    };
    lua_register_list(lua_context{L, "qvk"}, bindings, static_cast<INT32>(sizeof bindings / sizeof bindings[0]));
}

}  // namespace qvklua::n_draw

void lua_draw_plug()
{
    lua_registrar_set("draw", qvklua::n_draw::register_all);
}
