// The panoscope and Nibelungen deformers (def_panoscope.h): factories,
// parameter tables, update and apply.
#include "bdd/deformer/def_panoscope.h"

#include <cmath>
#include <iterator>

#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The order is the meaning of effect: apply tests 0 for the first label and 1 for the second. The
// null entry ends the list.
const char* const nib_effect_labels[] = {"Repulsor", "Spiral", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define PANOSCOPE_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 1, 0, 0, 2, def_axe_labels, 0)

// Expanded twice: with BDD_ROW_DEF for the static table and with DEF_ROW_VALUE for the storage
// addresses in param_attach, so both keep the same order. The number in a Group row is how many
// rows after it belong to the group ("Where..." 4: three origins and Axe), so a row added to a
// group needs that count raised, and PARAM_NB too. The limits of gain and bias stay off 0 and 1
// because update divides by 1 - gain and by bias.
#define NIB_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&effect, Symbolic, "effect", 1, 0, 0, 1, nib_effect_labels, 0) \
    ROW(nullptr, Group, "Where...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Axe, Symbolic, "Axe", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(nullptr, Group, "Source...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&src_ext_u, Fp32, "src_ext_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_ext_v, Fp32, "src_ext_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_ext_axe, Fp32, "src_ext_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_ext_factor, Fp32, "src_ext_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_int_u, Fp32, "src_int_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_int_v, Fp32, "src_int_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_int_axe, Fp32, "src_int_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_int_factor, Fp32, "src_int_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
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

const c_param_def panoscope_params[] = {PANOSCOPE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(panoscope_params) == c_def_panoscope::PARAM_NB, "one row per parameter");
const c_param_def nib_params[] = {NIB_ROWS(BDD_ROW_DEF)};
static_assert(std::size(nib_params) == c_def_nib::PARAM_NB, "one row per parameter");

}  // namespace

// ---------------------------------------------------------------- panoscope

c_factory_base* c_def_panoscope::get_factory()
{
    static c_factory<c_def_panoscope> factory("def_panoscope", c_deformer::get_factory(), "Deformer Panoscope", "def",
                                              "sub_menu=\"Special\";");
    return &factory;
}

c_def_panoscope::c_def_panoscope(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Panoscope");
    param_init_with(panoscope_params, PARAM_NB);
}

void c_def_panoscope::param_attach()
{
    void* const values[] = {PANOSCOPE_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_panoscope::update()
{
    // The pair is derived here because apply only reads it: a new axe takes effect at the next
    // update.
    def_axis_pair(axe, u_axis, v_axis);
    ready = true;
}

void c_def_panoscope::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // axe serves as an index into the point, so a value outside 0 .. 2 passes the points through
    // unmoved.
    if (axe < 0 || axe > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    const INT32 u = u_axis, v = v_axis, a = axe;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* s = src + 3 * i;
        FLOAT32* d = dst + 3 * i;
        // The three coordinates are read before the first write to d, so src and dst may be the
        // same array.
        const FLOAT32 p1 = s[u] - origin[u], p2 = s[v] - origin[v], pa = s[a] - origin[a];
        const FLOAT32 rho = std::sqrt(p1 * p1 + p2 * p2);
        const FLOAT32 r = std::sqrt(p1 * p1 + p2 * p2 + pa * pa);
        // On the axis through origin rho is 0 and p1 / rho would be 0 / 0; such a point takes the
        // fixed place of the else branch.
        if (rho != 0 && r != 0) {
            // phi is the angle from the positive axis (0 to pi) and becomes the distance from the
            // disc's centre. acos yields only 0 to pi for theta, so the sign of p2 picks the half
            // plane. With axe 0 (u 2, v 1) and origin 0, the point (0, 2, 0) has r = 2 and phi =
            // theta = pi / 2, and goes to about (-2, 1.57, 0).
            const FLOAT32 phi = std::acos(pa / r);
            FLOAT32 theta = std::acos(p1 / rho);
            if (!(p2 > 0))
                theta = -theta;
            d[u] = static_cast<FLOAT32>(std::cos(static_cast<double>(theta)) * phi);
            d[v] = static_cast<FLOAT32>(std::sin(static_cast<double>(theta)) * phi);
            d[a] = -r;
        } else {
            d[u] = 0, d[v] = 0, d[a] = 1;
        }
    }
}

// ---------------------------------------------------------------- nib

c_factory_base* c_def_nib::get_factory()
{
    static c_factory<c_def_nib> factory("def_nib", c_deformer::get_factory(), "Deformer Nibelungen", "def",
                                        "sub_menu=\"Special\";");
    return &factory;
}

c_def_nib::c_def_nib(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Nib deformer");
    param_init_with(nib_params, PARAM_NB);
}

void c_def_nib::param_attach()
{
    void* const values[] = {NIB_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Each box is stated relative to another: the inner source box and the outer destination box are
// fractions of the outer source box, the inner destination box one of the outer destination box.
// Hence the order of the steps. With src_ext_u 10, src_int_factor 0.25, dst_ext_u 2,
// dst_int_factor 0.25 and the other u values 1, the u sizes are 10, 2.5, 20 and 5.
void c_def_nib::update()
{
    def_cyclic_pair(Axe, axis_1, axis_2);
    if (Axe >= 0 && Axe <= 2) {
        const INT32 a1 = axis_1, a2 = axis_2, x = Axe;
        src_outer[a1] = src_ext_u * src_ext_factor;
        src_outer[a2] = src_ext_v * src_ext_factor;
        src_outer[x] = src_ext_axe * src_ext_factor;
        src_inner[a1] = src_int_u * src_int_factor * src_outer[a1];
        src_inner[a2] = src_int_v * src_int_factor * src_outer[a2];
        src_inner[x] = src_int_axe * src_int_factor * src_outer[x];
        for (INT32 j = 0; j < 3; j++) {
            const FLOAT32 span = src_outer[j] - src_inner[j];
            // Equal inner and outer sizes leave no shell; 0 keeps the weight finite where a
            // division would give infinity.
            src_inv_span[j] = span != 0 ? 1.0f / span : 0;
        }
        dst_outer[a1] = dst_ext_u * dst_ext_factor * src_outer[a1];
        dst_outer[a2] = dst_ext_v * dst_ext_factor * src_outer[a2];
        dst_outer[x] = dst_ext_axe * dst_ext_factor * src_outer[x];
        dst_inner[a1] = dst_int_u * dst_int_factor * dst_outer[a1];
        dst_inner[a2] = dst_int_v * dst_int_factor * dst_outer[a2];
        dst_inner[x] = dst_int_axe * dst_int_factor * dst_outer[x];
        for (INT32 j = 0; j < 3; j++)
            dst_span[j] = dst_outer[j] - dst_inner[j];
    }
    // Both constants are 0 at 0.5, where the curves change nothing; apply skips them at that
    // value.
    gain_k = 1.0f / (1.0f - gain) - 2.0f;
    bias_k = 1.0f / bias - 2.0f;
    ready = true;
}

void c_def_nib::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // The whole range is copied first, so each continue below leaves its point unmoved.
    def_copy_points(src, dst, count);
    if (Axe < 0 || Axe > 2)
        return;
    for (INT32 i = 0; i < count; i++) {
        FLOAT32* p = dst + 3 * i;
        FLOAT32 diff[3], t[3];
        bool inside = true;
        for (INT32 j = 0; j < 3 && inside; j++) {
            diff[j] = p[j] - origin[j];
            // Strict on both sides: an axis with an outer size of 0 lets no point in. The loop
            // stops at the first axis that fails, so diff is complete only when inside holds.
            inside = diff[j] >= 0 ? diff[j] < src_outer[j] : diff[j] > -src_outer[j];
        }
        if (!inside)
            continue;
        for (INT32 j = 0; j < 3; j++) {
            const FLOAT32 a = std::fabs(diff[j]);
            // 0 up to the inner size, then rising linearly to 1 at the outer one: with sizes 2.5
            // and 10, an offset of 6.25 gives 3.75 / 7.5 = 0.5.
            t[j] = a > src_inner[j] ? (a - src_inner[j]) * src_inv_span[j] : 0;
        }
        const FLOAT32 s = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
        // Near the corners of the box s can reach almost 3. Leaving those points out rounds the
        // region off and keeps w below 1 for the curves.
        if (s >= 1.0f)
            continue;
        FLOAT32 w = std::sqrt(s);
        if (gain != 0.5f) {
            // Each half of 0 .. 1 is bent separately, with 0, 0.5 and 1 fixed. With gain 0.75
            // gain_k is 2, so 0.25 becomes 0.125 and 0.75 becomes 0.875.
            const FLOAT32 k = gain_k * (1.0f - 2.0f * w);
            w = 2.0f * w >= 1.0f ? (k - w) / (k - 1.0f) : w / (k + 1.0f);
        }
        if (bias != 0.5f)
            w = w / (bias_k * (1.0f - w) + 1.0f);
        if (effect == 0) {
            const FLOAT32 len = std::sqrt(s);
            for (INT32 j = 0; j < 3; j++) {
                // Keeps the direction of t and replaces its length by the shaped w; len is 0
                // inside the inner box. With the sizes 10, 2.5, 20 and 5 above, t 0.5 on one axis
                // alone and neutral curves, the offset 6.25 becomes 5 + 15 * 0.5 = 12.5.
                const FLOAT32 n = len != 0 ? t[j] * w / len : 0;
                const FLOAT32 sigma = diff[j] > 0 ? 1.0f : -1.0f;
                p[j] = origin[j] + sigma * (dst_inner[j] + dst_span[j] * n);
            }
        } else if (effect == 1) {
            // The helix angle follows the point's own coordinate along Axe, not its distance from
            // origin, and target keeps that coordinate, so points move only across the axis.
            const FLOAT32 c = p[Axe];
            const INT32 k = turn_index(c * spiral_frequency);
            FLOAT32 target[3];
            target[Axe] = c;
            target[axis_1] = origin[axis_1] + spiral_radius * cos_index(k);
            target[axis_2] = origin[axis_2] + spiral_radius * sin_index(k);
            // The pull is full (spiral_interpolate) where w is 0 and fades to none at the outer
            // limit, so the region has no visible edge.
            const FLOAT32 h = spiral_interpolate * (1.0f - w);
            for (INT32 j = 0; j < 3; j++)
                p[j] = p[j] + h * (target[j] - p[j]);
        }
    }
}
