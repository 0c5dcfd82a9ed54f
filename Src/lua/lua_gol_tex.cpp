// The `gol` texture units, dimensions, bank bindings, filters and wraps, the
// current mapping's quad corners, and the colours with or without the global
// colour modifier. View thread, inside a script call, context current.
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <iterator>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "lua/lua_check.h"
#include "lua/lua_gol.h"
#include "lua/lua_gol_state.h"

namespace qvklua::n_gol {

namespace {

// Expects a parameter called L in scope and a string literal as name: the two literals are joined,
// so GOL_CONTEXT("color") reports as "qvklua::n_gol::color".
#define GOL_CONTEXT(name) const lua_context context{L, "qvklua::n_gol::" name}

// lua_tonumber never raises: a missing or non-numeric value reads as 0, and a string such as "0.5"
// reads as its number.
FLOAT32 number_at(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_tonumber(L, position));
}

// Used for a lone grey and for the alpha of the grey and named colours; the three and four
// component forms go through number_at instead.
FLOAT32 loose_at(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_read_real(L, position));
}

// Relies on the 1D, 2D and 3D targets having ascending values. set_tex_unit_0d asks it whether a
// unit has a target to turn off.
bool is_dimension(INT32 dimension)
{
    return dimension >= GOL::TEXTURE_TARGET_1D && dimension <= GOL::TEXTURE_TARGET_3D;
}

// The bank slot's texture on the current unit, read and uploaded as needed.
void bind_bank_slot(INT32 slot)
{
    // The loader is a function pointer that may be unset; the binding is then skipped without a
    // message.
    if (texturing_service.load_and_upload_2d != nullptr)
        texturing_service.load_and_upload_2d(slot);
}

// --- texture units

int set_tex_unit_cur(lua_State* L)
{
    GOL_CONTEXT("set_tex_unit_cur");
    lua_check_count(context, 1);
    GOL::activate_texture_unit(int_at(context, 1));
    return 0;
}

// Takes the texture target off one unit, in its record and, when needed, in GL.
int set_tex_unit_0d(lua_State* L)
{
    GOL_CONTEXT("set_tex_unit_0d");
    lua_check_count(context, 1);
    const INT32 unit = int_at(context, 1);
    // The first limit is the number of units in use, the second the size of the record array
    // indexed below. A unit outside either is ignored silently: with 4 units in use, unit 4
    // changes nothing.
    if (unit < 0 || unit >= GOL::texture_unit_nb_used || unit >= GOL::TEXTURE_UNIT_RECORD_NB)
        return 0;
    GOL::texture_unit_state& rec = GOL::texture_unit_states[unit];
    // texture_target_enable takes no unit, so the unit has to be made current first. It stays
    // current afterwards; when this condition fails, the current unit does not move.
    if (GOL::texture_unit_dim_set && is_dimension(rec.enabled)) {
        GOL::activate_texture_unit(unit);
        GOL::texture_target_enable(GOL::TEXTURE_TARGET_NONE);
    }
    // Written on both ways through, so the record says NONE even when no GL call was made.
    rec.enabled = GOL::TEXTURE_TARGET_NONE;
    return 0;
}

// With one argument it puts the unit on the 2D target; with two it makes the unit current and
// binds a bank slot there, leaving the choice of target alone.
int set_tex_unit_2d_bind(lua_State* L)
{
    GOL_CONTEXT("set_tex_unit_2d_bind");
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(context, counts, 2);
    const INT32 unit = int_at(context, 1);
    if (n == 2) {
        // Read before the unit is activated, so a bad second argument raises while the current
        // unit is still the old one.
        const INT32 slot = int_at(context, 2);
        GOL::activate_texture_unit(unit);
        bind_bank_slot(slot);
        return 0;
    }
    if (unit < 0 || unit >= GOL::texture_unit_nb_used || unit >= GOL::TEXTURE_UNIT_RECORD_NB)
        return 0;
    GOL::texture_unit_state& rec = GOL::texture_unit_states[unit];
    // A unit already on 2D skips the switch, which also leaves the current unit as it was.
    if (GOL::texture_unit_dim_set && rec.enabled != GOL::TEXTURE_TARGET_2D) {
        GOL::activate_texture_unit(unit);
        // Off the 1D or 3D target that was on, on the 2D one.
        if (GOL::texture_unit_cur == &rec) {
            // Done only once the activation really made this record the current one; otherwise the
            // target would be switched on another unit.
            GOL::texture_target_enable(GOL::TEXTURE_TARGET_2D);
            return 0;
        }
    }
    // Reached with the dimension switching off, with the unit already on 2D, or when the
    // activation did not take: only the record is written.
    rec.enabled = GOL::TEXTURE_TARGET_2D;
    return 0;
}

// Answers from the record without asking GL. Only the array size limits the unit here, so one
// beyond those in use can still be read; outside the array the script gets no value at all.
int get_tex_unit_2d_bind(lua_State* L)
{
    GOL_CONTEXT("get_tex_unit_2d_bind");
    lua_check_count(context, 1);
    const INT32 unit = int_at(context, 1);
    if (unit < 0 || unit >= GOL::TEXTURE_UNIT_RECORD_NB)
        return 0;
    lua_pushinteger(L, GOL::texture_unit_states[unit].bind_2d);
    return 1;
}

int dump_tex_unit(lua_State* L)
{
    GOL_CONTEXT("dump_tex_unit");
    // Two arguments are accepted as well as none, but neither is read: the dump covers the units
    // as a whole.
    static const int counts[] = {0, 2};
    lua_check_count_choice(context, counts, 2);
    GOL::print_texture_units();
    return 0;
}

// --- dimension, binding, filters and wraps

int set_texture_dim(lua_State* L)
{
    GOL_CONTEXT("set_texture_dim");
    lua_check_count(context, 1);
    const INT32 dimension = int_at(context, 1);
    // Nothing is sent when the current unit already has this dimension, or while textures are not
    // allowed.
    if (dimension == GOL::texture_unit_cur->enabled || !GOL::texture_allow)
        return 0;
    GOL::texture_target_enable(dimension);
    return 0;
}

// Reads the record of the current unit; arguments are not counted, so extra ones are ignored.
int get_texture_dim(lua_State* L)
{
    lua_pushinteger(L, GOL::texture_unit_cur->enabled);
    return 1;
}

// Argument problems are printed and the script goes on.
int bind_texture(lua_State* L)
{
    GOL_CONTEXT("bind_texture");
    if (lua_gettop(L) != 1) {
        print_error_once(context, "%s() require one argument, none here", context.name);
        return 0;
    }
    // Cut toward zero, so 3.9 means slot 3 and -3.9 slot -3.
    const lua_Number slot = std::trunc(lua_tonumber(L, 1));
    // lua_tonumber gives 0 for what it can't convert, so the type matters only for a 0. The string
    // "7" binds slot 7, "abc" is refused, and so is the string "0", which int_at would take.
    if (slot == 0 && lua_type(L, 1) != LUA_TNUMBER) {
        print_error_once(context, "no number at position 1 but a %s", lua_typename(L, lua_type(L, 1)));
        return 0;
    }
    // A slot is never taken from the low bits of a bigger number.
    if (!(slot >= INT32_MIN && slot <= INT32_MAX)) {
        // A NaN also ends here: it fails both comparisons, and the test is negated. Converting
        // such values to INT32 first would be undefined.
        print_error_once(context, "at position 1 the number %.14g does not fit in 32 bits", slot);
        return 0;
    }
    bind_bank_slot(static_cast<INT32>(slot));
    return 0;
}

// Makes a binding that ignores its arguments. The parameter belongs to the texture bound to the 2D
// target of the active unit, so it stays with that texture after another one is bound.
#define GOL_TEX_PARAM(name, parameter, value)                                    \
    int name(lua_State*)                                                         \
    {                                                                            \
        qgl::glTexParameteri(GL_TEXTURE_2D, parameter, static_cast<GLint>(value)); \
        return 0;                                                                \
    }
// Six filters for minification but two for magnification, as GL has mipmap filters only for the
// former. Those four need a complete set of mip levels in the texture.
GOL_TEX_PARAM(set_minification_nearest, GL_TEXTURE_MIN_FILTER, GL_NEAREST)
GOL_TEX_PARAM(set_minification_linear, GL_TEXTURE_MIN_FILTER, GL_LINEAR)
GOL_TEX_PARAM(set_minification_nearest_mipmap_nearest, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST)
GOL_TEX_PARAM(set_minification_linear_mipmap_nearest, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST)
GOL_TEX_PARAM(set_minification_nearest_mipmap_linear, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR)
GOL_TEX_PARAM(set_minification_linear_mipmap_linear, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)
GOL_TEX_PARAM(set_magnification_nearest, GL_TEXTURE_MAG_FILTER, GL_NEAREST)
GOL_TEX_PARAM(set_magnification_linear, GL_TEXTURE_MAG_FILTER, GL_LINEAR)
#undef GOL_TEX_PARAM

// S first, then T.
void wrap_2d(GLenum s, GLenum t)
{
    qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(s));
    qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(t));
}

// Short names for the rows below, where the first mode is for S and the second for T.
constexpr GLenum EDGE = GL_CLAMP_TO_EDGE;
constexpr GLenum BORDER = GL_CLAMP_TO_BORDER;
constexpr GLenum REPEAT = GL_REPEAT;
constexpr GLenum MIRROR = GL_MIRRORED_REPEAT;
// Mirrors once and then clamps to the edge, whereas MIRROR goes on mirroring at each repeat.
constexpr GLenum MIRROR_EDGE = GL_MIRROR_CLAMP_TO_EDGE;

// The pasted name becomes part of the function's name, which texture_bindings must list as well
// for scripts to reach it.
#define GOL_WRAP(name, s, t)   \
    int set_wrap_2d_##name(lua_State*) \
    {                          \
        wrap_2d(s, t);         \
        return 0;              \
    }
// Beware two close names: mirroredge is the single mode MIRROR_EDGE on both axes, while
// mirror_edge is MIRROR on S and EDGE on T.
GOL_WRAP(edge, EDGE, EDGE)
GOL_WRAP(border, BORDER, BORDER)
GOL_WRAP(repeat, REPEAT, REPEAT)
GOL_WRAP(mirror, MIRROR, MIRROR)
GOL_WRAP(mirroredge, MIRROR_EDGE, MIRROR_EDGE)
GOL_WRAP(edge_border, EDGE, BORDER)
GOL_WRAP(edge_repeat, EDGE, REPEAT)
GOL_WRAP(edge_mirror, EDGE, MIRROR)
GOL_WRAP(border_edge, BORDER, EDGE)
GOL_WRAP(border_repeat, BORDER, REPEAT)
GOL_WRAP(border_mirror, BORDER, MIRROR)
GOL_WRAP(repeat_edge, REPEAT, EDGE)
GOL_WRAP(repeat_border, REPEAT, BORDER)
GOL_WRAP(repeat_mirror, REPEAT, MIRROR)
GOL_WRAP(mirror_edge, MIRROR, EDGE)
GOL_WRAP(mirror_border, MIRROR, BORDER)
GOL_WRAP(mirror_repeat, MIRROR, REPEAT)
#undef GOL_WRAP

// --- quad corners

// 0, 4 or 8 plain numbers: the unit square, a rectangle (u_min, v_min,
// u_max, v_max), or the (u, v) pairs of the corners (-x, -y), (-x, +y),
// (+x, -y), (+x, +y).
int set_quad_uv(lua_State* L)
{
    GOL_CONTEXT("set_quad_uv");
    static const int counts[] = {0, 4, 8};
    const int n = lua_check_count_choice(context, counts, 3);
    // The first four values are the unit square as a rectangle, so a call without arguments takes
    // the rectangle branch below with (0, 0, 1, 1).
    FLOAT32 a[8] = {0, 0, 1, 1, 0, 0, 0, 0};
    // With 4 arguments the rectangle is overwritten, with 8 the whole array. A value that is no
    // number counts as 0.
    for (int k = 0; k < n; k++)
        a[k] = number_at(L, k + 1);
    // The mapping places the corners.
    const bool placed = n == 8 ? g_render.map_quad_from_pairs != nullptr && g_render.map_quad_from_pairs(a)
                               : g_render.map_quad_from_rect != nullptr &&
                                     g_render.map_quad_from_rect(a[0], a[1], a[2], a[3]);
    // Either the mapping function is unset or it returned false. The script goes on after the
    // message.
    if (!placed)
        print_error_once(context, "try to draw set_quad() but no current mapping, instruction skipped.");
    return 0;
}

// --- colours

// Through the modifier, then to GL when it differs from the record.
void color_modified(FLOAT32 r, FLOAT32 g, FLOAT32 b, FLOAT32 a)
{
    // A local array, because the modifier changes the four components in place, alpha included.
    FLOAT32 c[4] = {r, g, b, a};
    // Without a modifier the colour goes on unchanged.
    if (g_render.color_modify != nullptr)
        g_render.color_modify(c);
    GOL::set_color(c[0], c[1], c[2], c[3]);
}

// One argument is a table or a grey level, three are an opaque colour and four add the alpha; all
// of them pass through the modifier.
int color(lua_State* L)
{
    GOL_CONTEXT("color");
    static const int counts[] = {1, 3, 4};
    const int n = lua_check_count_choice(context, counts, 3);
    if (n == 1) {
        if (lua_type(L, 1) == LUA_TTABLE) {
            FLOAT32 c[4];
            lua_table_to_rgba(context, c, 1);
            color_modified(c[0], c[1], c[2], c[3]);
        } else {
            // color(0.5) gives (0.5, 0.5, 0.5, 1) before the modifier.
            const FLOAT32 grey = loose_at(L, 1);
            color_modified(grey, grey, grey, 1);
        }
        return 0;
    }
    color_modified(number_at(L, 1), number_at(L, 2), number_at(L, 3), n == 4 ? number_at(L, 4) : 1.0f);
    return 0;
}

int color_grey(lua_State* L)
{
    GOL_CONTEXT("color_grey");
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(context, counts, 2);
    const FLOAT32 grey = loose_at(L, 1);
    color_modified(grey, grey, grey, n == 2 ? loose_at(L, 2) : 1.0f);
    return 0;
}

// A named colour with the alpha of its optional argument.
int color_named(lua_State* L, C_PCHAR name, FLOAT32 r, FLOAT32 g, FLOAT32 b)
{
    // The name arrives complete from GOL_NAMED, so each colour reports errors as its own function.
    const lua_context context{L, name};
    static const int counts[] = {0, 1};
    const int n = lua_check_count_choice(context, counts, 2);
    color_modified(r, g, b, n == 1 ? loose_at(L, 1) : 1.0f);
    return 0;
}

// #name turns the colour into text that joins the prefix: white gives
// "qvklua::n_gol::color_white".
#define GOL_NAMED(name, r, g, b)                                                \
    int color_##name(lua_State* L)                                              \
    {                                                                           \
        return color_named(L, "qvklua::n_gol::color_" #name, r, g, b);          \
    }
GOL_NAMED(white, 1, 1, 1)
GOL_NAMED(black, 0, 0, 0)
GOL_NAMED(red, 1, 0, 0)
GOL_NAMED(green, 0, 1, 0)
GOL_NAMED(blue, 0, 0, 1)
GOL_NAMED(yellow, 1, 1, 0)
GOL_NAMED(cyan, 0, 1, 1)
GOL_NAMED(magenta, 1, 0, 1)
GOL_NAMED(orange, 1, 0.647059f, 0)
#undef GOL_NAMED

int color_direct(lua_State* L)
{
    // Goes to GOL without color_modified, so the global modifier has no effect on this colour;
    // color3 and color4 do the same.
    GOL_CONTEXT("color_direct");
    static const int counts[] = {3, 4};
    const int n = lua_check_count_choice(context, counts, 2);
    if (n == 4)
        GOL::set_color(number_at(L, 1), number_at(L, 2), number_at(L, 3), number_at(L, 4));
    else
        GOL::set_color_opaque(number_at(L, 1), number_at(L, 2), number_at(L, 3));
    return 0;
}

// Like color_direct with three values but without the count check: missing ones read as 0, so
// color3(1) is red, and extra ones are ignored.
int color3(lua_State* L)
{
    GOL::set_color_opaque(number_at(L, 1), number_at(L, 2), number_at(L, 3));
    return 0;
}

// A forgotten alpha reads as 0 here, not 1: color4(1, 1, 1) is a fully transparent white.
int color4(lua_State* L)
{
    GOL::set_color(number_at(L, 1), number_at(L, 2), number_at(L, 3), number_at(L, 4));
    return 0;
}

}  // namespace

// The functions above are local to this file and leave it only through these lists. The extern
// declaration in lua_gol_state.h gives the const array its external linkage, so that include must
// stay.
const lua_binding tex_unit_bindings[] = {
    {"set_tex_unit_2d_bind", set_tex_unit_2d_bind, nullptr},
    {"set_tex_unit_0d", set_tex_unit_0d, nullptr},
    {"set_tex_unit_cur", set_tex_unit_cur, nullptr},
    {"get_tex_unit_2d_bind", get_tex_unit_2d_bind, nullptr},
    {"dump_tex_unit", dump_tex_unit, nullptr},
};
// Counted here, where the array's size is known; users of the header see an array without a size.
const INT32 tex_unit_binding_nb = static_cast<INT32>(std::size(tex_unit_bindings));
// A row added or removed has to be matched here, or the build stops.
static_assert(std::size(tex_unit_bindings) == 5);

const lua_binding color_bindings[] = {
    {"color3", color3, nullptr},
    {"color4", color4, nullptr},
    {"color_direct", color_direct, nullptr},
    {"color", color, nullptr},
    {"color_white", color_white, nullptr},
    {"color_black", color_black, nullptr},
    {"color_red", color_red, nullptr},
    {"color_green", color_green, nullptr},
    {"color_blue", color_blue, nullptr},
    {"color_yellow", color_yellow, nullptr},
    {"color_cyan", color_cyan, nullptr},
    {"color_magenta", color_magenta, nullptr},
    {"color_orange", color_orange, nullptr},
    {"color_grey", color_grey, nullptr},
};
const INT32 color_binding_nb = static_cast<INT32>(std::size(color_bindings));
// Four general functions, nine named colours and the grey.
static_assert(std::size(color_bindings) == 14);

const lua_binding texture_bindings[] = {
    {"set_texture_dim", set_texture_dim, nullptr},
    {"get_texture_dim", get_texture_dim, nullptr},
    {"bind_texture", bind_texture, nullptr},
    {"set_minification_nearest", set_minification_nearest, nullptr},
    {"set_minification_linear", set_minification_linear, nullptr},
    {"set_minification_nearest_mipmap_nearest", set_minification_nearest_mipmap_nearest, nullptr},
    {"set_minification_linear_mipmap_nearest", set_minification_linear_mipmap_nearest, nullptr},
    {"set_minification_nearest_mipmap_linear", set_minification_nearest_mipmap_linear, nullptr},
    {"set_minification_linear_mipmap_linear", set_minification_linear_mipmap_linear, nullptr},
    {"set_magnification_nearest", set_magnification_nearest, nullptr},
    {"set_magnification_linear", set_magnification_linear, nullptr},
    {"set_wrap_2d_edge", set_wrap_2d_edge, nullptr},
    {"set_wrap_2d_border", set_wrap_2d_border, nullptr},
    {"set_wrap_2d_repeat", set_wrap_2d_repeat, nullptr},
    {"set_wrap_2d_mirror", set_wrap_2d_mirror, nullptr},
    {"set_wrap_2d_mirroredge", set_wrap_2d_mirroredge, nullptr},
    {"set_wrap_2d_edge_border", set_wrap_2d_edge_border, nullptr},
    {"set_wrap_2d_edge_repeat", set_wrap_2d_edge_repeat, nullptr},
    {"set_wrap_2d_edge_mirror", set_wrap_2d_edge_mirror, nullptr},
    {"set_wrap_2d_border_edge", set_wrap_2d_border_edge, nullptr},
    {"set_wrap_2d_border_repeat", set_wrap_2d_border_repeat, nullptr},
    {"set_wrap_2d_border_mirror", set_wrap_2d_border_mirror, nullptr},
    {"set_wrap_2d_repeat_edge", set_wrap_2d_repeat_edge, nullptr},
    {"set_wrap_2d_repeat_border", set_wrap_2d_repeat_border, nullptr},
    {"set_wrap_2d_repeat_mirror", set_wrap_2d_repeat_mirror, nullptr},
    {"set_wrap_2d_mirror_edge", set_wrap_2d_mirror_edge, nullptr},
    {"set_wrap_2d_mirror_border", set_wrap_2d_mirror_border, nullptr},
    {"set_wrap_2d_mirror_repeat", set_wrap_2d_mirror_repeat, nullptr},
};
const INT32 texture_binding_nb = static_cast<INT32>(std::size(texture_bindings));
// Three for dimension and binding, eight filters, and seventeen wraps: five with one mode on both
// axes and the twelve ordered pairs of four different modes.
static_assert(std::size(texture_bindings) == 3 + 8 + 17);

const lua_binding quad_uv_bindings[] = {
    {"set_quad_uv", set_quad_uv, nullptr},
};
const INT32 quad_uv_binding_nb = static_cast<INT32>(std::size(quad_uv_bindings));

}  // namespace qvklua::n_gol
