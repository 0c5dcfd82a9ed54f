// The repulsor deformer (def_repulsor.h): factory, parameter table, update
// and apply.
#include "bdd/deformer/def_repulsor.h"

#include <cmath>
#include <iterator>

#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// A label's position is the number stored in type or effect, and apply branches on those numbers,
// so the order here must follow its tests.
const char* const repulsor_type_labels[] = {"Planar", "Cylindrical", "Spherical", nullptr};
const char* const repulsor_effect_labels[] = {"Repulsor", "Spiral", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define REPULSOR_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&type, Symbolic, "type", 1, 0, 0, 2, repulsor_type_labels, 0) \
    ROW(&effect, Symbolic, "effect", 1, 0, 0, 1, repulsor_effect_labels, 0) \
    ROW(nullptr, Group, "Where...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Axe, Symbolic, "Axe", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(nullptr, Group, "Source...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&src_ext_u, Fp32, "src_ext_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_ext_v, Fp32, "src_ext_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_ext_axe, Fp32, "src_ext_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_ext_factor, Fp32, "src_ext_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Destination...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&dst_ext_u, Fp32, "dst_ext_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_ext_v, Fp32, "dst_ext_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_ext_axe, Fp32, "dst_ext_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_ext_factor, Fp32, "dst_ext_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_int_u, Fp32, "dst_int_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_int_v, Fp32, "dst_int_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_int_axe, Fp32, "dst_int_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_int_factor, Fp32, "dst_int_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "How...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&gain, Fp32, "gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&bias, Fp32, "bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(nullptr, Group, "Spiral...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&spiral_frequency, Fp32, "spiral_frequency", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&spiral_radius, Fp32, "spiral_radius", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&spiral_interpolate, Fp32, "spiral_interpolate", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def repulsor_params[] = {REPULSOR_ROWS(BDD_ROW_DEF)};
static_assert(std::size(repulsor_params) == c_def_repulsor::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_def_repulsor::get_factory()
{
    static c_factory<c_def_repulsor> factory("def_repulsor", c_deformer::get_factory(), "Deformer Repulsor", "def",
                                             nullptr);
    return &factory;
}

c_def_repulsor::c_def_repulsor(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Repulsor");
    param_init_with(repulsor_params, PARAM_NB);
}

void c_def_repulsor::param_attach()
{
    void* const values[] = {REPULSOR_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// The extents are chained: the outer destination P is relative to the source extent E, and the
// inner Q is relative to P. With src_ext_u 2, dst_ext_u 1.5, dst_int_u 0.5 and the three factors
// at 1, E is 2, P is 3, Q is 1.5 and the span R is 1.5. Changing the source extent therefore
// resizes the destination too.
void c_def_repulsor::update()
{
    def_cyclic_pair(Axe, axis_a, axis_b);
    // With an axis outside 0..2 the extents of the last valid update stay in place; apply tests
    // Axe again and does not use them.
    if (Axe >= 0 && Axe <= 2) {
        const INT32 a = axis_a, b = axis_b, x = Axe;
        E[a] = src_ext_u * src_ext_factor, E[b] = src_ext_v * src_ext_factor, E[x] = src_ext_axe * src_ext_factor;
        // A zero extent must not divide. Its inverse is a mere placeholder, since apply's box test
        // rejects any numeric distance against an extent of 0.
        for (INT32 k = 0; k < 3; k++)
            I[k] = E[k] != 0 ? 1.0f / E[k] : bdd_rows::F_MAX;
        P[a] = dst_ext_u * dst_ext_factor * E[a];
        P[b] = dst_ext_v * dst_ext_factor * E[b];
        P[x] = dst_ext_axe * dst_ext_factor * E[x];
        Q[a] = dst_int_u * dst_int_factor * P[a];
        Q[b] = dst_int_v * dst_int_factor * P[b];
        Q[x] = dst_int_axe * dst_int_factor * P[x];
        for (INT32 k = 0; k < 3; k++)
            R[k] = P[k] - Q[k];
    }
    // Both constants are 0 at 0.5, where the curves become the identity. A gain of 0.75 or a bias
    // of 0.25 gives 2. The parameter ranges stop short of 0 and 1 to keep the divisors from
    // reaching zero.
    gain_k = 1.0f / (1.0f - gain) - 2.0f;
    bias_k = 1.0f / bias - 2.0f;
    ready = true;
}

void c_def_repulsor::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // The whole range is copied first and then edited in place, so a point can be left alone with
    // a plain continue or return.
    def_copy_points(src, dst, count);
    if (Axe < 0 || Axe > 2)
        return;
    // These are the coordinates that are measured and, for the repulsor effect, moved. delta and n
    // are indexed by position in this list, while E, I, Q, R and origin are indexed by coordinate.
    INT32 axes[3] = {Axe, 0, 0};
    INT32 axis_count = 1;
    if (type == 1) {
        axes[0] = axis_a, axes[1] = axis_b, axis_count = 2;
    } else if (type == 2) {
        axes[0] = 0, axes[1] = 2, axes[2] = 1, axis_count = 3;
    } else if (type != 0) {
        return;
    }
    for (INT32 i = 0; i < count; i++) {
        FLOAT32* o = dst + 3 * i;
        FLOAT32 delta[3] = {0, 0, 0}, n[3] = {0, 0, 0};
        bool inside = true;
        for (INT32 j = 0; j < axis_count && inside; j++) {
            const INT32 k = axes[j];
            delta[j] = o[k] - origin[k];
            if (std::fabs(delta[j]) >= E[k])
                inside = false;
        }
        if (!inside)
            continue;
        FLOAT32 d2 = 0;
        for (INT32 j = 0; j < axis_count; j++) {
            n[j] = std::fabs(delta[j]) * I[axes[j]];
            d2 += n[j] * n[j];
        }
        // The box test lets corners through: normalised distances 0.8 and 0.8 pass it one by one,
        // but their squares add up to 1.28, outside the ellipse.
        if (d2 >= 1.0f)
            continue;
        FLOAT32 d = 0;
        if (axis_count == 1)
            d = d2 >= 0 ? std::fabs(n[0]) : 0;
        else
            d = d2 >= 0 ? std::sqrt(d2) : 0;
        FLOAT32 r = d;
        if (gain != 0.5f) {
            // The gain curve keeps 0, 0.5 and 1 fixed and bends the halves in opposite ways: with
            // gain 0.75, 0.25 becomes 0.125 and 0.75 becomes 0.875.
            const FLOAT32 t = gain_k * (1.0f - 2.0f * r);
            r = 2.0f * r >= 1.0f ? (t - r) / (t - 1.0f) : r / (t + 1.0f);
        }
        // Bias keeps the ends and sends 0.5 to the bias value itself, so 0.25 turns 0.5 into 0.25.
        if (bias != 0.5f)
            r = r / (bias_k * (1.0f - r) + 1.0f);
        if (effect == 0) {
            for (INT32 j = 0; j < axis_count; j++) {
                const INT32 k = axes[j];
                // Scaling the components by r / d changes the distance but keeps their
                // proportions. At the centre there is no direction, so m is 0 and the point goes
                // to Q.
                const FLOAT32 m = d != 0 ? n[j] * (r / d) : 0;
                const FLOAT32 val = R[k] * m + Q[k];
                const FLOAT32 ad = std::fabs(delta[j]);
                // The new distance val replaces the old one on the point's own side. With Q 1.5, R
                // 1.5 and m 0.5, offsets 1 and -1 become 2.25 and -2.25; an offset of exactly 0
                // goes to the negative side.
                o[k] = delta[j] > 0 ? o[k] + (val - ad) : o[k] + (ad - val);
            }
        } else if (effect == 1) {
            // The angle comes from the absolute coordinate along the axis, not from its distance
            // to the origin.
            const INT32 k = turn_index(o[Axe] * spiral_frequency);
            const FLOAT32 sn = sin_index(k), cs = cos_index(k);
            FLOAT32 target[3];
            target[Axe] = o[Axe];
            target[axis_a] = origin[axis_a] + spiral_radius * cs;
            target[axis_b] = origin[axis_b] + spiral_radius * sn;
            // The pull is strongest at the centre and fades to 0 at the rim, so there is no jump
            // against the untouched points outside.
            const FLOAT32 w = spiral_interpolate * (1.0f - r);
            for (INT32 c = 0; c < 3; c++)
                o[c] = o[c] + (target[c] - o[c]) * w;
        }
    }
}
