// The spin and spiral deformers (def_spin.h): factories, parameter tables,
// update and apply. update on the view thread; apply on any thread over
// disjoint ranges.
#include "bdd/deformer/def_spin.h"

#include <iterator>

#include "base/clock.h"
#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define SPIN_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&Speed, Fp32, "Speed", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Strength, Fp32, "Strength", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe_src, Symbolic, "axe_src", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&axe_dst, Symbolic, "axe_dst", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&gain, Fp32, "gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&bias, Fp32, "bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0)

#define SPIRAL_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(nullptr, Group, "Origin...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&origin_u, Fp32, "origin_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_v, Fp32, "origin_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_axe, Fp32, "origin_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clamp, Bool, "clamp", 1, 0, 0, 1, nullptr, 0) \
    ROW(&limit_min, Fp32, "limit_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_max, Fp32, "limit_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&frequency, Fp32, "frequency", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&phase_offset, Fp32, "phase_offset", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// PARAM_NB has to follow when a row is added or removed, since it also sizes the list that
// param_attach binds.
const c_param_def spin_params[] = {SPIN_ROWS(BDD_ROW_DEF)};
static_assert(std::size(spin_params) == c_def_spin::PARAM_NB, "one row per parameter");
const c_param_def spiral_params[] = {SPIRAL_ROWS(BDD_ROW_DEF)};
static_assert(std::size(spiral_params) == c_def_spiral::PARAM_NB, "one row per parameter");

}  // namespace

// ---------------------------------------------------------------- spin

c_factory_base* c_def_spin::get_factory()
{
    static c_factory<c_def_spin> factory("def_spin", c_deformer::get_factory(), "Deformer Spin", "def", nullptr);
    return &factory;
}

c_def_spin::c_def_spin(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Spin");
    param_init_with(spin_params, PARAM_NB);
    turns_per_unit = 0;
}

void c_def_spin::param_attach()
{
    void* const values[] = {SPIN_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Samples the clock once, so ranges applied by different threads after this update share the same
// wave.
void c_def_spin::update()
{
    gain_k = 1.0f / (1.0f - gain) - 2.0f;
    bias_k = 1.0f / bias - 2.0f;
    // The product is formed in double and narrowed at the end. Speed 0.5 at clock 4 gives 2 turns
    // per unit. As the clock grows the wave tightens around coordinate 0, where its angle stays 0.
    turns_per_unit = static_cast<FLOAT32>(static_cast<double>(Speed) * clock_time);
    ready = true;
}

void c_def_spin::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (axe_src < 0 || axe_src > 2 || axe_dst < 0 || axe_dst > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* q = dst + 3 * i;
        const FLOAT32 t = p[axe_src] * turns_per_unit;
        // The curves work on 0..1, so the sine is brought into that range first and spread back
        // over -Strength..Strength in d.
        const FLOAT32 w = 0.5f * sin_turn(t) + 0.5f;
        const FLOAT32 a = gain_k * (1.0f - 2.0f * w);
        // No test for 0.5 is needed as the constants are then 0 and both formulas return their
        // input.
        const FLOAT32 g = 2.0f * w >= 1.0f ? (a - w) / (a - 1.0f) : w / (a + 1.0f);
        const FLOAT32 b = g / (bias_k * (1.0f - g) + 1.0f);
        // Bias moves the resting level as well as the shape. At angle 0 with bias 0.25, w and g
        // are 0.5 and b is 0.25, so a Strength of 3 gives -1.5 instead of 0. The crests still
        // reach the full Strength.
        const FLOAT32 d = Strength * 2.0f * b - Strength;
        const FLOAT32 x = p[0], y = p[1], z = p[2];
        // Without add_to_source the output is the displacement alone, with zero on the other two
        // axes.
        if (add_to_source) {
            q[0] = x, q[1] = y, q[2] = z;
        } else {
            q[0] = q[1] = q[2] = 0;
        }
        q[axe_dst] += d;
    }
}

// ---------------------------------------------------------------- spiral

c_factory_base* c_def_spiral::get_factory()
{
    static c_factory<c_def_spiral> factory("def_spiral", c_deformer::get_factory(), "Deformer Spiral", "def",
                                           nullptr);
    return &factory;
}

c_def_spiral::c_def_spiral(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Spiral");
    param_init_with(spiral_params, PARAM_NB);
}

void c_def_spiral::param_attach()
{
    void* const values[] = {SPIRAL_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_spiral::update()
{
    // For axis Y the pair is Z then X. This order sets the sense of the turn, so swapping the two
    // would reverse the spiral.
    def_cyclic_pair(axe, u_axis, v_axis);
    ready = true;
}

void c_def_spiral::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (axe < 0 || axe > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    const INT32 u = u_axis, v = v_axis, a = axe;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* q = dst + 3 * i;
        // Points level with origin_axe get a distance of 0 and turn by phase_offset alone.
        FLOAT32 e = p[a] - origin_axe;
        // The clamp bounds the angle and not the position: with limits 0 and 1, a slice at 3 turns
        // like the one at 1 but stays at 3, so the parts beyond the limits turn as rigid pieces.
        if (clamp)
            e = e >= limit_min ? (limit_max < e ? limit_max : e) : limit_min;
        // A phase_offset of 1 is a whole turn and so has no visible effect. At distance 0.25 with
        // frequency 1 it gives 1.25 turns, which is a quarter turn.
        const INT32 k = turn_index(e * frequency + phase_offset);
        const FLOAT32 s = sin_index(k), c = cos_index(k);
        // The three coordinates are read before any is written, so the result stays right when src
        // and dst are the same array.
        const FLOAT32 du = p[u] - origin_u, dv = p[v] - origin_v, pa = p[a];
        q[u] = origin_u + c * du - s * dv;
        q[v] = origin_v + s * du + c * dv;
        q[a] = pa;
    }
}
