// The subtable `qvk.math`: octave sums of the three noise kinds, gain and
// bias (plain and clamped), Catmull-Rom and cubic Bezier segments over two
// process-wide control-point stores, and the Hilbert curve conversions.
// View thread (the script thread); the stores are kept between calls.
#include "lua/lua_math.h"

#include <lua.hpp>

#include <algorithm>

#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "math/curve_3d.h"
#include "math/math_utils.h"
#include "math/noise.h"

namespace qvklua::n_math {

FLOAT32 bias(FLOAT32 x, FLOAT32 b)
{
    return x / ((1 - x) / b - 2 * (1 - x) + 1);
}

FLOAT32 gain(FLOAT32 x, FLOAT32 g)
{
    const FLOAT32 s = 1 - 2 * x;
    const FLOAT32 h = s / (1 - g) - 2 * s;
    if (s > 0)
        return x / (h + 1);
    return (h - x) / (h - 1);
}

}  // namespace qvklua::n_math

namespace {

using namespace qvklua::n_math;

#define CONTEXT(name) const lua_context c{L, "qvklua::n_math::" name}

// A plain number: the conversion of lua_tonumber (0 for anything else).
FLOAT32 plain(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_tonumber(L, position));
}
// A flexible number: nil 0, a boolean 1 or 0, else the number.
FLOAT32 flexible(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_read_real(L, position));
}

// ------------------------------------------------------------ noise

using noise_sum = FLOAT32 (*)(const FLOAT32*, INT32);

int noise_call(lua_State* L, C_PCHAR name, noise_sum fn)
{
    const lua_context c{L, name};
    const int n = lua_check_count_range(c, 3, 5);
    const FLOAT32 scale = n >= 4 ? flexible(L, 4) : 1.f;
    const INT32 octaves = n >= 5 ? lua_check_int(c, 5) : 1;
    const FLOAT32 p[3] = {plain(L, 1) * scale, plain(L, 2) * scale, plain(L, 3) * scale};
    lua_pushnumber(L, fn(p, octaves));
    return 1;
}

int get_turbulence_(lua_State* L)
{
    return noise_call(L, "qvklua::n_math::get_turbulence", get_turbulence);
}
int get_fractalsum_(lua_State* L)
{
    return noise_call(L, "qvklua::n_math::get_fractalsum", get_fractalsum);
}
int get_turbulence_improved_(lua_State* L)
{
    return noise_call(L, "qvklua::n_math::get_turbulence_improved", get_turbulence_improved);
}
int get_fractalsum_improved_(lua_State* L)
{
    return noise_call(L, "qvklua::n_math::get_fractalsum_improved", get_fractalsum_improved);
}
int get_turbulence_wavelet_(lua_State* L)
{
    return noise_call(L, "qvklua::n_math::get_turbulence_wavelet", get_turbulence_wavelet);
}
int get_fractalsum_wavelet_(lua_State* L)
{
    return noise_call(L, "qvklua::n_math::get_fractalsum_wavelet", get_fractalsum_wavelet);
}

// ------------------------------------------------------------ shaping

constexpr FLOAT32 SHAPE_MIN = 0.00001f;
constexpr FLOAT32 SHAPE_MAX = 0.99999f;

FLOAT32 clamp_shape(FLOAT32 v)
{
    return std::clamp(v, SHAPE_MIN, SHAPE_MAX);
}

// The plain gain: a step at 0.5 when g is exactly 1.
FLOAT32 gain_step(FLOAT32 x, FLOAT32 g)
{
    if (g == 1.f)
        return x < 0.5f ? 0.f : 1.f;
    return gain(x, g);
}

int gain_(lua_State* L)
{
    CONTEXT("gain");
    lua_check_count(c, 2);
    lua_pushnumber(L, gain_step(flexible(L, 1), flexible(L, 2)));
    return 1;
}

int bias_(lua_State* L)
{
    CONTEXT("bias");
    lua_check_count(c, 2);
    lua_pushnumber(L, bias(flexible(L, 1), flexible(L, 2)));
    return 1;
}

int gain_bias(lua_State* L)
{
    CONTEXT("gain_bias");
    lua_check_count(c, 3);
    lua_pushnumber(L, bias(gain_step(flexible(L, 1), flexible(L, 2)), flexible(L, 3)));
    return 1;
}

int gain_clamped(lua_State* L)
{
    CONTEXT("gain_clamped");
    lua_check_count(c, 2);
    lua_pushnumber(L, gain(flexible(L, 1), clamp_shape(flexible(L, 2))));
    return 1;
}

int bias_clamped(lua_State* L)
{
    CONTEXT("bias_clamped");
    lua_check_count(c, 2);
    lua_pushnumber(L, bias(flexible(L, 1), clamp_shape(flexible(L, 2))));
    return 1;
}

int gain_bias_clamped(lua_State* L)
{
    CONTEXT("gain_bias_clamped");
    lua_check_count(c, 3);
    const FLOAT32 g = gain(flexible(L, 1), clamp_shape(flexible(L, 2)));
    lua_pushnumber(L, bias(g, clamp_shape(flexible(L, 3))));
    return 1;
}

// ------------------------------------------------------------ segments

// The control points of each family, x0 y0 [z0] x1 ... as the last call
// that passed them wrote them; the 2D and 3D functions of a family share
// its store. View thread; never reset.
struct segment_stores {
    FLOAT32 catmull[12] = {};  // written by the do_catmull_rom_ functions
    FLOAT32 bezier[12] = {};   // written by the do_bezier_ functions
};
segment_stores g_segments;

// Checks the count (1 .. 9 or 13), reads t and, with a full set, writes the
// control values over the store.
FLOAT32 segment_args(const lua_context& c, FLOAT32* store, int dims)
{
    const int full = 1 + 4 * dims;
    const int n = lua_check_count_range(c, 1, full);
    const FLOAT32 t = flexible(c.L, 1);
    if (n == full)
        for (int k = 0; k < 4 * dims; ++k)
            store[k] = plain(c.L, 2 + k);
    return t;
}

int push_values(lua_State* L, const FLOAT32* v, int n)
{
    for (int k = 0; k < n; ++k)
        lua_pushnumber(L, v[k]);
    return n;
}

void catmull_derivative(FLOAT32* out, const FLOAT32* p, int dims, FLOAT32 t)
{
    const FLOAT32 t2 = t * t;
    const FLOAT32 w0 = -3 * t2 + 4 * t - 1, w1 = 9 * t2 - 10 * t, w2 = -9 * t2 + 8 * t + 1, w3 = 3 * t2 - 2 * t;
    for (int k = 0; k < dims; ++k)
        out[k] = 0.5f * (w0 * p[k] + w1 * p[dims + k] + w2 * p[2 * dims + k] + w3 * p[3 * dims + k]);
}

void catmull_point_2d(FLOAT32* out, const FLOAT32* p, FLOAT32 t)
{
    const FLOAT32 t2 = t * t, t3 = t2 * t;
    const FLOAT32 w0 = -t3 + 2 * t2 - t, w1 = 3 * t3 - 5 * t2 + 2, w2 = -3 * t3 + 4 * t2 + t, w3 = t3 - t2;
    for (int k = 0; k < 2; ++k)
        out[k] = 0.5f * (w0 * p[k] + w1 * p[2 + k] + w2 * p[4 + k] + w3 * p[6 + k]);
}

void bezier_point(FLOAT32* out, const FLOAT32* p, int dims, FLOAT32 t)
{
    const FLOAT32 u = 1 - t;
    const FLOAT32 w0 = u * u * u, w1 = 3 * t * u * u, w2 = 3 * t * t * u, w3 = t * t * t;
    for (int k = 0; k < dims; ++k)
        out[k] = w0 * p[k] + w1 * p[dims + k] + w2 * p[2 * dims + k] + w3 * p[3 * dims + k];
}

int do_catmull_rom_xyz(lua_State* L)
{
    CONTEXT("do_catmull_rom_xyz");
    const FLOAT32 t = segment_args(c, g_segments.catmull, 3);
    FLOAT32 out[3];
    const FLOAT32* p = g_segments.catmull;
    catmull_rom_point(out, p, p + 3, p + 6, p + 9, t);
    return push_values(L, out, 3);
}

int do_catmull_rom_derivative_xyz(lua_State* L)
{
    CONTEXT("do_catmull_rom_derivative_xyz");
    const FLOAT32 t = segment_args(c, g_segments.catmull, 3);
    FLOAT32 out[3];
    catmull_derivative(out, g_segments.catmull, 3, t);
    return push_values(L, out, 3);
}

int do_catmull_rom_xy(lua_State* L)
{
    CONTEXT("do_catmull_rom_xy");
    const FLOAT32 t = segment_args(c, g_segments.catmull, 2);
    FLOAT32 out[2];
    catmull_point_2d(out, g_segments.catmull, t);
    return push_values(L, out, 2);
}

int do_catmull_rom_derivative_xy(lua_State* L)
{
    CONTEXT("do_catmull_rom_derivative_xy");
    const FLOAT32 t = segment_args(c, g_segments.catmull, 2);
    FLOAT32 out[2];
    catmull_derivative(out, g_segments.catmull, 2, t);
    return push_values(L, out, 2);
}

int do_bezier_xyz(lua_State* L)
{
    CONTEXT("do_bezier_xyz");
    const FLOAT32 t = segment_args(c, g_segments.bezier, 3);
    FLOAT32 out[3];
    bezier_point(out, g_segments.bezier, 3, t);
    return push_values(L, out, 3);
}

int do_bezier_xy(lua_State* L)
{
    CONTEXT("do_bezier_xy");
    const FLOAT32 t = segment_args(c, g_segments.bezier, 2);
    FLOAT32 out[2];
    bezier_point(out, g_segments.bezier, 2, t);
    return push_values(L, out, 2);
}

// ------------------------------------------------------------ Hilbert

constexpr INT32 HILBERT_N_DEFAULT = 256;

// The side n, a strict integer read in full: a side above the largest one
// whose distances fit 32 bits is refused with the argument error.
INT32 hilbert_side_at(const lua_context& c, int position)
{
    lua_check_int(c, position);
    const lua_Number side = lua_tonumber(c.L, position);
    if (!(side <= HILBERT_SIDE_MAX))
        lua_raise_error(c, "at position %d the side %.0f is above %d, the largest curve whose distances fit.", position,
                        side, HILBERT_SIDE_MAX);
    return side < 2 ? 0 : static_cast<INT32>(side);
}

int convert_hilbert_xy_to_d(lua_State* L)
{
    CONTEXT("convert_hilbert_xy_to_d");
    static const int counts[] = {2, 3};
    const int n = lua_check_count_choice(c, counts, 2);
    const INT32 x = lua_check_int(c, 1);
    const INT32 y = lua_check_int(c, 2);
    const INT32 size = n == 3 ? hilbert_side_at(c, 3) : HILBERT_N_DEFAULT;
    // The coordinates are cells of the square: one outside has no distance.
    for (int k = 0; k < 2 && size >= 2; ++k) {
        const INT32 v = k == 0 ? x : y;
        if (v < 0 || v >= size)
            lua_raise_error(c, "at position %d the cell %d is outside 0 .. %d", k + 1, v, size - 1);
    }
    lua_pushinteger(L, size < 2 ? 0 : hilbert_xy_to_d(size, x, y));
    return 1;
}

int convert_hilbert_d_to_xy(lua_State* L)
{
    CONTEXT("convert_hilbert_d_to_xy");
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(c, counts, 2);
    const INT32 d = lua_check_int(c, 1);
    const INT32 size = n == 2 ? hilbert_side_at(c, 2) : HILBERT_N_DEFAULT;
    INT32 x = 0, y = 0;
    if (size >= 2)
        hilbert_d_to_xy(size, d, &x, &y);
    lua_pushinteger(L, x);
    lua_pushinteger(L, y);
    return 2;
}

#undef CONTEXT

const lua_binding math_list[] = {
    {"get_turbulence", get_turbulence_, nullptr},
    {"get_fractalsum", get_fractalsum_, nullptr},
    {"get_turbulence_improved", get_turbulence_improved_, nullptr},
    {"get_fractalsum_improved", get_fractalsum_improved_, nullptr},
    {"get_turbulence_wavelet", get_turbulence_wavelet_, nullptr},
    {"get_fractalsum_wavelet", get_fractalsum_wavelet_, nullptr},
    {"gain", gain_, nullptr},
    {"bias", bias_, nullptr},
    {"gain_bias", gain_bias, nullptr},
    {"gain_clamped", gain_clamped, nullptr},
    {"bias_clamped", bias_clamped, nullptr},
    {"gain_bias_clamped", gain_bias_clamped, nullptr},
    {"do_catmull_rom_xyz", do_catmull_rom_xyz, nullptr},
    {"do_catmull_rom_derivative_xyz", do_catmull_rom_derivative_xyz, nullptr},
    {"do_catmull_rom_xy", do_catmull_rom_xy, nullptr},
    {"do_catmull_rom_derivative_xy", do_catmull_rom_derivative_xy, nullptr},
    {"do_bezier_xyz", do_bezier_xyz, nullptr},
    {"do_bezier_xy", do_bezier_xy, nullptr},
    {"convert_hilbert_xy_to_d", convert_hilbert_xy_to_d, nullptr},
    {"convert_hilbert_d_to_xy", convert_hilbert_d_to_xy, nullptr},
};
static_assert(sizeof(math_list) / sizeof(math_list[0]) == 20, "the maths table has twenty functions");

}  // namespace

namespace qvklua::n_math {

void register_all(lua_State* L)
{
    lua_register_subtable(L, "math", math_list, (INT32)(sizeof(math_list) / sizeof(math_list[0])));
}

}  // namespace qvklua::n_math

void lua_math_plug()
{
    lua_registrar_set("math", qvklua::n_math::register_all);
}
