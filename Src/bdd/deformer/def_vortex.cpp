// The vort and vortex deformers (def_vortex.h): factories, parameter
// tables, update and apply.
#include "bdd/deformer/def_vortex.h"

#include <cmath>
#include <iterator>

#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define VORT_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&freq, Fp32, "freq", 2, 1, 0, F_MAX, nullptr, 0)

// The order of the rows fixes both the parameter indices and the order of the bound values, since
// the table and param_attach expand the same list.
#define VORTEX_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&power, Fp32, "power", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&power_a, Fp32, "power_a", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&freq, Fp32, "freq", 2, 1, 0, F_MAX, nullptr, 0) \
    ROW(&angle, Fp32, "angle", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def vort_params[] = {VORT_ROWS(BDD_ROW_DEF)};
static_assert(std::size(vort_params) == c_def_vort::PARAM_NB, "one row per parameter");
const c_param_def vortex_params[] = {VORTEX_ROWS(BDD_ROW_DEF)};
static_assert(std::size(vortex_params) == c_def_vortex::PARAM_NB, "one row per parameter");

// v to the power e with the sign of v: v^e above 0, -((-v)^e) otherwise.
FLOAT32 signed_power(FLOAT32 v, FLOAT32 e)
{
    // The base handed to pow is never negative, so a fractional e gives a number: v = -4 with e =
    // 0.5 gives -2. Zero takes the second branch, so e = 0 turns it into -1.
    return v > 0 ? std::pow(v, e) : -std::pow(-v, e);
}

}  // namespace

// ---------------------------------------------------------------- vort

c_factory_base* c_def_vort::get_factory()
{
    static c_factory<c_def_vort> factory("def_vort", c_deformer::get_factory(), "Deformer Vort", "def", nullptr);
    return &factory;
}

c_def_vort::c_def_vort(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Vort");
    param_init_with(vort_params, PARAM_NB);
}

void c_def_vort::param_attach()
{
    void* const values[] = {VORT_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_vort::update()
{
    // Nothing is derived from the parameters beforehand; apply reads axe and freq directly.
    ready = true;
}

void c_def_vort::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    INT32 b = 0, a = 0;
    // b receives the first and a the second axis of the cyclic pair, so axe 1 (Y) turns the plane
    // with b = 2 (Z) and a = 0 (X).
    if (!def_cyclic_pair(axe, b, a)) {
        def_copy_points(src, dst, count);
        return;
    }
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* o = dst + 3 * i;
        // All three coordinates are read before the first write, so that src and dst may be the
        // same array.
        const FLOAT32 u = p[b], w = p[a], h = p[axe];
        // The sign is taken out so that the root never sees a negative number. With freq 1, u =
        // 0.0625 gives a quarter turn and u = -0.0625 a quarter turn the other way.
        const FLOAT32 t = u > 0 ? std::sqrt(u) * freq : -(std::sqrt(-u) * freq);
        const INT32 k = turn_index(t);
        const FLOAT32 s = sin_index(k), c = cos_index(k);
        // A plain rotation by that angle: at a quarter turn s is 1 and c is 0, so (u, w) becomes
        // (-w, u).
        o[b] = u * c - w * s;
        o[a] = w * c + u * s;
        o[axe] = h;
    }
}

// ---------------------------------------------------------------- vortex

c_factory_base* c_def_vortex::get_factory()
{
    static c_factory<c_def_vortex> factory("def_vortex", c_deformer::get_factory(), "Deformer Vortex", "def", nullptr);
    return &factory;
}

c_def_vortex::c_def_vortex(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Vortex");
    param_init_with(vortex_params, PARAM_NB);
}

void c_def_vortex::param_attach()
{
    void* const values[] = {VORTEX_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_vortex::update()
{
    ready = true;
}

void c_def_vortex::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    INT32 b = 0, a = 0;
    if (!def_cyclic_pair(axe, b, a)) {
        def_copy_points(src, dst, count);
        return;
    }
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* o = dst + 3 * i;
        const FLOAT32 v = p[axe], pa = p[a], pb = p[b];
        // The angle depends on the axis coordinate alone, so points at the same height get the
        // same offset and a slice across the axis moves as a whole.
        const INT32 k = turn_index(v * freq);
        const FLOAT32 s = sin_index(k), c = cos_index(k);
        // A negative v with a fractional power_a takes the signed power, so
        // that no non-number reaches the plane.
        FLOAT32 r = std::pow(v, power_a);
        // Whole powers keep the sign that pow gives them: v = -2 with power_a 2 has the radius 4.
        // Only a case like v = -4 with power_a 0.5, where pow yields no number, is replaced, here
        // by -2.
        if (std::isnan(r) && v < 0)
            r = signed_power(v, power_a);
        // This remap uses the signed power in every case, so v = -2 with power 2 becomes -4 and
        // the two sides of the origin stay apart.
        o[axe] = signed_power(v, power);
        // The offset has the length r times the square root of 2. At angle 0 it is (r, r) on (a,
        // b), and a quarter turn later (r, -r).
        o[a] = pa + r * (s + c);
        o[b] = pb + r * (c - s);
    }
}
