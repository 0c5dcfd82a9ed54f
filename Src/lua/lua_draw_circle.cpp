// The circle, disk, arc and ellipse helpers of lua_draw.h: rim vertices at
// angles in turns through the sine table into the 3D scratch array (the
// ellipses through the ellipse drawers). View thread, inside a frame.
#include <GL/gl.h>
#include <lua.hpp>

#include "draw/curves.h"
#include "draw/prim_base.h"
#include "draw/sin_table.h"
#include "lua/lua_check.h"
#include "lua/lua_draw.h"
#include "lua/lua_draw_shared.h"

namespace {

using qvklua::n_draw::shared::flexible;
using qvklua::n_draw::shared::plain;
using qvklua::n_draw::shared::plane_of;
using qvklua::n_draw::shared::plane_point;

constexpr INT32 SEGMENTS_DEFAULT = 12;

// The segment count at a position when given, else 12; true when it draws
// something within the limit (vertices = count + extra).
bool segments(const lua_context& context, int n, int position, UINT64 extra, INT32& out)
{
    out = n >= position ? lua_check_int(context, position) : SEGMENTS_DEFAULT;
    if (out <= 0)
        return false;
    return qvklua::n_draw::shared::vertex_count_ok(context, static_cast<UINT64>(out) + extra);
}

// (cx, cy, cz, diameter [, n]): n rim vertices, no centre.
int circle(lua_State* L, C_PCHAR name, INT32 axis, UINT32 mode)
{
    const lua_context context{L, name};
    static const int counts[2] = {4, 5};
    const int n = lua_check_count_choice(context, counts, 2);
    const FLOAT32 centre[3] = {plain(L, 1), plain(L, 2), plain(L, 3)};
    const FLOAT32 r = flexible(L, 4) / 2;
    INT32 count = 0;
    if (!segments(context, n, 5, 1, count) || !prim_scratch_3d.room(static_cast<UINT32>(count) + 1))
        return 0;
    FLOAT32 a, b, c;
    plane_of(axis, centre, a, b, c);
    const FLOAT32 step = static_cast<FLOAT32>(1.0 / count);
    FLOAT32 t = 0;
    for (INT32 k = 0; k < count; k++) {
        const INT32 i = turn_index(t);
        plane_point(axis, a + r * cos_index(i), b + r * sin_index(i), c, prim_scratch_3d.at(static_cast<UINT32>(k)));
        t += step;
    }
    prim_scratch_3d.draw(mode, static_cast<UINT32>(count));
    return 0;
}

// (cx, cy, cz, diameter, start, span [, n]) in the xy plane: n + 1 rim
// vertices from start, the centre first for the slice.
int arc(lua_State* L, C_PCHAR name, bool slice)
{
    const lua_context context{L, name};
    static const int counts[2] = {6, 7};
    const int n = lua_check_count_choice(context, counts, 2);
    const FLOAT32 cx = plain(L, 1), cy = plain(L, 2), cz = plain(L, 3);
    const FLOAT32 r = flexible(L, 4) / 2;
    const FLOAT32 start = flexible(L, 5), span = flexible(L, 6);
    INT32 count = 0;
    if (!segments(context, n, 7, 2, count) || !prim_scratch_3d.room(static_cast<UINT32>(count) + 2))
        return 0;
    UINT32 v = 0;
    if (slice) {
        FLOAT32* p = prim_scratch_3d.at(v++);
        p[0] = cx, p[1] = cy, p[2] = cz;
    }
    const FLOAT32 step = span / static_cast<FLOAT32>(count);
    FLOAT32 t = start;
    for (INT32 k = 0; k <= count; k++) {
        const INT32 i = turn_index(t);
        FLOAT32* p = prim_scratch_3d.at(v++);
        p[0] = cx + r * cos_index(i), p[1] = cy + r * sin_index(i), p[2] = cz;
        t += step;
    }
    prim_scratch_3d.draw(slice ? GL_TRIANGLE_FAN : GL_LINE_STRIP, v);
    return 0;
}

// (cx, cy, cz, width, height [, n]) through the ellipse drawer of the plane.
int ellipse(lua_State* L, C_PCHAR name, INT32 axis, UINT32 mode)
{
    const lua_context context{L, name};
    static const int counts[2] = {5, 6};
    const int n = lua_check_count_choice(context, counts, 2);
    const FLOAT32 centre[3] = {plain(L, 1), plain(L, 2), plain(L, 3)};
    const FLOAT32 width = flexible(L, 4), height = flexible(L, 5);
    INT32 count = 0;
    if (!segments(context, n, 6, 2, count))
        return 0;
    if (axis == 2)
        draw_ellipse_xy(centre, width, height, mode, count);
    else if (axis == 1)
        draw_ellipse_xz(centre, width, height, mode, count);
    else
        draw_ellipse_yz(centre, width, height, mode, count);
    return 0;
}

}  // namespace

namespace qvklua::n_draw {

int draw_circle_axe_x(lua_State* L)
{
    return circle(L, "qvklua::n_draw::draw_circle_axe_x", 0, GL_LINE_LOOP);
}

int draw_circle_axe_y(lua_State* L)
{
    return circle(L, "qvklua::n_draw::draw_circle_axe_y", 1, GL_LINE_LOOP);
}

int draw_circle_axe_z(lua_State* L)
{
    return circle(L, "qvklua::n_draw::draw_circle_axe_z", 2, GL_LINE_LOOP);
}

int draw_disk_axe_x(lua_State* L)
{
    return circle(L, "qvklua::n_draw::draw_disk_axe_x", 0, GL_POLYGON);
}

int draw_disk_axe_y(lua_State* L)
{
    return circle(L, "qvklua::n_draw::draw_disk_axe_y", 1, GL_POLYGON);
}

int draw_disk_axe_z(lua_State* L)
{
    return circle(L, "qvklua::n_draw::draw_disk_axe_z", 2, GL_POLYGON);
}

int draw_circle_arc_axe_z(lua_State* L)
{
    return arc(L, "qvklua::n_draw::draw_circle_arc_axe_z", false);
}

int draw_disk_arc_axe_z(lua_State* L)
{
    return arc(L, "qvklua::n_draw::draw_disk_arc_axe_z", true);
}

int draw_ellipse_line_axe_x(lua_State* L)
{
    return ellipse(L, "qvklua::n_draw::draw_ellipse_line_axe_x", 0, GL_LINE_STRIP);
}

int draw_ellipse_line_axe_y(lua_State* L)
{
    return ellipse(L, "qvklua::n_draw::draw_ellipse_line_axe_y", 1, GL_LINE_STRIP);
}

int draw_ellipse_line_axe_z(lua_State* L)
{
    return ellipse(L, "qvklua::n_draw::draw_ellipse_line_axe_z", 2, GL_LINE_STRIP);
}

int draw_ellipse_axe_x(lua_State* L)
{
    return ellipse(L, "qvklua::n_draw::draw_ellipse_axe_x", 0, GL_TRIANGLE_FAN);
}

int draw_ellipse_axe_y(lua_State* L)
{
    return ellipse(L, "qvklua::n_draw::draw_ellipse_axe_y", 1, GL_TRIANGLE_FAN);
}

int draw_ellipse_axe_z(lua_State* L)
{
    return ellipse(L, "qvklua::n_draw::draw_ellipse_axe_z", 2, GL_TRIANGLE_FAN);
}

}  // namespace qvklua::n_draw
