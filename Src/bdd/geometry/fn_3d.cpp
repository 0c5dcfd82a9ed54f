// The 3D mixing function (fn_3d.h): its factory, its 37-row table, the
// update of its derived state and the evaluation of the field. Updates on
// the view thread; the evaluation reads only.
#include "bdd/geometry/fn_3d.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "bdd/bdd_rows.h"
#include "draw/sin_table.h"
#include "math/noise.h"
#include "object/factory.h"

namespace {

// The norms of the field kind 5.
FLOAT32 norm_1d(FLOAT32 x, FLOAT32, FLOAT32)
{
    // The unused arguments keep the signature shared by all norms, so update can store any of them
    // in one pointer.
    return std::fabs(x);
}
FLOAT32 norm_sphere_2d(FLOAT32 x, FLOAT32 y, FLOAT32)
{
    return std::sqrt(x * x + y * y);
}
FLOAT32 norm_cube_2d(FLOAT32 x, FLOAT32 y, FLOAT32)
{
    // For the point (3, 4) this gives 4, where the sphere norm gives 5 and the diamond norm 7.
    return std::max(std::fabs(x), std::fabs(y));
}
FLOAT32 norm_diamond_2d(FLOAT32 x, FLOAT32 y, FLOAT32)
{
    return std::fabs(x) + std::fabs(y);
}
FLOAT32 norm_sphere_3d(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    return std::sqrt(x * x + y * y + z * z);
}
FLOAT32 norm_cube_3d(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    return std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
}
FLOAT32 norm_diamond_3d(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    return std::fabs(x) + std::fabs(y) + std::fabs(z);
}

// The fractional part: c minus its integer part, plus 1 when negative.
FLOAT32 frac(FLOAT32 c)
{
    // trunc rounds towards zero, so a negative input leaves a negative rest that must be lifted:
    // -0.25 gives 0.75, while 2.75 gives 0.75 directly.
    const FLOAT32 f = c - std::trunc(c);
    return f < 0 ? f + 1 : f;
}

// Wrap, fold and square one coordinate as its settings ask.
FLOAT32 shape_coordinate(FLOAT32 c, const c_fn_3d::coordinate& s, FLOAT32 wrap)
{
    // The wrap has period 1 in c, and mod scales its height; 0 turns it off. With mod 2 and wrap
    // 1, c 1.75 gives 2 * 0.75 - 1 = 0.5. Folding and squaring come after, so they act on the
    // wrapped value.
    if (s.mod != 0)
        c = s.mod * frac(c) - wrap;
    if (s.abs)
        c = std::fabs(c);
    if (s.squared)
        c = c * c;
    return c;
}

using namespace bdd_rows;

const char* const type_labels[] = {"Fractal sum", "Turbulence", "Ramp",     "Grid", "Checker",
                                   "Ramp",        "Norm",       "Unused ?", "Huh",  nullptr};
const char* const dim_labels[] = {"0D", "1D", "2D", "3D", nullptr};
const char* const axe_labels[] = {"X", "Y", "Z", nullptr};
const char* const method_labels[] = {"norm_sphere", "norm_cube", "norm_diamond", nullptr};
const char* const curve_labels[] = {"raw", "inverse", "cos", "sin", "modulo", "modulo_inverse", nullptr};

// The six rows of one coordinate block, named with its prefix.
#define FN3D_COORD_ROWS(ROW, c, P) \
    ROW(nullptr, Group, P "...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&c.offset, Fp32, P "_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&c.freq, Fp32, P "_freq", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&c.abs, Bool, P "_abs", 1, 0, 0, 1, nullptr, 0) \
    ROW(&c.squared, Bool, P "_squared", 1, 0, 0, 1, nullptr, 0) \
    ROW(&c.mod, Fp32, P "_mod", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&c.mod_offset, Fp32, P "_mod_offset", 0.5f, 0, -F_MAX, F_MAX, nullptr, 0)

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define FN3D_ROWS(ROW) \
    ROW(&type, Symbolic, "type", 1, 0, 0, 8, type_labels, 0) \
    ROW(&dim, Symbolic, "dim", 1, 2, 1, 3, dim_labels, 0) \
    ROW(&axe, Symbolic, "axe", 0, 2, 0, 2, axe_labels, 0) \
    ROW(&freq_factor, Fp32, "freq_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&harm, Int32, "harm", 2, 1, 1, 16, nullptr, 0) \
    ROW(&method, Symbolic, "method", 1, 0, 0, 2, method_labels, 0) \
    FN3D_COORD_ROWS(ROW, u, "u") \
    FN3D_COORD_ROWS(ROW, v, "v") \
    FN3D_COORD_ROWS(ROW, axis, "axe") \
    ROW(nullptr, Group, "out_gain_bias...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&do_clamp_gain_bias, Bool, "do_clamp_gain_bias", 1, 0, 0, 1, nullptr, 0) \
    ROW(&gain, Fp32, "gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&bias, Fp32, "bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(nullptr, Group, "output...", 5, 0, 0, 0, nullptr, KEPT) \
    ROW(&output_curve, Symbolic, "output_curve", 1, 0, 0, 5, curve_labels, 0) \
    ROW(&output_freq, Fp32, "output_freq", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&output_phase, Fp32, "output_phase", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&output_min, Fp32, "output_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&output_max, Fp32, "output_max", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// The row list is expanded here as definitions and again in param_bind as storage addresses. One
// list keeps both in the same order, which the binding by position relies on.
const c_param_def params[] = {FN3D_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_fn_3d::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_fn_3d::get_factory()
{
    static c_factory<c_fn_3d> factory("fn_3d", c_obj_ui::get_factory(), "Mix function 3D", "fn3d", nullptr);
    return &factory;
}

c_fn_3d::c_fn_3d(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(params, PARAM_NB);
    // Gives the pointer a usable function before the first update.
    norm = &norm_sphere_3d;
}

c_fn_3d::~c_fn_3d() = default;

void c_fn_3d::param_bind()
{
    // The rows name members, so this expansion only compiles inside a member function. Group rows
    // contribute a null address.
    void* const values[] = {FN3D_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_fn_3d::update()
{
    const coordinate* c[3] = {&u, &v, &axis};
    for (int k = 0; k < 3; ++k) {
        // Index k follows u, v, axis in all three derived arrays, and compute_at reads them in
        // that order. It works from this derived state, so a changed frequency, offset or
        // dimension shows only after an update.
        freq_eff[k] = freq_factor * c[k]->freq;
        offset_eff[k] = c[k]->offset;
        wrap_eff[k] = c[k]->mod * c[k]->mod_offset;
    }
    // Clamped because the result indexes the caller's point. The other two axes follow cyclically:
    // axe 1 gives 1, 2, 0 and axe 2 gives 2, 0, 1.
    axes[0] = std::clamp(axe, 0, 2);
    axes[1] = axes[0] == 0 ? 1 : axes[0] == 1 ? 2 : 0;
    axes[2] = axes[0] == 0 ? 2 : axes[0] == 1 ? 0 : 1;
    dim_eff = dim;
    method_eff = method;
    static const norm_fn norms_2d[] = {&norm_sphere_2d, &norm_cube_2d, &norm_diamond_2d};
    static const norm_fn norms_3d[] = {&norm_sphere_3d, &norm_cube_3d, &norm_diamond_3d};
    // If no branch matches, the previous norm is kept, so the pointer stays callable.
    if (dim == 1)
        norm = &norm_1d;
    else if (dim == 2 && method >= 0 && method <= 2)
        norm = norms_2d[method];
    else if (dim == 3 && method >= 0 && method <= 2)
        norm = norms_3d[method];
    const FLOAT32 n = static_cast<FLOAT32>(std::max(harm, 1));
    // Scales the sum over n octaves back to a range that does not grow with n. For type 4 with 2
    // octaves the weight is 0.25, so a sum of cosine products between -2 and 2 becomes -0.5 to 0.5
    // around the 0.5 added later.
    octave_weight = type == 2 || type == 3 ? 1 / n : type == 4 ? 0.5f / n : type == 5 ? 2 / n : 1.f;
    // Both factors are 0 at 0.5, which makes the curves the identity. The row limits keep gain
    // below 1 and bias above 0, away from a division by zero.
    gain_k = 1 / (1 - gain) - 2;
    bias_k = 1 / bias - 2;
    out_base = output_min;
    out_span = output_max - output_min;
}

FLOAT32 c_fn_3d::compute_at(const FLOAT32* p) const
{
    FLOAT32 x = offset_eff[0], y = offset_eff[1], z = offset_eff[2];
    if (dim_eff == 1) {
        x += p[axes[0]] * freq_eff[0];
    } else if (dim_eff == 2) {
        // In 2D the selected axis is the one left out: axe 2 samples the plane of components 0 and
        // 1. Coordinates not filled here keep just their offset.
        x += p[axes[1]] * freq_eff[0];
        y += p[axes[2]] * freq_eff[1];
    } else if (dim_eff == 3) {
        x += p[axes[0]] * freq_eff[0];
        y += p[axes[1]] * freq_eff[1];
        z += p[axes[2]] * freq_eff[2];
    }
    x = shape_coordinate(x, u, wrap_eff[0]);
    y = shape_coordinate(y, v, wrap_eff[1]);
    z = shape_coordinate(z, axis, wrap_eff[2]);

    const INT32 n = std::max(harm, 1);
    const INT32 d = dim_eff;
    // One octave's term, then the used coordinates doubled.
    auto octaves = [&](auto term) {
        FLOAT32 sum = 0;
        for (INT32 k = 0; k < n; ++k) {
            sum += term();
            x *= 2;
            if (d >= 2)
                y *= 2;
            if (d >= 3)
                z *= 2;
        }
        return sum;
    };
    FLOAT32 value = 0;
    switch (type) {
    case 0:
    case 1: {
        const FLOAT32 point[3] = {x, y, z};
        // The noise functions receive the octave count themselves, so neither the lambda nor
        // octave_weight applies.
        value = type == 0 ? get_fractalsum(point, n) : get_turbulence(point, n);
        break;
    }
    case 2:
        value = octave_weight * octaves([&] { return d == 1 ? x : d == 2 ? x * y : x * y * z; });
        break;
    case 3:
        value = octave_weight * octaves([&] { return d == 1 ? x : d == 2 ? std::min(x, y) : std::min({x, y, z}); });
        break;
    case 4:
        value = 0.5f + octave_weight * octaves([&] {
                    const FLOAT32 cx = cos_turn(x);
                    return d == 1 ? cx : d == 2 ? cx * cos_turn(y) : cx * cos_turn(y) * cos_turn(z);
                });
        break;
    case 5:
        value = octave_weight * octaves([&] { return norm ? norm(x, y, z) : 0.f; });
        break;
    case 7:
        value = x * x + y * y;
        break;
    default:
        value = 0;
        break;
    }
    if (do_clamp_gain_bias) {
        // The curves below expect 0 to 1, so the clamp has to come first.
        value = value < 0 ? 0 : std::min(value, 1.f);
        const FLOAT32 t = 1 - 2 * value;
        // The two halves mirror each other around 0.5. With gain 0.7, gain_k is 4/3: value 0.25
        // gives 0.25 / (4/3 * 0.5 + 1) = 0.15, and 0.75 gives 0.85.
        value = t > 0 ? value / (gain_k * t + 1) : (gain_k * t - value) / (gain_k * t - 1);
        // Keeps 0 and 1 in place and sends 0.5 to bias itself: with bias 0.7, 0.5 becomes 0.7.
        value = value / (bias_k * (1 - value) + 1);
    }
    // Only curves 2 to 5 use s, so frequency and phase have no effect on the raw and inverse
    // curves.
    const FLOAT32 s = value * output_freq + output_phase;
    switch (output_curve) {
    case 1:
        value = 1 - value;
        break;
    case 2:
        value = 0.5f - 0.5f * cos_turn(s);
        break;
    case 3:
        value = 0.5f + 0.5f * cos_turn(s);
        break;
    case 4:
        value = frac(s);
        break;
    case 5:
        value = 1 - frac(s);
        break;
    default:
        break;
    }
    // Linear and without a clamp: base 2 and span 3 turn 0.5 into 3.5. A maximum below the minimum
    // gives a negative span and flips the field.
    return out_base + out_span * value;
}
