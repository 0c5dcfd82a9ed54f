// The global table `gol`: its registration (the state half comes from
// lua_gol_state.h), the immediate vertices and
// textured vertices, the array draws, and the transforms with the matrix
// modes and stacks (each kept in step with the GL layer's shadows). The
// primitive draws and the attribute setters are in lua_gol_draw.cpp.
// View thread only, inside a script call, GL context current.
#include "lua/lua_gol.h"

#include <lua.hpp>

#include <iterator>

#include <GL/gl.h>

#include "gol/buffer/vao.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/shader/shading.h"
#include "gol/core/gol_texture.h"
#include "lua/lua_array.h"
#include "lua/lua_check.h"
#include "lua/lua_draw.h"
#include "lua/lua_gol_draw.h"
#include "lua/lua_gol_state.h"
#include "lua/lua_register.h"

namespace qvklua::n_gol {

INT32 (*render_primitive)() = nullptr;

namespace {

#define GOL_CONTEXT(name) const lua_context context{L, "qvklua::n_gol::" name}

FLOAT32 number_at(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_tonumber(L, position));
}

// Loose value: nil 0, a boolean 1 or 0, else the number.
FLOAT32 loose_at(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_read_real(L, position));
}

// --- immediate vertices and textured vertices

int vertex(lua_State* L)
{
    GOL_CONTEXT("vertex");
    const int counts[] = {2, 3};
    const int n = lua_check_count_choice(context, counts, 2);
    FLOAT32 v[3];
    for (int k = 0; k < n; k++)
        v[k] = number_at(L, k + 1);
    if (n == 2)
        qgl::glVertex2fv(v);
    else
        qgl::glVertex3fv(v);
    return 0;
}

int vertex2(lua_State* L)
{
    GOL_CONTEXT("vertex2");
    const int n = lua_check_count_multiple(context, 2);
    for (int i = 0; i < n; i += 2) {
        const FLOAT32 v[2] = {number_at(L, i + 1), number_at(L, i + 2)};
        qgl::glVertex2fv(v);
    }
    return 0;
}

int vertex3(lua_State* L)
{
    GOL_CONTEXT("vertex3");
    const int n = lua_check_count_multiple(context, 3);
    for (int i = 0; i < n; i += 3) {
        const FLOAT32 v[3] = {number_at(L, i + 1), number_at(L, i + 2), number_at(L, i + 3)};
        qgl::glVertex3fv(v);
    }
    return 0;
}

int normal3(lua_State* L)
{
    GOL_CONTEXT("normal3");
    lua_check_count(context, 3);
    const FLOAT32 v[3] = {number_at(L, 1), number_at(L, 2), number_at(L, 3)};
    qgl::glNormal3fv(v);
    return 0;
}

int texcoor2(lua_State* L)
{
    GOL_CONTEXT("texcoor2");
    lua_check_count(context, 2);
    const FLOAT32 uv[2] = {number_at(L, 1), number_at(L, 2)};
    GOL::tex_coord_2fv(uv);
    return 0;
}

int texcoord_set_unit_0(lua_State*)
{
    GOL::multitexcoord_unit0();
    return 0;
}

// One textured vertex from values[0 .. 1] (u, v) and the c coordinates after.
void uv_vertex(const FLOAT32* values, int c)
{
    GOL::tex_coord_2fv(values);
    if (c == 2)
        qgl::glVertex2fv(values + 2);
    else
        qgl::glVertex3fv(values + 2);
}

// Complete groups of (u, v, c coordinates) from argument `first` on.
void uv_vertices(lua_State* L, int first, int c)
{
    const int n = lua_gettop(L);
    const int group = 2 + c;
    for (int i = first; i + group - 1 <= n; i += group) {
        FLOAT32 values[5];
        for (int k = 0; k < group; k++)
            values[k] = number_at(L, i + k);
        uv_vertex(values, c);
    }
}

int draw_uv_xy(lua_State* L)
{
    uv_vertices(L, 1, 2);
    return 0;
}

int draw_uv_xyz(lua_State* L)
{
    uv_vertices(L, 1, 3);
    return 0;
}

// Colour of `channels` values (1 grey, 3 rgb, 4 rgba) then `vertices`
// textured 3D vertices, all from the arguments.
int colour_then_vertices(lua_State* L, C_PCHAR name, int channels, int vertices)
{
    const lua_context context{L, name};
    lua_check_count(context, channels + 5 * vertices);
    FLOAT32 values[14];
    for (int k = 0; k < channels + 5 * vertices; k++)
        values[k] = number_at(L, k + 1);
    if (channels == 1)
        GOL::send_color_rgb(values[0], values[0], values[0]);
    else if (channels == 3)
        GOL::send_color_rgb(values[0], values[1], values[2]);
    else
        GOL::send_color_rgba(values[0], values[1], values[2], values[3]);
    for (int i = 0; i < vertices; i++)
        uv_vertex(values + channels + 5 * i, 3);
    return 0;
}

int draw_rgb_uv_xyz(lua_State* L)
{
    return colour_then_vertices(L, "qvklua::n_gol::draw_rgb_uv_xyz", 3, 1);
}

int draw_rgba_uv_xyz(lua_State* L)
{
    return colour_then_vertices(L, "qvklua::n_gol::draw_rgba_uv_xyz", 4, 1);
}

int draw_rgb_uv_xyz_uv_xyz(lua_State* L)
{
    return colour_then_vertices(L, "qvklua::n_gol::draw_rgb_uv_xyz_uv_xyz", 3, 2);
}

int draw_rgba_uv_xyz_uv_xyz(lua_State* L)
{
    return colour_then_vertices(L, "qvklua::n_gol::draw_rgba_uv_xyz_uv_xyz", 4, 2);
}

int draw_g_uv_xyz_uv_xyz(lua_State* L)
{
    return colour_then_vertices(L, "qvklua::n_gol::draw_g_uv_xyz_uv_xyz", 1, 2);
}

// A table of 11 values or a float array of at least 11 elements: grey, then
// (u, v, x, y, z) twice; what a shorter table lacks reads as 0. Any other
// value, and a shorter array, is refused before anything is read.
int draw_g_uv_xyz_uv_xyz_table(lua_State* L)
{
    GOL_CONTEXT("draw_g_uv_xyz_uv_xyz_table");
    constexpr int VALUE_NB = 11;
    lua_check_count(context, 1);
    FLOAT32 values[VALUE_NB];
    const int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA) {
        INT32 n = 0;
        const FLOAT32* data = lua_array_check_fp32(L, 1, &n);
        if (n < VALUE_NB)
            lua_raise_error(context, "array of %d elements instead of %d at least.", n, VALUE_NB);
        for (int k = 0; k < VALUE_NB; k++)
            values[k] = data[k];
    } else if (type == LUA_TTABLE) {
        lua_table_to_floats(context, values, VALUE_NB);
    } else {
        lua_raise_error(context, "first argument is not a table or an array but a %s.", lua_type_name(type));
    }
    GOL::send_color_rgb(values[0], values[0], values[0]);
    uv_vertex(values + 1, 3);
    uv_vertex(values + 6, 3);
    return 0;
}

// --- array draws

// (count [, instances]) from the current client arrays, first vertex 0.
// mode < 0: no primitive to draw with (nothing drawn after the checks).
int draw_arrays_mode(lua_State* L, C_PCHAR name, INT32 mode)
{
    const lua_context context{L, name};
    const int counts[] = {1, 2};
    const int n = lua_check_count_choice(context, counts, 2);
    const INT32 count = lua_check_int(context, 1);
    if (GOL::state_cache.vertex_array_bound != 0)
        gl::c_vao::unbind();
    const INT32 instances = n == 2 ? lua_check_int(context, 2) : 1;
    if (mode < 0)
        return 0;
    // GL reads count vertices through the client arrays: never past them.
    // (A count of 0 or below reads nothing; GL refuses a negative one.)
    if (count > 0) {
        const INT64 room = client_vertex_room();
        if (count > room)
            lua_raise_error(context, "nb %d is more than the %lld vertices of the current vertex array.", count,
                            static_cast<long long>(room));
    }
    if (n == 1 || instances == 1) {
        qgl::glDrawArrays(static_cast<GLenum>(mode), 0, count);
        return 0;
    }
    if (shading_current == nullptr)
        return 0;
    // The count is bound by the arrays it reads (above); the instances read
    // no array (no attribute advances by instance), so their number is the
    // program's alone, whatever it makes of the vertices and instances.
    qgl::glDrawArraysInstanced(static_cast<GLenum>(mode), 0, count, instances);
    return 0;
}

int draw_arrays(lua_State* L)
{
    const INT32 mode = render_primitive != nullptr ? render_primitive() : -1;
    return draw_arrays_mode(L, "qvklua::n_gol::draw_arrays", mode);
}

#define GOL_ARRAYS(prim, mode)                                                        \
    int draw_arrays_##prim##_3d(lua_State* L)                                         \
    {                                                                                 \
        return draw_arrays_mode(L, "qvklua::n_gol::draw_arrays_" #prim "_3d", mode); \
    }
GOL_ARRAYS(points, GL_POINTS)
GOL_ARRAYS(line_loop, GL_LINE_LOOP)
GOL_ARRAYS(line_strip, GL_LINE_STRIP)
GOL_ARRAYS(lines, GL_LINES)
GOL_ARRAYS(triangle_fan, GL_TRIANGLE_FAN)
GOL_ARRAYS(triangle_strip, GL_TRIANGLE_STRIP)
GOL_ARRAYS(triangles, GL_TRIANGLES)
GOL_ARRAYS(quad_strip, GL_QUAD_STRIP)
GOL_ARRAYS(quads, GL_QUADS)

// --- matrix modes, stacks and transforms

int set_matrix_modelview(lua_State*)
{
    GOL::set_matrix_mode_modelview();
    return 0;
}

int set_matrix_projection(lua_State*)
{
    GOL::set_matrix_mode_projection();
    return 0;
}

int set_matrix_texture(lua_State*)
{
    GOL::set_matrix_mode_texture();
    return 0;
}

int set_matrix_identity(lua_State*)
{
    GOL::load_identity();
    return 0;
}

int push_matrix(lua_State*)
{
    GOL::push_matrix_gl();
    return 0;
}

int pop_matrix(lua_State*)
{
    GOL::pop_matrix_gl();
    return 0;
}

constexpr FLOAT32 TURN_DEGREES = 360;

// Single-axis operations: one loose value; axis 0, 1, 2.
int translate_axis(lua_State* L, C_PCHAR name, int axis)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    const FLOAT32 value = loose_at(L, 1);
    if (value == 0)
        return 0;
    FLOAT32 v[3] = {0, 0, 0};
    v[axis] = value;
    GOL::translatef(v[0], v[1], v[2]);
    return 0;
}

void rotate_turns(FLOAT32 turns, int axis)
{
    FLOAT32 v[3] = {0, 0, 0};
    v[axis] = 1;
    GOL::rotatef(TURN_DEGREES * turns, v[0], v[1], v[2]);
}

int rotate_axis(lua_State* L, C_PCHAR name, int axis)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    const FLOAT32 turns = loose_at(L, 1);
    if (turns != 0)
        rotate_turns(turns, axis);
    return 0;
}

int scale_axis(lua_State* L, C_PCHAR name, int axis)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    const FLOAT32 value = loose_at(L, 1);
    if (value == 1)
        return 0;
    FLOAT32 v[3] = {1, 1, 1};
    v[axis] = value;
    GOL::scalef(v[0], v[1], v[2]);
    return 0;
}

int translate_x(lua_State* L)
{
    return translate_axis(L, "qvklua::n_gol::translate_x", 0);
}
int translate_y(lua_State* L)
{
    return translate_axis(L, "qvklua::n_gol::translate_y", 1);
}
int translate_z(lua_State* L)
{
    return translate_axis(L, "qvklua::n_gol::translate_z", 2);
}
int rotate_x(lua_State* L)
{
    return rotate_axis(L, "qvklua::n_gol::rotate_x", 0);
}
int rotate_y(lua_State* L)
{
    return rotate_axis(L, "qvklua::n_gol::rotate_y", 1);
}
int rotate_z(lua_State* L)
{
    return rotate_axis(L, "qvklua::n_gol::rotate_z", 2);
}
int scale_x(lua_State* L)
{
    return scale_axis(L, "qvklua::n_gol::scale_x", 0);
}
int scale_y(lua_State* L)
{
    return scale_axis(L, "qvklua::n_gol::scale_y", 1);
}
int scale_z(lua_State* L)
{
    return scale_axis(L, "qvklua::n_gol::scale_z", 2);
}

int translate(lua_State* L)
{
    GOL_CONTEXT("translate");
    const int n = lua_check_count_range(context, 1, 3);
    if (n == 1) {
        if (lua_type(L, 1) != LUA_TTABLE)
            return translate_axis(L, context.name, 0);
        FLOAT32 p[3];
        lua_table_to_xyz(context, p);
        GOL::translatef(p[0], p[1], p[2]);
    } else if (n == 2) {
        const FLOAT32 x = number_at(L, 1), y = number_at(L, 2);
        if (x != 0 || y != 0)
            GOL::translatef(x, y, 0);
    } else {
        GOL::translatef(number_at(L, 1), number_at(L, 2), number_at(L, 3));
    }
    return 0;
}

int scale(lua_State* L)
{
    GOL_CONTEXT("scale");
    const int n = lua_check_count_range(context, 1, 3);
    if (n == 1) {
        if (lua_type(L, 1) == LUA_TTABLE) {
            FLOAT32 p[3];
            lua_table_to_xyz(context, p);
            GOL::scalef(p[0], p[1], p[2]);
        } else {
            const FLOAT32 s = loose_at(L, 1);
            if (s != 1)
                GOL::scalef(s, s, s);
        }
    } else if (n == 2) {
        const FLOAT32 x = number_at(L, 1), y = number_at(L, 2);
        if (x != 1 || y != 1)
            GOL::scalef(x, y, 1);
    } else {
        GOL::scalef(number_at(L, 1), number_at(L, 2), number_at(L, 3));
    }
    return 0;
}

// The push combinations: all arguments read first, then the push, then the
// steps in their order.
struct push_values {
    FLOAT32 v[7];
};

push_values push_read(lua_State* L, C_PCHAR name, int n)
{
    const lua_context context{L, name};
    lua_check_count(context, n);
    push_values values{};
    for (int k = 0; k < n; k++)
        values.v[k] = number_at(L, k + 1);
    GOL::push_matrix_gl();
    return values;
}

void translate_2d(FLOAT32 x, FLOAT32 y)
{
    if (x != 0 || y != 0)
        GOL::translatef(x, y, 0);
}

void scale_2d(FLOAT32 x, FLOAT32 y)
{
    if (x != 1 || y != 1)
        GOL::scalef(x, y, 1);
}

int push_scale_2d(lua_State* L)
{
    const push_values p = push_read(L, "qvklua::n_gol::push_scale_2d", 2);
    scale_2d(p.v[0], p.v[1]);
    return 0;
}

int push_scale_3d(lua_State* L)
{
    const push_values p = push_read(L, "qvklua::n_gol::push_scale_3d", 3);
    GOL::scalef(p.v[0], p.v[1], p.v[2]);
    return 0;
}

int push_translate_scale_2d(lua_State* L)
{
    const push_values p = push_read(L, "qvklua::n_gol::push_translate_scale_2d", 4);
    translate_2d(p.v[0], p.v[1]);
    scale_2d(p.v[2], p.v[3]);
    return 0;
}

int push_scale_translate_2d(lua_State* L)
{
    const push_values p = push_read(L, "qvklua::n_gol::push_scale_translate_2d", 4);
    scale_2d(p.v[0], p.v[1]);
    translate_2d(p.v[2], p.v[3]);
    return 0;
}

int push_translate_scale_3d(lua_State* L)
{
    const push_values p = push_read(L, "qvklua::n_gol::push_translate_scale_3d", 6);
    GOL::translatef(p.v[0], p.v[1], p.v[2]);
    GOL::scalef(p.v[3], p.v[4], p.v[5]);
    return 0;
}

int push_scale_translate_3d(lua_State* L)
{
    const push_values p = push_read(L, "qvklua::n_gol::push_scale_translate_3d", 6);
    GOL::scalef(p.v[0], p.v[1], p.v[2]);
    GOL::translatef(p.v[3], p.v[4], p.v[5]);
    return 0;
}

int push_translate_rotate_z_scale_2d(lua_State* L)
{
    const push_values p = push_read(L, "qvklua::n_gol::push_translate_rotate_z_scale_2d", 5);
    translate_2d(p.v[0], p.v[1]);
    if (p.v[2] != 0)
        rotate_turns(p.v[2], 2);
    scale_2d(p.v[3], p.v[4]);
    return 0;
}

int push_translate_rotate_z_scale_3d(lua_State* L)
{
    const push_values p = push_read(L, "qvklua::n_gol::push_translate_rotate_z_scale_3d", 7);
    GOL::translatef(p.v[0], p.v[1], p.v[2]);
    if (p.v[3] != 0)
        rotate_turns(p.v[3], 2);
    GOL::scalef(p.v[4], p.v[5], p.v[6]);
    return 0;
}

// The table's functions in their registration order; the other groups of
// the table join in their places.
const lua_binding matrix_bindings[] = {
    {"set_matrix_modelview", set_matrix_modelview, nullptr},
    {"set_matrix_projection", set_matrix_projection, nullptr},
    {"set_matrix_texture", set_matrix_texture, nullptr},
    {"set_matrix_identity", set_matrix_identity, nullptr},
    {"push_matrix", push_matrix, nullptr},
    {"pop_matrix", pop_matrix, nullptr},
    {"translate", translate, nullptr},
    {"translate_x", translate_x, nullptr},
    {"translate_y", translate_y, nullptr},
    {"translate_z", translate_z, nullptr},
    {"rotate_x", rotate_x, nullptr},
    {"rotate_y", rotate_y, nullptr},
    {"rotate_z", rotate_z, nullptr},
    {"scale", scale, nullptr},
    {"scale_x", scale_x, nullptr},
    {"scale_y", scale_y, nullptr},
    {"scale_z", scale_z, nullptr},
    {"push_scale_2d", push_scale_2d, nullptr},
    {"push_scale_translate_2d", push_scale_translate_2d, nullptr},
    {"push_translate_scale_2d", push_translate_scale_2d, nullptr},
    {"push_translate_rotate_z_scale_2d", push_translate_rotate_z_scale_2d, nullptr},
    {"push_scale_3d", push_scale_3d, nullptr},
    {"push_scale_translate_3d", push_scale_translate_3d, nullptr},
    {"push_translate_scale_3d", push_translate_scale_3d, nullptr},
    {"push_translate_rotate_z_scale_3d", push_translate_rotate_z_scale_3d, nullptr},
};
static_assert(std::size(matrix_bindings) == 25);

const lua_binding array_draw_bindings[] = {
    {"draw_arrays", draw_arrays, nullptr},
    {"draw_arrays_points_3d", draw_arrays_points_3d, nullptr},
    {"draw_arrays_line_loop_3d", draw_arrays_line_loop_3d, nullptr},
    {"draw_arrays_line_strip_3d", draw_arrays_line_strip_3d, nullptr},
    {"draw_arrays_lines_3d", draw_arrays_lines_3d, nullptr},
    {"draw_arrays_triangle_fan_3d", draw_arrays_triangle_fan_3d, nullptr},
    {"draw_arrays_triangle_strip_3d", draw_arrays_triangle_strip_3d, nullptr},
    {"draw_arrays_triangles_3d", draw_arrays_triangles_3d, nullptr},
    {"draw_arrays_quad_strip_3d", draw_arrays_quad_strip_3d, nullptr},
    {"draw_arrays_quads_3d", draw_arrays_quads_3d, nullptr},
};
static_assert(std::size(array_draw_bindings) == 10);

const lua_binding immediate_bindings[] = {
    {"vertex", vertex, nullptr},
    {"vertex2", vertex2, nullptr},
    {"vertex3", vertex3, nullptr},
    {"normal3", normal3, nullptr},
    {"texcoor2", texcoor2, nullptr},
    {"draw_uv_xy", draw_uv_xy, nullptr},
    {"draw_uv_xyz", draw_uv_xyz, nullptr},
    {"draw_rgba_uv_xyz", draw_rgba_uv_xyz, nullptr},
    {"draw_rgb_uv_xyz", draw_rgb_uv_xyz, nullptr},
    {"draw_rgba_uv_xyz_uv_xyz", draw_rgba_uv_xyz_uv_xyz, nullptr},
    {"draw_rgb_uv_xyz_uv_xyz", draw_rgb_uv_xyz_uv_xyz, nullptr},
    {"draw_g_uv_xyz_uv_xyz", draw_g_uv_xyz_uv_xyz, nullptr},
    {"draw_g_uv_xyz_uv_xyz_table", draw_g_uv_xyz_uv_xyz_table, nullptr},
    {"texcoord_set_unit_0", texcoord_set_unit_0, nullptr},
};
static_assert(std::size(immediate_bindings) == 14);

}  // namespace

void register_all(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "gol");
    lua_getglobal(L, "gol");
    const lua_context context{L, "gol"};
    lua_register_list(context, tex_unit_bindings, tex_unit_binding_nb);
    lua_register_list(context, reset_bindings, reset_binding_nb);
    lua_register_list(context, color_bindings, color_binding_nb);
    lua_register_list(context, texture_bindings, texture_binding_nb);
    lua_register_list(context, blend_bindings, blend_binding_nb);
    lua_register_list(context, quad_uv_bindings, quad_uv_binding_nb);
    lua_register_list(context, switch_bindings, switch_binding_nb);
    lua_register_list(context, matrix_bindings, static_cast<INT32>(std::size(matrix_bindings)));
    lua_register_list(context, list_bindings, list_binding_nb);
    lua_register_list(context, attrib_bindings, attrib_binding_nb);
    lua_register_list(context, draw_bindings, draw_binding_nb);
    lua_register_list(context, array_draw_bindings, static_cast<INT32>(std::size(array_draw_bindings)));
    lua_register_list(context, immediate_bindings, static_cast<INT32>(std::size(immediate_bindings)));
    lua_register_list(context, program_bindings, program_binding_nb);
    lua_pop(L, 1);
}

}  // namespace qvklua::n_gol

void lua_gol_plug()
{
    lua_registrar_set("gol", qvklua::n_gol::register_all);
    lua_registrar_set("fbo", qvklua::n_fbo::register_all);
}
