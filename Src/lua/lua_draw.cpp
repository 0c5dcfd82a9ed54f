// The drawing helpers of the top-level script table (lua_draw.h): their
// registration, the shared count limit and the solids; the other families
// are in lua_draw_rect, _line, _circle and _text.cpp. View thread, in a frame.
#include "lua/lua_draw.h"

#include <GL/gl.h>
#include <lua.hpp>

#include "draw/shapes.h"
#include "draw/spheres.h"
#include "draw/teapot.h"
#include "gol/core/gol_matrix_ops.h"
#include "lua/lua_check.h"
#include "lua/lua_draw_shared.h"
#include "lua/lua_register.h"

// Turns script calls into immediate drawing of boxes, cubes, spheres and teapots, and lists the C
// function behind each helper name. lua_draw_plug stores register_all in the "draw" slot, and
// register_all then binds the names when it is run on a Lua state. From there a script call checks
// its argument count, reads its numbers, tests the vertex count where the script can choose one,
// and only then calls a drawer. The solids return 0, so the script gets no result back. The colour
// access object defined here starts with both pointers null.
draw_color_access draw_color_class;

namespace qvklua::n_draw::shared {

// Callers in the other drawing families use this too and must leave without drawing on false. The
// limit itself is still accepted. The count is 64-bit so that callers can multiply before asking
// without wrapping.
bool vertex_count_ok(const lua_context& context, UINT64 count)
{
    if (count <= DRAW_VERTEX_NB_MAX)
        return true;
    // The casts make the arguments match %llu whatever type UINT64 stands for.
    lua_print_error(context, "%llu vertices asked, more than %llu: nothing drawn",
                    static_cast<unsigned long long>(count), static_cast<unsigned long long>(DRAW_VERTEX_NB_MAX));
    return false;
}

}  // namespace qvklua::n_draw::shared

namespace {

using qvklua::n_draw::shared::flexible;
using qvklua::n_draw::shared::plain;

// The box of edge lengths (sx, sy, sz) centred on c, minimum corner first.
void box_centred(const FLOAT32* s, const FLOAT32* c)
{
    ::draw_box(c[0] - s[0] / 2, c[1] - s[1] / 2, c[2] - s[2] / 2, c[0] + s[0] / 2, c[1] + s[1] / 2,
               c[2] + s[2] / 2);
}

// The sphere grid's (slices + 1) x (stacks + 1) points within the limit.
// fewest: the count below which the drawer draws nothing (2 for draw_sphere,
// 1 for draw_sphere_at), so that nothing is said for a sphere not drawn;
// from there on both counts are bounded, the other one too.
bool sphere_count_ok(const lua_context& context, INT32 slices, INT32 stacks, INT32 fewest)
{
    // True here means "nothing to object to", not "will be drawn": draw_sphere still passes such
    // counts on. Leaving early also keeps negative counts from the unsigned casts below, where -1
    // plus 1 would wrap to 0 points and pass as small.
    if (slices < fewest || stacks < fewest)
        return true;
    // Each count is widened before 1 is added, since the largest INT32 plus 1 would overflow. Two
    // such counts give 2^62, which still fits. The defaults 40 and 20 give 41 x 21 = 861 points.
    const UINT64 points = (static_cast<UINT64>(slices) + 1) * (static_cast<UINT64>(stacks) + 1);
    return qvklua::n_draw::shared::vertex_count_ok(context, points);
}

// The sizes, and the centre or translation (0 with three arguments).
int box_arguments(const lua_context& context, FLOAT32* s, FLOAT32* c)
{
    // A centre comes whole or not at all: four or five arguments are not among the choices.
    static const int counts[2] = {3, 6};
    const int n = lua_check_count_choice(context, counts, 2);
    lua_State* L = context.L;
    for (int k = 0; k < 3; k++) {
        s[k] = plain(L, k + 1);
        // The centre is filled with zeros when absent, so callers can use c without looking at the
        // count.
        c[k] = n == 6 ? plain(L, k + 4) : 0.0f;
    }
    return n;
}

}  // namespace

namespace qvklua::n_draw {

// The centre comes first and the size last, the reverse of draw_box. Without arguments the cube
// goes through draw_cube_textured, with a centre through the general box drawer.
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
    // The fourth argument is read only when present; a centre alone gives an edge of 1.
    const FLOAT32 side = n == 4 ? flexible(L, 4) : 1.0f;
    const FLOAT32 s[3] = {side, side, side};
    // For (1, 2, 3, 4) the box runs from (-1, 0, 1) to (3, 4, 5).
    box_centred(s, c);
    return 0;
}

// Sizes first, then the centre: (2, 4, 6) spans -1 to 1 in x, -2 to 2 in y and -3 to 3 in z. A
// negative size is not refused here and swaps the two corners along its axis.
int draw_box(lua_State* L)
{
    FLOAT32 s[3], c[3];
    box_arguments(lua_context{L, "qvklua::n_draw::draw_box"}, s, c);
    box_centred(s, c);
    return 0;
}

// Same arguments and corners as draw_box, so that an outline and a box given the same numbers
// coincide.
int draw_box_line(lua_State* L)
{
    FLOAT32 s[3], c[3];
    box_arguments(lua_context{L, "qvklua::n_draw::draw_box_line"}, s, c);
    draw_box_edges_all(c[0] - s[0] / 2, c[1] - s[1] / 2, c[2] - s[2] / 2, c[0] + s[0] / 2, c[1] + s[1] / 2,
                       c[2] + s[2] / 2);
    return 0;
}

// Differs from draw_box_line only in the drawer: draw_box_edges, without _all, leaves out the
// square at minimum z.
int draw_box_top_line(lua_State* L)
{
    FLOAT32 s[3], c[3];
    box_arguments(lua_context{L, "qvklua::n_draw::draw_box_top_line"}, s, c);
    draw_box_edges(c[0] - s[0] / 2, c[1] - s[1] / 2, c[2] - s[2] / 2, c[0] + s[0] / 2, c[1] + s[1] / 2,
                   c[2] + s[2] / 2);
    return 0;
}

// Unlike draw_box, this changes the current matrix and leaves it changed, so calls add up: two
// calls with (2, 2, 2) and no push between them draw the second cube under a scale of 4. A size of
// 0 likewise flattens whatever is drawn later under that matrix.
int draw_box_using_transfo(lua_State* L)
{
    FLOAT32 s[3], t[3];
    const int n = box_arguments(lua_context{L, "qvklua::n_draw::draw_box_using_transfo"}, s, t);
    // The matrix keeps the move: a script that wants it undone pushes and pops.
    if (n == 6)
        GOL::translatef(t[0], t[1], t[2]);
    // The scale must follow the move, so that the move is not scaled as well. With size 2 and move
    // 3, a point at 0.5 lands on 0.5 x 2 + 3 = 4; in the other order it would land on (0.5 + 3) x
    // 2 = 7.
    GOL::scalef(s[0], s[1], s[2]);
    draw_cube_textured();
    return 0;
}

int draw_sphere(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_sphere"};
    const int n = lua_check_count_range(context, 1, 3);
    const FLOAT32 size = flexible(L, 1);
    // Slices and stacks default separately, so a script can give slices alone and keep 20 stacks.
    const INT32 slices = n >= 2 ? lua_check_int(context, 2) : 40;
    const INT32 stacks = n >= 3 ? lua_check_int(context, 3) : 20;
    // The test comes before the drawer runs, so a refused sphere leaves nothing half drawn.
    if (!sphere_count_ok(context, slices, stacks, 2))
        return 0;
    ::draw_sphere(size, slices, stacks);
    return 0;
}

// The centre shifts the rest by three places against draw_sphere: size is argument 4, slices 5,
// stacks 6. Counts below 1 end here silently, where draw_sphere leaves low counts to its drawer.
int draw_sphere_xyz(lua_State* L)
{
    const lua_context context{L, "qvklua::n_draw::draw_sphere_xyz"};
    const int n = lua_check_count_range(context, 4, 6);
    const FLOAT32 centre[3] = {plain(L, 1), plain(L, 2), plain(L, 3)};
    const FLOAT32 size = flexible(L, 4);
    const INT32 slices = n >= 5 ? lua_check_int(context, 5) : 40;
    const INT32 stacks = n >= 6 ? lua_check_int(context, 6) : 20;
    // The drawer takes one size per axis; equal sizes keep the sphere round.
    const FLOAT32 sizes[3] = {size, size, size};
    // Counts below 1 are outside what the sphere drawer takes.
    if (slices < 1 || stacks < 1 || !sphere_count_ok(context, slices, stacks, 1))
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
    // The default of 10 makes 11 x 11 = 121 points a patch. A detail of 0 or less skips the count
    // test, which keeps negatives out of the unsigned cast, and reaches the drawer as given.
    const INT32 detail = n == 2 ? lua_check_int(context, 2) : 10;
    // Each patch is a (detail + 1) x (detail + 1) mesh.
    if (detail > 0 && !qvklua::n_draw::shared::vertex_count_ok(
                          context, (static_cast<UINT64>(detail) + 1) * (static_cast<UINT64>(detail) + 1)))
        return 0;
    // The teapot sits at the origin of the current matrix, so a script places it by moving the
    // matrix. The leading :: on the call is needed: inside this namespace the bare name finds the
    // function taking a lua_State and hides the drawer.
    const FLOAT32 origin[3] = {0, 0, 0}, sizes[3] = {size, size, size};
    ::draw_teapot(origin, sizes, detail);
    return 0;
}

// A new helper needs its declaration in the header, a row here and a new number in the assertion
// below. The rows are static and hold string literals, so they outlive the call.
void register_all(lua_State* L)
{
    // In registration order; no help texts.
    static const lua_binding bindings[] = {
        {"draw_rgb", draw_rgb, nullptr},
        {"draw_rgba", draw_rgba, nullptr},
        {"draw_null", draw_null, nullptr},
        {"draw_null_2d", draw_null_2d, nullptr},
        {"draw_axe_and_plane", draw_axe_and_plane, nullptr},
        {"draw_cube", draw_cube, nullptr},
        {"draw_box", draw_box, nullptr},
        {"draw_box_using_transfo", draw_box_using_transfo, nullptr},
        {"draw_box_line", draw_box_line, nullptr},
        {"draw_box_top_line", draw_box_top_line, nullptr},
        {"draw_sphere", draw_sphere, nullptr},
        {"draw_sphere_xyz", draw_sphere_xyz, nullptr},
        {"draw_teapot", draw_teapot, nullptr},
        {"draw_line_x", draw_line_x, nullptr},
        {"draw_line_y", draw_line_y, nullptr},
        {"draw_line", draw_line, nullptr},
        {"draw_line_uv", draw_line_uv, nullptr},
        {"draw_lines_vert_nb", draw_lines_vert_nb, nullptr},
        {"draw_lines_hori_nb", draw_lines_hori_nb, nullptr},
        {"draw_rect", draw_rect, nullptr},
        {"draw_rect_size", draw_rect_size, nullptr},
        {"draw_rect_at_z", draw_rect_at_z, nullptr},
        {"draw_rect_axe_x", draw_rect_axe_x, nullptr},
        {"draw_rect_axe_y", draw_rect_axe_y, nullptr},
        {"draw_rect_axe_z", draw_rect_axe_z, nullptr},
        {"draw_rect_line", draw_rect_line, nullptr},
        {"draw_rect_line_size", draw_rect_line_size, nullptr},
        {"draw_rect_line_at_z", draw_rect_line_at_z, nullptr},
        {"draw_rect_line_axe_x", draw_rect_line_axe_x, nullptr},
        {"draw_rect_line_axe_y", draw_rect_line_axe_y, nullptr},
        {"draw_rect_line_axe_z", draw_rect_line_axe_z, nullptr},
        {"draw_rect_uv", draw_rect_uv, nullptr},
        {"draw_rect_uv_size", draw_rect_uv_size, nullptr},
        {"draw_rect_uv_at_z", draw_rect_uv_at_z, nullptr},
        {"draw_rect_uv_axe_x", draw_rect_uv_axe_x, nullptr},
        {"draw_rect_uv_axe_y", draw_rect_uv_axe_y, nullptr},
        {"draw_rect_uv_axe_z", draw_rect_uv_axe_z, nullptr},
        {"draw_quad_4xy_uv", draw_quad_4xy_uv, nullptr},
        {"draw_quad_4xyz_uv", draw_quad_4xyz_uv, nullptr},
        {"bind_draw_rect", bind_draw_rect, nullptr},
        {"draw_circle_axe_x", draw_circle_axe_x, nullptr},
        {"draw_disk_axe_x", draw_disk_axe_x, nullptr},
        {"draw_circle_axe_y", draw_circle_axe_y, nullptr},
        {"draw_disk_axe_y", draw_disk_axe_y, nullptr},
        {"draw_circle_axe_z", draw_circle_axe_z, nullptr},
        {"draw_disk_axe_z", draw_disk_axe_z, nullptr},
        {"draw_circle_arc_axe_z", draw_circle_arc_axe_z, nullptr},
        {"draw_disk_arc_axe_z", draw_disk_arc_axe_z, nullptr},
        {"draw_ellipse_line_axe_x", draw_ellipse_line_axe_x, nullptr},
        {"draw_ellipse_line_axe_y", draw_ellipse_line_axe_y, nullptr},
        {"draw_ellipse_line_axe_z", draw_ellipse_line_axe_z, nullptr},
        {"draw_ellipse_axe_x", draw_ellipse_axe_x, nullptr},
        {"draw_ellipse_axe_y", draw_ellipse_axe_y, nullptr},
        {"draw_ellipse_axe_z", draw_ellipse_axe_z, nullptr},
        {"draw_tri_line", draw_tri_line, nullptr},
        {"draw_mul_line", draw_mul_line, nullptr},
        {"draw_plus_line", draw_plus_line, nullptr},
        {"draw_str", draw_str, nullptr},
        {"draw_str_xy", draw_str_xy, nullptr},
        {"draw_str_xyz", draw_str_xyz, nullptr},
        {"draw_str_wux", draw_str_wux, nullptr},
        {"draw_str_wux_xy", draw_str_wux_xy, nullptr},
        {"draw_str_wux_xyz", draw_str_wux_xyz, nullptr},
        {"get_str_translate", get_str_translate, nullptr},
    };
    // Stops the build when a row is added or lost unnoticed; it does not see a repeated name or a
    // name paired with the wrong function.
    static_assert(sizeof bindings / sizeof bindings[0] == 64, "the 64 helpers");
    // The context carries the table's name here, not a function name as in the helpers.
    lua_register_list(lua_context{L, "qvk"}, bindings, static_cast<INT32>(sizeof bindings / sizeof bindings[0]));
}

}  // namespace qvklua::n_draw

// No Lua state is involved yet: only the function pointer is handed over, and the names are bound
// when register_all is called with a state.
void lua_draw_plug()
{
    lua_registrar_set("draw", qvklua::n_draw::register_all);
}
