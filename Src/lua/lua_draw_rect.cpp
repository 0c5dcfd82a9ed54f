// The rectangle and quad helpers of lua_draw.h: corner, centred and axis-plane
// rectangles (turned through the sprite drawers), free textured quads and the
// bound-texture rectangle; quads in strip order, outlines in loop order.
// View thread, inside a frame.
#include <GL/gl.h>
#include <lua.hpp>

#include "draw/draw_context.h"
#include "draw/prim_base.h"
#include "draw/quads.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "lua/lua_check.h"
#include "lua/lua_draw.h"
#include "lua/lua_draw_shared.h"

namespace {

using qvklua::n_draw::shared::flexible;
using qvklua::n_draw::shared::plain;
using qvklua::n_draw::shared::plane_of;
using qvklua::n_draw::shared::plane_point;

// How a rectangle is drawn.
enum class rect_kind { fill, line, uv };

// The four corners of (x0, y0)-(x1, y1) in the order of the kind: strip
// order for fill and uv, loop order for line.
void corner_order(rect_kind kind, FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1, FLOAT32 out[4][2])
{
    const FLOAT32 strip[4][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
    const FLOAT32 loop[4][2] = {{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}};
    const FLOAT32(*from)[2] = kind == rect_kind::line ? loop : strip;
    for (int k = 0; k < 4; k++)
        out[k][0] = from[k][0], out[k][1] = from[k][1];
}

UINT32 mode_of(rect_kind kind)
{
    return kind == rect_kind::line ? GL_LINE_LOOP : GL_QUAD_STRIP;
}

// Four 2D (or, with z, 3D) vertices through the matching scratch array; the
// textured kind with the current corners (or the given ones).
void rect_send(rect_kind kind, const FLOAT32 v[4][2], const FLOAT32* z, const FLOAT32* corners = nullptr)
{
    FLOAT32 uv[8];
    const FLOAT32* uvs = nullptr;
    if (kind == rect_kind::uv) {
        if (corners == nullptr)
            draw_corners_current(uv);
        uvs = corners != nullptr ? corners : uv;
    }
    if (z == nullptr) {
        if (!prim_scratch_2d.room(4))
            return;
        for (UINT32 k = 0; k < 4; k++)
            prim_scratch_2d.at(k)[0] = v[k][0], prim_scratch_2d.at(k)[1] = v[k][1];
        prim_scratch_2d.draw(mode_of(kind), 4, uvs);
        return;
    }
    if (!prim_scratch_3d.room(4))
        return;
    for (UINT32 k = 0; k < 4; k++)
        prim_scratch_3d.at(k)[0] = v[k][0], prim_scratch_3d.at(k)[1] = v[k][1], prim_scratch_3d.at(k)[2] = *z;
    prim_scratch_3d.draw(mode_of(kind), 4, uvs);
}

// (x0, y0, x1, y1) and, with `at_z`, z.
int rect_corners(lua_State* L, C_PCHAR name, rect_kind kind, bool at_z)
{
    const lua_context context{L, name};
    lua_check_count(context, at_z ? 5 : 4);
    FLOAT32 v[4][2];
    corner_order(kind, plain(L, 1), plain(L, 2), plain(L, 3), plain(L, 4), v);
    const FLOAT32 z = at_z ? plain(L, 5) : 0.0f;
    rect_send(kind, v, at_z ? &z : nullptr);
    return 0;
}

// () / (size) / (w, h), centred on the origin; the outline starts at the
// bottom-left corner.
int rect_size(lua_State* L, C_PCHAR name, rect_kind kind)
{
    const lua_context context{L, name};
    static const int counts[3] = {0, 1, 2};
    const int n = lua_check_count_choice(context, counts, 3);
    FLOAT32 w = 1, h = 1;
    if (n == 1)
        w = h = flexible(L, 1);
    else if (n == 2)
        w = plain(L, 1), h = plain(L, 2);
    FLOAT32 v[4][2];
    if (kind == rect_kind::line) {
        const FLOAT32 loop[4][2] = {{-w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}};
        for (int k = 0; k < 4; k++)
            v[k][0] = loop[k][0], v[k][1] = loop[k][1];
    } else {
        corner_order(kind, -w / 2, -h / 2, w / 2, h / 2, v);
    }
    rect_send(kind, v, nullptr);
    return 0;
}

// (cx, cy, cz [, size | w, h | w, h, angle]) in the plane across the axis.
int rect_axis(lua_State* L, C_PCHAR name, rect_kind kind, INT32 axis)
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
        if (kind == rect_kind::uv) {
            if (axis == 2)
                draw_sprite_quad_xy(r);
            else if (axis == 1)
                draw_sprite_quad_xz(r);
            else
                draw_sprite_quad_yz(r);
            return 0;
        }
        const UINT32 mode = kind == rect_kind::line ? GL_LINE_LOOP : GL_TRIANGLE_FAN;
        if (axis == 2)
            draw_sprite_xy(mode, r);
        else if (axis == 1)
            draw_sprite_xz(mode, r);
        else
            draw_sprite_yz(mode, r);
        return 0;
    }
    FLOAT32 a, b, c;
    plane_of(axis, centre, a, b, c);
    // Counter-clockwise seen from the positive axis, but the x plane's forms
    // without an angle, which run the other way along the first axis.
    const FLOAT32 s = axis == 0 ? -1.0f : 1.0f;
    const FLOAT32 l = a - s * w / 2, r = a + s * w / 2, bottom = b - h / 2, top = b + h / 2;
    const FLOAT32 fan[4][2] = {{l, top}, {l, bottom}, {r, bottom}, {r, top}};
    const FLOAT32 strip[4][2] = {{l, top}, {l, bottom}, {r, top}, {r, bottom}};
    const FLOAT32(*plane)[2] = kind == rect_kind::uv ? strip : fan;
    if (!prim_scratch_3d.room(4))
        return 0;
    for (UINT32 k = 0; k < 4; k++)
        plane_point(axis, plane[k][0], plane[k][1], c, prim_scratch_3d.at(k));
    if (kind == rect_kind::uv) {
        FLOAT32 corners[8];
        draw_corners_current(corners);
        prim_scratch_3d.draw(GL_QUAD_STRIP, 4, corners);
    } else {
        prim_scratch_3d.draw(kind == rect_kind::line ? GL_LINE_LOOP : GL_TRIANGLE_FAN, 4);
    }
    return 0;
}

// Four vertices of `components` floats given by the script, in its order.
int quad_free(lua_State* L, C_PCHAR name, INT32 components)
{
    const lua_context context{L, name};
    const int n = 4 * components;
    lua_check_count(context, n);
    FLOAT32 v[12];
    for (int k = 0; k < n; k++)
        v[k] = plain(L, k + 1);
    FLOAT32 corners[8];
    draw_corners_current(corners);
    prim_draw_array(components, GL_QUAD_STRIP, v, 4, corners);
    return 0;
}

}  // namespace

namespace qvklua::n_draw {

int draw_rect(lua_State* L)
{
    return rect_corners(L, "qvklua::n_draw::draw_rect", rect_kind::fill, false);
}

int draw_rect_line(lua_State* L)
{
    return rect_corners(L, "qvklua::n_draw::draw_rect_line", rect_kind::line, false);
}

int draw_rect_uv(lua_State* L)
{
    return rect_corners(L, "qvklua::n_draw::draw_rect_uv", rect_kind::uv, false);
}

int draw_rect_at_z(lua_State* L)
{
    return rect_corners(L, "qvklua::n_draw::draw_rect_at_z", rect_kind::fill, true);
}

int draw_rect_line_at_z(lua_State* L)
{
    return rect_corners(L, "qvklua::n_draw::draw_rect_line_at_z", rect_kind::line, true);
}

int draw_rect_uv_at_z(lua_State* L)
{
    return rect_corners(L, "qvklua::n_draw::draw_rect_uv_at_z", rect_kind::uv, true);
}

int draw_rect_size(lua_State* L)
{
    return rect_size(L, "qvklua::n_draw::draw_rect_size", rect_kind::fill);
}

int draw_rect_line_size(lua_State* L)
{
    return rect_size(L, "qvklua::n_draw::draw_rect_line_size", rect_kind::line);
}

int draw_rect_uv_size(lua_State* L)
{
    return rect_size(L, "qvklua::n_draw::draw_rect_uv_size", rect_kind::uv);
}

int draw_rect_axe_x(lua_State* L)
{
    return rect_axis(L, "qvklua::n_draw::draw_rect_axe_x", rect_kind::fill, 0);
}

int draw_rect_axe_y(lua_State* L)
{
    return rect_axis(L, "qvklua::n_draw::draw_rect_axe_y", rect_kind::fill, 1);
}

int draw_rect_axe_z(lua_State* L)
{
    return rect_axis(L, "qvklua::n_draw::draw_rect_axe_z", rect_kind::fill, 2);
}

int draw_rect_line_axe_x(lua_State* L)
{
    return rect_axis(L, "qvklua::n_draw::draw_rect_line_axe_x", rect_kind::line, 0);
}

int draw_rect_line_axe_y(lua_State* L)
{
    return rect_axis(L, "qvklua::n_draw::draw_rect_line_axe_y", rect_kind::line, 1);
}

int draw_rect_line_axe_z(lua_State* L)
{
    return rect_axis(L, "qvklua::n_draw::draw_rect_line_axe_z", rect_kind::line, 2);
}

int draw_rect_uv_axe_x(lua_State* L)
{
    return rect_axis(L, "qvklua::n_draw::draw_rect_uv_axe_x", rect_kind::uv, 0);
}

int draw_rect_uv_axe_y(lua_State* L)
{
    return rect_axis(L, "qvklua::n_draw::draw_rect_uv_axe_y", rect_kind::uv, 1);
}

int draw_rect_uv_axe_z(lua_State* L)
{
    return rect_axis(L, "qvklua::n_draw::draw_rect_uv_axe_z", rect_kind::uv, 2);
}

int draw_quad_4xy_uv(lua_State* L)
{
    return quad_free(L, "qvklua::n_draw::draw_quad_4xy_uv", 2);
}

int draw_quad_4xyz_uv(lua_State* L)
{
    return quad_free(L, "qvklua::n_draw::draw_quad_4xyz_uv", 3);
}

int bind_draw_rect(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::bind_draw_rect"};
    lua_check_count(context, 5);
    FLOAT32 v[4][2];
    corner_order(rect_kind::uv, plain(L, 2), plain(L, 3), plain(L, 4), plain(L, 5), v);
    // The slot is checked before any GL state changes, so that a raised
    // error leaves the texturing as it was.
    const bool has_slot = !lua_isnil(L, 1);
    const INT32 slot = has_slot ? lua_check_int(context, 1) : 0;
    const INT32 before = GOL::texture_unit_cur->enabled;
    if (before != 2)
        GOL::texture_target_enable(2);
    if (has_slot && texturing_service.load_and_upload_2d != nullptr)
        texturing_service.load_and_upload_2d(slot);
    rect_send(rect_kind::uv, v, nullptr, draw_default_corners);
    if (before != 2 && GOL::texture_allow && GOL::texture_unit_cur->enabled != before)
        GOL::texture_target_enable(before);
    return 0;
}

}  // namespace qvklua::n_draw
