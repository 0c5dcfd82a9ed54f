// The line and marker helpers of lua_draw.h: single lines, families of lines,
// the plus, cross and arrow-head marks, the axis crosses and the reference
// grid. View thread, inside a frame.
#include <GL/gl.h>
#include <lua.hpp>

#include "draw/grid.h"
#include "draw/lines.h"
#include "draw/prim_base.h"
#include "lua/lua_check.h"
#include "lua/lua_draw.h"
#include "lua/lua_draw_shared.h"

namespace {

using qvklua::n_draw::shared::flexible;
using qvklua::n_draw::shared::plain;

// nb lines from a start by a step between two ends (vertical: x varies).
int lines_nb(lua_State* L, C_PCHAR name, bool vertical)
{
    // The name comes from the calling wrapper, so that messages name the helper the script used
    // and not this shared body.
    const lua_context context{L, name};
    lua_check_count(context, 5);
    // The count is read without a type check: a non-number draws nothing.
    const lua_Integer nb = lua_tointeger(L, 1);
    // The meaning follows the direction: for vertical lines start and step are in x and the ends
    // in y, for horizontal ones the reverse. Vertical (3, 0, 2, -1, 1) gives lines at x = 0, 2 and
    // 4, each from y = -1 to 1.
    const FLOAT32 start = plain(L, 2), step = plain(L, 3), end0 = plain(L, 4), end1 = plain(L, 5);
    // Two vertices a line. Zero and negative counts must go first, before the cast to unsigned;
    // the INT32 casts below rely on the limit having been passed.
    if (nb <= 0 || !qvklua::n_draw::shared::vertex_count_ok(context, 2 * static_cast<UINT64>(nb)))
        return 0;
    // This function lies outside qvklua::n_draw, so the bare names reach the drawers and not the
    // script functions of the same name.
    if (vertical)
        draw_lines_vert_nb(static_cast<INT32>(nb), start, step, end0, end1);
    else
        draw_lines_hori_nb(static_cast<INT32>(nb), start, step, end0, end1);
    return 0;
}

// Picks the shape in mark, whose last branch takes whatever is neither plus nor mul: a new kind
// needs its own branch, and more room if it has over four vertices.
enum class mark_kind { plus, mul, tri };

// (x, y, s) or (x, y, sx, sy): a mark of 2D lines at (x, y).
int mark(lua_State* L, C_PCHAR name, mark_kind kind)
{
    const lua_context context{L, name};
    static const int counts[2] = {3, 4};
    const int n = lua_check_count_choice(context, counts, 2);
    // sx and sy are distances from (x, y), so a plus with s = 1 is 2 wide.
    const FLOAT32 x = plain(L, 1), y = plain(L, 2), sx = plain(L, 3);
    const FLOAT32 sy = n == 4 ? plain(L, 4) : sx;
    // Four vertices are the most a mark uses. Without room nothing is drawn and the script is not
    // told.
    if (!prim_scratch_2d.room(4))
        return 0;
    FLOAT32* v = prim_scratch_2d.vertex;
    if (kind == mark_kind::plus) {
        // Two separate segments: (0, 0, 2, 1) gives (-2, 0) to (2, 0), then (0, 1) to (0, -1).
        const FLOAT32 p[8] = {x - sx, y, x + sx, y, x, y + sy, x, y - sy};
        for (int k = 0; k < 8; k++)
            v[k] = p[k];
        prim_scratch_2d.draw(GL_LINES, 4);
    } else if (kind == mark_kind::mul) {
        // The two diagonals: (0, 0, 2, 1) gives (-2, -1) to (2, 1), then (-2, 1) to (2, -1).
        const FLOAT32 p[8] = {x - sx, y - sy, x + sx, y + sy, x - sx, y + sy, x + sx, y - sy};
        for (int k = 0; k < 8; k++)
            v[k] = p[k];
        prim_scratch_2d.draw(GL_LINES, 4);
    } else {
        // (x, y) is the tip, not the middle: (5, 0, 1) gives (5, 0), (4, -1) and (4, 1). A
        // negative sx puts the back at larger x and turns the head round.
        const FLOAT32 p[6] = {x, y, x - sx, y - sy, x - sx, y + sy};
        for (int k = 0; k < 6; k++)
            v[k] = p[k];
        // The loop closes itself, so three vertices make three edges.
        prim_scratch_2d.draw(GL_LINE_LOOP, 3);
    }
    return 0;
}

}  // namespace

namespace qvklua::n_draw {

int draw_null(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_null"};
    static const int counts[4] = {0, 1, 3, 4};
    const int n = lua_check_count_choice(context, counts, 4);
    // One argument is a size and not a coordinate; both short forms draw at the origin.
    if (n <= 1) {
        draw_cross_3d(n == 1 ? flexible(L, 1) : 1.0f);
        return 0;
    }
    draw_cross_3d_at(plain(L, 1), plain(L, 2), plain(L, 3), n == 4 ? flexible(L, 4) : 1.0f);
    return 0;
}

int draw_null_2d(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_null_2d"};
    const int n = lua_check_count_range(context, 0, 5);
    // Without a plane the cross lies in the xy plane (across z).
    constexpr INT32 XY = 2;
    // The count alone decides the form: (2, 1) is size 2 in plane 1, while three or more arguments
    // begin with a position.
    switch (n) {
    case 0:
        draw_cross_2d(1.0f, XY);
        break;
    case 1:
        draw_cross_2d(flexible(L, 1), XY);
        break;
    case 2: {
        const INT32 plane = lua_check_int(context, 2);
        draw_cross_2d(flexible(L, 1), plane);
        break;
    }
    case 3:
        draw_cross_2d_at(plain(L, 1), plain(L, 2), plain(L, 3), 1.0f, XY);
        break;
    case 4:
        draw_cross_2d_at(plain(L, 1), plain(L, 2), plain(L, 3), flexible(L, 4), XY);
        break;
    // Reached only with five arguments, as the range check ends at 5.
    default: {
        // A plane outside 0 .. 2 draws nothing.
        const INT32 plane = lua_check_int(context, 5);
        draw_cross_2d_at(plain(L, 1), plain(L, 2), plain(L, 3), flexible(L, 4), plane);
        break;
    }
    }
    return 0;
}

int draw_axe_and_plane(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_axe_and_plane"};
    static const int counts[2] = {0, 1};
    const int n = lua_check_count_choice(context, counts, 2);
    draw_grid(n == 1 ? lua_check_int(context, 1) : 0);
    return 0;
}

int draw_line_x(lua_State* L)
{
    lua_check_count(lua_context{L, "qvklua::n_draw::draw_line_x"}, 2);
    ::draw_line_x(plain(L, 1), plain(L, 2));
    return 0;
}

int draw_line_y(lua_State* L)
{
    lua_check_count(lua_context{L, "qvklua::n_draw::draw_line_y"}, 2);
    ::draw_line_y(plain(L, 1), plain(L, 2));
    return 0;
}

int draw_line(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_line"};
    static const int counts[2] = {4, 6};
    const int n = lua_check_count_choice(context, counts, 2);
    // The third argument changes meaning with the count: x1 with four, z0 with six.
    if (n == 4) {
        const FLOAT32 points[4] = {plain(L, 1), plain(L, 2), plain(L, 3), plain(L, 4)};
        draw_line_2d_pair(points);
        return 0;
    }
    draw_line_3d(plain(L, 1), plain(L, 2), plain(L, 3), plain(L, 4), plain(L, 5), plain(L, 6));
    return 0;
}

int draw_line_uv(lua_State* L)
{
    lua_check_count(lua_context{L, "qvklua::n_draw::draw_line_uv"}, 4);
    // The last two numbers are an offset and not an end point: (1, 2, 3, 4) runs from (1, 2) to
    // (4, 6).
    draw_line_xy_delta(flexible(L, 1), flexible(L, 2), flexible(L, 3), flexible(L, 4));
    return 0;
}

int draw_lines_vert_nb(lua_State* L)
{
    return lines_nb(L, "qvklua::n_draw::draw_lines_vert_nb", true);
}

// Here start and step are in y: (2, 0, 5, -1, 1) gives lines at y = 0 and 5 from x = -1 to 1.
int draw_lines_hori_nb(lua_State* L)
{
    return lines_nb(L, "qvklua::n_draw::draw_lines_hori_nb", false);
}

int draw_tri_line(lua_State* L)
{
    return mark(L, "qvklua::n_draw::draw_tri_line", mark_kind::tri);
}

int draw_mul_line(lua_State* L)
{
    return mark(L, "qvklua::n_draw::draw_mul_line", mark_kind::mul);
}

int draw_plus_line(lua_State* L)
{
    return mark(L, "qvklua::n_draw::draw_plus_line", mark_kind::plus);
}

}  // namespace qvklua::n_draw
