// The `gol` state switches (blend modes, depth, alpha test, lighting, sizes,
// masks, culling, polygon modes, logic operation), GL's attribute stack, the
// two resets, begin blocks and display lists; GL is called only where the GL
// layer's records differ. View thread, inside a script call, context current.
// Sections: printed errors and readers; blending; depth, alpha test,
// lighting, smoothing; line width and point size; colour masks; culling;
// polygon modes; logic operation; attribute stack and resets; begin blocks
// and display lists; the binding lists.
#include "lua/lua_gol_state.h"

#include <lua.hpp>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string>

#include <GL/gl.h>

#include "gol/buffer/vao.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_state.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/shading.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "base/print.h"
#include "lua/lua_call.h"
#include "lua/lua_check.h"
#include "lua/lua_gol.h"
#include "platform/event.h"

namespace qvklua::n_gol {

render_access g_render;

bool flag_at(lua_State* L, int position)
{
    if (lua_type(L, position) == LUA_TBOOLEAN)
        return lua_toboolean(L, position) != 0;
    const FLOAT32 value = static_cast<FLOAT32>(lua_tonumber(L, position));
    return value < 0 || value > 0;
}

void print_error_once(const lua_context& context, C_PCHAR format, ...)
{
    char text[LUA_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lua_print_error(context, "%s", text);
}

void print_flood_reset()
{
    lua_error_flood_reset();
}

namespace {

// A string that reads as a number whose integer part is 0 (which the
// protocol's readers refuse as no number).
bool text_of_zero(lua_State* L, int position)
{
    return lua_type(L, position) == LUA_TSTRING && lua_isnumber(L, position) &&
           std::trunc(lua_tonumber(L, position)) == 0;
}

}  // namespace

INT32 int_at(const lua_context& context, int position)
{
    return text_of_zero(context.L, position) ? 0 : lua_check_int(context, position);
}

UINT32 uint_at(const lua_context& context, int position)
{
    return text_of_zero(context.L, position) ? 0 : lua_check_uint32(context, position);
}

namespace {

#define GOL_CONTEXT(name) const lua_context context{L, "qvklua::n_gol::" name}

// The list a script's compile_list opened on this thread and end_list did
// not close yet (0 when none), and whether a script's begin block is open
// (do_end not called yet).
thread_local GLuint script_list = 0;
thread_local bool script_begin_open = false;

// Exactly one flag.
bool one_flag(const lua_context& context)
{
    lua_check_count(context, 1);
    return flag_at(context.L, 1);
}

GLenum fill_mode(GLenum mode)
{
    return GOL::line_force && (mode == GL_FILL || mode == GL_POINT) ? GL_LINE : mode;
}

// --- blending

int enable_blend(lua_State*)
{
    GOL::set_switch(GOL::SWITCH_BLEND, true);
    return 0;
}

int disable_blend(lua_State*)
{
    GOL::set_switch(GOL::SWITCH_BLEND, false);
    return 0;
}

// The equation on every call, blending on, the factor pair when it differs.
void blend_mode(GLenum equation, GLenum source, GLenum destination)
{
    qgl::glBlendEquation(equation);
    GOL::set_switch(GOL::SWITCH_BLEND, true);
    GOL::set_blend_func(source, destination);
}

#define GOL_BLEND(name, equation, source, destination) \
    int name(lua_State*)                               \
    {                                                  \
        blend_mode(equation, source, destination);     \
        return 0;                                      \
    }
GOL_BLEND(set_blend_add, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
GOL_BLEND(set_blend_add_inv, GL_FUNC_ADD, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA)
GOL_BLEND(set_blend_add_alpha_one, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE)
GOL_BLEND(set_blend_add_alpha_one_inv, GL_FUNC_ADD, GL_ONE, GL_SRC_ALPHA)
GOL_BLEND(set_blend_add_color, GL_FUNC_ADD, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR)
GOL_BLEND(set_blend_add_color_inv, GL_FUNC_ADD, GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR)
GOL_BLEND(set_blend_add_color_one, GL_FUNC_ADD, GL_SRC_COLOR, GL_ONE)
GOL_BLEND(set_blend_add_color_one_inv, GL_FUNC_ADD, GL_ONE, GL_SRC_COLOR)
GOL_BLEND(set_blend_add_one_zero, GL_FUNC_ADD, GL_ONE, GL_ZERO)
GOL_BLEND(set_blend_min, GL_MIN, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
GOL_BLEND(set_blend_min_inv, GL_MIN, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA)
GOL_BLEND(set_blend_min_color, GL_MIN, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR)
GOL_BLEND(set_blend_min_color_inv, GL_MIN, GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR)
GOL_BLEND(set_blend_max, GL_MAX, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
GOL_BLEND(set_blend_max_inv, GL_MAX, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA)
GOL_BLEND(set_blend_max_color, GL_MAX, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR)
GOL_BLEND(set_blend_max_color_inv, GL_MAX, GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR)
GOL_BLEND(set_blend_sub, GL_FUNC_SUBTRACT, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
GOL_BLEND(set_blend_sub_inv, GL_FUNC_SUBTRACT, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA)
GOL_BLEND(set_blend_sub_color, GL_FUNC_SUBTRACT, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR)
GOL_BLEND(set_blend_sub_color_inv, GL_FUNC_SUBTRACT, GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR)
GOL_BLEND(set_blend_rev_sub, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
GOL_BLEND(set_blend_rev_sub_inv, GL_FUNC_REVERSE_SUBTRACT, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA)
GOL_BLEND(set_blend_rev_sub_color, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR)
GOL_BLEND(set_blend_rev_sub_color_inv, GL_FUNC_REVERSE_SUBTRACT, GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR)
#undef GOL_BLEND

// --- depth, alpha test, lighting, smoothing

// A capability of the switch table: on only while allowed, off always.
void switch_allowed(GOL::state_switch which, bool on, bool allowed)
{
    if (on == GOL::get_switch(which) || (on && !allowed))
        return;
    GOL::set_switch(which, on);
}

int set_depth(lua_State* L)
{
    GOL_CONTEXT("set_depth");
    switch_allowed(GOL::SWITCH_DEPTH_TEST, one_flag(context), GOL::depth_allow);
    return 0;
}

int set_alpha_test(lua_State* L)
{
    GOL_CONTEXT("set_alpha_test");
    switch_allowed(GOL::SWITCH_ALPHA_TEST, one_flag(context), GOL::alpha_test_allow);
    return 0;
}

int enable_alpha_test(lua_State*)
{
    switch_allowed(GOL::SWITCH_ALPHA_TEST, true, GOL::alpha_test_allow);
    return 0;
}

int disable_alpha_test(lua_State*)
{
    switch_allowed(GOL::SWITCH_ALPHA_TEST, false, true);
    return 0;
}

int enable_lighting(lua_State*)
{
    GOL::enable_lighting();
    return 0;
}

int disable_lighting(lua_State*)
{
    GOL::disable_lighting();
    return 0;
}

// A smoothing switch kept in a record of the state cache.
void smooth_switch(GLenum cap, bool& record, bool on, bool allowed)
{
    if (record == on || (on && !allowed))
        return;
    if (on)
        qgl::glEnable(cap);
    else
        qgl::glDisable(cap);
    record = on;
}

int set_line_smooth(lua_State* L)
{
    GOL_CONTEXT("set_line_smooth");
    smooth_switch(GL_LINE_SMOOTH, GOL::state_cache.line_smooth, one_flag(context), GOL::line_smooth_allow);
    return 0;
}

int set_point_smooth(lua_State* L)
{
    GOL_CONTEXT("set_point_smooth");
    smooth_switch(GL_POINT_SMOOTH, GOL::state_cache.point_smooth, one_flag(context), GOL::point_smooth_allow);
    return 0;
}

// Exactly one loose value; one not above 0 (nil, false and NaN included)
// becomes 0.0001.
FLOAT32 size_argument(const lua_context& context)
{
    lua_check_count(context, 1);
    const FLOAT32 value = static_cast<FLOAT32>(lua_read_real(context.L, 1));
    return value > 0 ? value : 0.0001f;
}

int set_line_width(lua_State* L)
{
    GOL_CONTEXT("set_line_width");
    GOL::set_line_width(size_argument(context));
    return 0;
}

int get_line_width(lua_State* L)
{
    lua_pushnumber(L, GOL::state_cache.line_width);
    return 1;
}

int set_point_size(lua_State* L)
{
    GOL_CONTEXT("set_point_size");
    GOL::set_point_size(size_argument(context));
    return 0;
}

int get_point_size(lua_State* L)
{
    lua_pushnumber(L, GOL::state_cache.point_size);
    return 1;
}

// --- colour write masks

int set_mask_color(lua_State* L)
{
    GOL_CONTEXT("set_mask_color");
    static const int counts[] = {3, 4};
    const int n = lua_check_count_choice(context, counts, 2);
    const bool alpha = n == 4 ? flag_at(L, 4) : GOL::state_cache.color_mask[3];
    GOL::set_color_mask(flag_at(L, 1), flag_at(L, 2), flag_at(L, 3), alpha);
    return 0;
}

int set_mask_alpha(lua_State* L)
{
    GOL_CONTEXT("set_mask_alpha");
    const bool* mask = GOL::state_cache.color_mask;
    GOL::set_color_mask(mask[0], mask[1], mask[2], one_flag(context));
    return 0;
}

// --- culling

void cull(GLenum face)
{
    if (GOL::cull_mode() == face)
        return;
    GOL::set_switch(GOL::SWITCH_CULL_FACE, true);
    if (GOL::state_cache.cull_face_mode != face) {
        qgl::glCullFace(face);
        GOL::state_cache.cull_face_mode = face;
    }
}

int set_cull_back(lua_State*)
{
    cull(GL_BACK);
    return 0;
}

int set_cull_front(lua_State*)
{
    cull(GL_FRONT);
    return 0;
}

int set_cull_none(lua_State*)
{
    GOL::set_switch(GOL::SWITCH_CULL_FACE, false);
    return 0;
}

// --- polygon modes

void polygon_front(GLenum mode)
{
    GOL::set_polygon_mode_front(fill_mode(mode));
}

// The back faces' mode is recorded and sent on every call.
void polygon_back(GLenum mode)
{
    mode = fill_mode(mode);
    GOL::state_cache.polygon_mode_back = mode;
    qgl::glPolygonMode(GL_BACK, mode);
}

int set_front_fill(lua_State*)
{
    polygon_front(GL_FILL);
    return 0;
}
int set_front_line(lua_State*)
{
    polygon_front(GL_LINE);
    return 0;
}
int set_front_point(lua_State*)
{
    polygon_front(GL_POINT);
    return 0;
}
int set_back_fill(lua_State*)
{
    polygon_back(GL_FILL);
    return 0;
}
int set_back_line(lua_State*)
{
    polygon_back(GL_LINE);
    return 0;
}
int set_back_point(lua_State*)
{
    polygon_back(GL_POINT);
    return 0;
}

// --- logic operation

void logic_op(GLenum operation)
{
    GOL::logic_op_enable();
    if (!GOL::logic_op_allow || GOL::state_cache.logic_op == operation)
        return;
    qgl::glLogicOp(operation);
    GOL::state_cache.logic_op = operation;
}

int set_logic_op_xor(lua_State*)
{
    logic_op(GL_XOR);
    return 0;
}

int set_logic_op_invert(lua_State*)
{
    logic_op(GL_INVERT);
    return 0;
}

int set_logic_op_none(lua_State*)
{
    GOL::logic_op_disable();
    return 0;
}

// --- GL's attribute stack and the resets

int push_attrib(lua_State* L)
{
    GOL_CONTEXT("push_attrib");
    static const int counts[] = {0, 1};
    const int n = lua_check_count_choice(context, counts, 2);
    const UINT32 mask = n == 1 ? uint_at(context, 1) : 0xFFFFF;
    qgl::glPushAttrib(static_cast<GLbitfield>(mask));
    return 0;
}

// GL puts back its own state; the records follow it.
int pop_attrib(lua_State*)
{
    qgl::glPopAttrib();
    GOL::state_read_back();
    return 0;
}

int reset(lua_State* L)
{
    GOL_CONTEXT("reset");
    GOL::reset_state();
    if (g_render.map_reset_corners == nullptr || !g_render.map_reset_corners())
        print_error_once(context, "try to reset the quad corners but no current mapping, step skipped.");
    return 0;
}

int set_default(lua_State* L)
{
    GOL_CONTEXT("set_default");
    GOL::state_cache_rec& s = GOL::state_cache;
    if (s.vertex_array_bound != 0)
        gl::c_vao::unbind();
    if (g_render.texture_matrix_mark != nullptr && *g_render.texture_matrix_mark) {
        GOL::set_matrix_mode_texture();
        GOL::load_identity();
        GOL::set_matrix_mode_modelview();
        *g_render.texture_matrix_mark = false;
    }
    if (g_render.map_default_current == nullptr || !g_render.map_default_current() ||
        g_render.map_reset_corners == nullptr || !g_render.map_reset_corners())
        print_error_once(context, "try to make the default mapping current but there is none, step skipped.");

    // The fixed-function units above 0, then unit 0 current.
    const INT32 used = GOL::texture_unit_nb_used < GOL::TEXTURE_UNIT_RECORD_NB ? GOL::texture_unit_nb_used
                                                                              : GOL::TEXTURE_UNIT_RECORD_NB;
    for (INT32 unit = used - 1; unit >= 1; unit--) {
        GOL::texture_unit_state& rec = GOL::texture_unit_states[unit];
        if (GOL::texture_unit_dim_set && rec.enabled >= GOL::TEXTURE_TARGET_1D &&
            rec.enabled <= GOL::TEXTURE_TARGET_3D) {
            GOL::activate_texture_unit(unit);
            GOL::texture_target_enable(GOL::TEXTURE_TARGET_NONE);
        }
        rec.enabled = GOL::TEXTURE_TARGET_NONE;
    }
    GOL::activate_texture_unit(0);

    c_texturing::clear_current();
    GOL::use_program(0);
    shading_current = nullptr;

    GOL::texture_unit_state& cur = *GOL::texture_unit_cur;
    const struct {
        UINT8& record;
        GLenum cap;
    } gens[] = {{cur.gen_s, GL_TEXTURE_GEN_S}, {cur.gen_t, GL_TEXTURE_GEN_T}, {cur.gen_r, GL_TEXTURE_GEN_R}};
    for (const auto& gen : gens) {
        if (gen.record != 0) {
            qgl::glDisable(gen.cap);
            gen.record = 0;
        }
    }
    if (cur.enabled >= GOL::TEXTURE_TARGET_1D && cur.enabled <= GOL::TEXTURE_TARGET_3D && GOL::texture_allow)
        GOL::texture_target_enable(GOL::TEXTURE_TARGET_NONE);

    GOL::disable_lighting();
    GOL::set_switch(GOL::SWITCH_DEPTH_TEST, false);

    const GLenum mode = fill_mode(GL_FILL);
    if (s.polygon_mode_front != mode || s.polygon_mode_back != mode) {
        qgl::glPolygonMode(GL_FRONT_AND_BACK, mode);
        s.polygon_mode_front = s.polygon_mode_back = mode;
    }
    GOL::set_switch(GOL::SWITCH_CULL_FACE, false);
    blend_mode(GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return 0;
}

// --- begin blocks and display lists

// A block inside a block is refused (GL ignores the inner begin, and its
// vertices would go to the outer block); the block a script leaves open is
// ended when its run returns (close_left_open).
#define GOL_BEGIN(name, mode)                                                              \
    int begin_##name(lua_State* L)                                                         \
    {                                                                                      \
        GOL_CONTEXT("begin_" #name);                                                       \
        if (script_begin_open) {                                                           \
            print_error_once(context, "a begin block is open: refused (do_end ends it)"); \
            return 0;                                                                      \
        }                                                                                  \
        qgl::glBegin(mode);                                                                \
        script_begin_open = true;                                                          \
        return 0;                                                                          \
    }
GOL_BEGIN(points, GL_POINTS)
GOL_BEGIN(lines, GL_LINES)
GOL_BEGIN(line_strip, GL_LINE_STRIP)
GOL_BEGIN(line_loop, GL_LINE_LOOP)
GOL_BEGIN(triangles, GL_TRIANGLES)
GOL_BEGIN(triangle_strip, GL_TRIANGLE_STRIP)
GOL_BEGIN(triangle_fan, GL_TRIANGLE_FAN)
GOL_BEGIN(quads, GL_QUADS)
GOL_BEGIN(quad_strip, GL_QUAD_STRIP)
GOL_BEGIN(polygon, GL_POLYGON)
#undef GOL_BEGIN

int do_end(lua_State*)
{
    qgl::glEnd();
    script_begin_open = false;
    return 0;
}

int gen_list(lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(GOL::gen_lists(1)));
    return 1;
}

// Exactly one list id, an integer.
GLuint list_argument(const lua_context& context)
{
    lua_check_count(context, 1);
    return static_cast<GLuint>(uint_at(context, 1));
}

// The list being compiled, as GL gives it (0 when none). A query, never
// recorded into the list; GL refuses it inside an immediate begin block,
// where no list is opened either.
GLuint list_compiled()
{
    GLint id = 0;
    qgl::glGetIntegerv(GL_LIST_INDEX, &id);
    return static_cast<GLuint>(id);
}

int compile_list(lua_State* L)
{
    GOL_CONTEXT("compile_list");
    const GLuint id = list_argument(context);
    // GL refuses a list opened inside another (the program's own or the
    // script's): only a list this call opened is the script's.
    const bool none_before = script_list == 0 && list_compiled() == 0;
    qgl::glNewList(id, GL_COMPILE);
    if (none_before && list_compiled() == id)
        script_list = id;
    return 0;
}

int end_list(lua_State*)
{
    qgl::glEndList();
    script_list = 0;
    return 0;
}

int call_list(lua_State* L)
{
    GOL_CONTEXT("call_list");
    const GLuint id = list_argument(context);
    if (id == 0)
        return 0;
    // A call of a name that holds no list, recorded into a list whose
    // vertices GL replays through the immediate path (a colour changed
    // inside a begin block, a block left open at end_list), ends Mesa's
    // glEndList on a null list; drawn, the same call does nothing.
    if (script_list != 0 && !qgl::glIsList(id)) {
        print_error_once(context, "%u is no list: not recorded into list %u", id, script_list);
        return 0;
    }
    qgl::glCallList(id);
    return 0;
}

}  // namespace

void close_left_open(lua_State* L)
{
    // The block first: GL answers no query inside it.
    if (script_begin_open) {
        script_begin_open = false;
        qgl::glEnd();
        const lua_context context{L, "qvklua::n_gol::do_end"};
        print_error_once(context, "a begin block was left open when the script returned: ended");
    }
    if (script_list == 0)
        return;
    const GLuint id = script_list;
    script_list = 0;
    // The program's own code may have closed it (a list of its own opened
    // inside, GL refused it and its end closed the script's).
    if (list_compiled() != id)
        return;
    qgl::glEndList();
    const lua_context context{L, "qvklua::n_gol::compile_list"};
    print_error_once(context, "list %u was left open when the script returned: closed", id);
}

const lua_binding reset_bindings[] = {
    {"push_attrib", push_attrib, nullptr},
    {"pop_attrib", pop_attrib, nullptr},
    {"reset", reset, nullptr},
    {"set_default", set_default, nullptr},
};
const INT32 reset_binding_nb = static_cast<INT32>(std::size(reset_bindings));
static_assert(std::size(reset_bindings) == 4);

// set_blend_add_color is stored twice: the table keeps one key for it.
const lua_binding blend_bindings[] = {
    {"enable_blend", enable_blend, nullptr},
    {"disable_blend", disable_blend, nullptr},
    {"set_blend_add", set_blend_add, nullptr},
    {"set_blend_add_inv", set_blend_add_inv, nullptr},
    {"set_blend_add_alpha_one", set_blend_add_alpha_one, nullptr},
    {"set_blend_add_alpha_one_inv", set_blend_add_alpha_one_inv, nullptr},
    {"set_blend_add_color", set_blend_add_color, nullptr},
    {"set_blend_add_color_inv", set_blend_add_color_inv, nullptr},
    {"set_blend_add_color", set_blend_add_color, nullptr},
    {"set_blend_add_color_one", set_blend_add_color_one, nullptr},
    {"set_blend_add_color_one_inv", set_blend_add_color_one_inv, nullptr},
    {"set_blend_add_one_zero", set_blend_add_one_zero, nullptr},
    {"set_blend_min", set_blend_min, nullptr},
    {"set_blend_min_inv", set_blend_min_inv, nullptr},
    {"set_blend_min_color", set_blend_min_color, nullptr},
    {"set_blend_min_color_inv", set_blend_min_color_inv, nullptr},
    {"set_blend_max", set_blend_max, nullptr},
    {"set_blend_max_inv", set_blend_max_inv, nullptr},
    {"set_blend_max_color", set_blend_max_color, nullptr},
    {"set_blend_max_color_inv", set_blend_max_color_inv, nullptr},
    {"set_blend_sub", set_blend_sub, nullptr},
    {"set_blend_sub_inv", set_blend_sub_inv, nullptr},
    {"set_blend_sub_color", set_blend_sub_color, nullptr},
    {"set_blend_sub_color_inv", set_blend_sub_color_inv, nullptr},
    {"set_blend_rev_sub", set_blend_rev_sub, nullptr},
    {"set_blend_rev_sub_inv", set_blend_rev_sub_inv, nullptr},
    {"set_blend_rev_sub_color", set_blend_rev_sub_color, nullptr},
    {"set_blend_rev_sub_color_inv", set_blend_rev_sub_color_inv, nullptr},
};
const INT32 blend_binding_nb = static_cast<INT32>(std::size(blend_bindings));
static_assert(std::size(blend_bindings) == 2 + 25 + 1);

const lua_binding switch_bindings[] = {
    {"set_mask_color", set_mask_color, nullptr},
    {"set_mask_alpha", set_mask_alpha, nullptr},
    {"enable_alpha_test", enable_alpha_test, nullptr},
    {"disable_alpha_test", disable_alpha_test, nullptr},
    {"set_alpha_test", set_alpha_test, nullptr},
    {"set_depth", set_depth, nullptr},
    {"set_point_smooth", set_point_smooth, nullptr},
    {"set_point_size", set_point_size, nullptr},
    {"get_point_size", get_point_size, nullptr},
    {"set_line_smooth", set_line_smooth, nullptr},
    {"set_line_width", set_line_width, nullptr},
    {"get_line_width", get_line_width, nullptr},
    {"enable_lighting", enable_lighting, nullptr},
    {"disable_lighting", disable_lighting, nullptr},
    {"set_logic_op_none", set_logic_op_none, nullptr},
    {"set_logic_op_xor", set_logic_op_xor, nullptr},
    {"set_logic_op_invert", set_logic_op_invert, nullptr},
    {"set_front_point", set_front_point, nullptr},
    {"set_front_line", set_front_line, nullptr},
    {"set_front_fill", set_front_fill, nullptr},
    {"set_back_point", set_back_point, nullptr},
    {"set_back_line", set_back_line, nullptr},
    {"set_back_fill", set_back_fill, nullptr},
    {"set_cull_none", set_cull_none, nullptr},
    {"set_cull_front", set_cull_front, nullptr},
    {"set_cull_back", set_cull_back, nullptr},
};
const INT32 switch_binding_nb = static_cast<INT32>(std::size(switch_bindings));
static_assert(std::size(switch_bindings) == 26);

const lua_binding list_bindings[] = {
    {"gen_list", gen_list, nullptr},
    {"compile_list", compile_list, nullptr},
    {"end_list", end_list, nullptr},
    {"call_list", call_list, nullptr},
    {"begin_points", begin_points, nullptr},
    {"begin_lines", begin_lines, nullptr},
    {"begin_line_strip", begin_line_strip, nullptr},
    {"begin_line_loop", begin_line_loop, nullptr},
    {"begin_triangles", begin_triangles, nullptr},
    {"begin_triangle_strip", begin_triangle_strip, nullptr},
    {"begin_triangle_fan", begin_triangle_fan, nullptr},
    {"begin_quads", begin_quads, nullptr},
    {"begin_quad_strip", begin_quad_strip, nullptr},
    {"begin_polygon", begin_polygon, nullptr},
    {"do_end", do_end, nullptr},
};
const INT32 list_binding_nb = static_cast<INT32>(std::size(list_bindings));
static_assert(std::size(list_bindings) == 15);

}  // namespace qvklua::n_gol
