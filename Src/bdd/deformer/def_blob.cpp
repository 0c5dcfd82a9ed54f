// The blob deformers (def_blob.h): factories, parameter tables, the lookup
// of the blob module, update and apply.
#include "bdd/deformer/def_blob.h"

#include <cmath>
#include <iterator>

#include "base/clock.h"
#include "bdd/point/bdd_blob.h"
#include "draw/sin_table.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define BDD_BLOB_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&src_name, Reference, "bdd_blob_src", 0, 0, 0, 0, nullptr, 0) \
    ROW(&Gradient, Bool, "Gradient", 1, 0, 0, 1, nullptr, 0) \
    ROW(&Normal, Fp32, "Normal", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe_src, Symbolic, "axe_src", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&axe_dst, Symbolic, "axe_dst", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&scale_u, Fp32, "scale_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_v, Fp32, "scale_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_axe, Fp32, "scale_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&strenght, Fp32, "strenght", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset, Fp32, "offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clamped, Bool, "clamped", 1, 0, 0, 1, nullptr, 0) \
    ROW(&white_multiply, Bool, "white_multiply", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Origin...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&origin_x, Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_y, Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_z, Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0)

// Expanded twice, once into the parameter table and once into the list of member addresses, so
// that both keep the same order. The limits of gain and bias stay off 0 and 1 because update()
// divides by 1 - gain and by bias.
#define BLOB_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&Position_U, Fp32, "Position_U", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Position_V, Fp32, "Position_V", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Radius, Fp32, "Radius", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Strength, Fp32, "Strength", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Freq_Time, Fp32, "Freq_Time", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe_src, Symbolic, "axe_src", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&axe_dst, Symbolic, "axe_dst", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&gain, Fp32, "gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&bias, Fp32, "bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0)

const c_param_def bdd_blob_params[] = {BDD_BLOB_ROWS(BDD_ROW_DEF)};
// Catches a row added or removed without changing PARAM_NB, but not two rows that changed places.
static_assert(std::size(bdd_blob_params) == c_def_bdd_blob::PARAM_NB, "one row per parameter");
const c_param_def blob_params[] = {BLOB_ROWS(BDD_ROW_DEF)};
static_assert(std::size(blob_params) == c_def_blob::PARAM_NB, "one row per parameter");

// Index of the bdd_blob_src row in BDD_BLOB_ROWS, counted from 0. It must follow that row if
// others are inserted before it.
constexpr INT32 SOURCE_ROW = 2;

}  // namespace

// ------------------------------------------------------------ bdd blob

c_factory_base* c_def_bdd_blob::get_factory()
{
    // Built on the first call and shared by later ones. The parent's factory is fetched as an
    // argument, so it exists before this one.
    static c_factory<c_def_bdd_blob> factory("def_bdd_blob", c_deformer::get_factory(), "Deformer Bdd Blob", "def",
                                             nullptr);
    return &factory;
}

c_def_bdd_blob::c_def_bdd_blob(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Def Bdd Blob");
    param_init_with(bdd_blob_params, PARAM_NB);
}

c_bdd_blob* c_def_bdd_blob::source()
{
    // The cast is unchecked. It relies on update() filling the link only from a search for
    // "bdd_blob". The result is null when the link has no live object.
    return static_cast<c_bdd_blob*>(src.live());
}

void c_def_bdd_blob::param_attach()
{
    void* const values[] = {BDD_BLOB_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // Binding sets the storage of the values; the source row also needs the object its name stands
    // for, null included.
    if (_params.data != nullptr && _params.nb > SOURCE_ROW)
        _params.get_param(SOURCE_ROW)->attach_obj(src.live());
}

void c_def_bdd_blob::update()
{
    // An empty name means no source: the link is dropped, so that an earlier module does not stay
    // in use.
    if (src_name.len == 0) {
        src.set(nullptr);
        ready = false;
        return;
    }
    // The search runs only when the link no longer holds for the name. The row is then attached
    // again, so it does not keep showing the previous object.
    if (!src.still(src_name)) {
        // Its own branch, then each ancestor's.
        src.set(find_near("bdd_blob", src_name.c_str()));
        if (_params.data != nullptr && _params.nb > SOURCE_ROW)
            _params.get_param(SOURCE_ROW)->attach_obj(src.live());
    }
    if (src.live() == nullptr) {
        ready = false;
        return;
    }
    eff_scale_u = scale_factor * scale_u;
    eff_scale_v = scale_factor * scale_v;
    eff_scale_axe = scale_factor * scale_axe;
    // apply() divides by the u and v scales, so a zero in either, or in scale_factor, makes the
    // deformer not ready. The scale along the third axis is not a divisor and may be zero.
    ready = eff_scale_u != 0 && eff_scale_v != 0;
    if (ready)
        def_cyclic_pair(axe_src, axis_u, axis_v);  // a value that is not an axis keeps the pair
}

void c_def_bdd_blob::apply(const FLOAT32* src_points, FLOAT32* dst, INT32 count)
{
    // Taken through its link here too: it may be gone since the update.
    const c_bdd_blob* module = static_cast<const c_bdd_blob*>(src.live());
    if (module == nullptr) {
        def_copy_points(src_points, dst, count);
        return;
    }
    if (count <= 0)
        return;
    // The check on axe_dst protects the write at the end of the loop, which would otherwise fall
    // outside the three floats of the point.
    if (Gradient || axe_dst < 0 || axe_dst > 2) {
        def_copy_points(src_points, dst, count);
        return;
    }
    const FLOAT32 origin[3] = {origin_x, origin_y, origin_z};
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src_points + 3 * static_cast<INT64>(i);
        FLOAT32* o = dst + 3 * static_cast<INT64>(i);
        // Copied before anything is written, so the result is right even when dst is the source
        // array itself.
        const FLOAT32 P[3] = {p[0], p[1], p[2]};
        // The origin is subtracted after the division, so it is in scaled units: a coordinate of 6
        // with scale 2 and origin 1 gives 2.
        const FLOAT32 u = P[axis_u] / eff_scale_u - origin[axis_u];
        const FLOAT32 v = P[axis_v] / eff_scale_v - origin[axis_v];
        FLOAT32 sum = 0;
        INT32 reached = 0;
        for (const c_blob& b : module->blobs) {
            // Written as a negated test so that a coordinate that is not a number fails it and
            // skips the blob.
            if (!(b.x_min <= u && u <= b.x_max && b.y_min <= v && v <= b.y_max))
                continue;
            // A box without width or height holds no ellipse.
            if (!(b.x_max > b.x_min) || !(b.y_max > b.y_min))
                continue;
            // Maps the box to -1 .. 1 around its centre. For a box from 2 to 6 and u = 5, a is (4
            // - 5) * 0.5 = -0.5; with v at the centre, q is 0.25 and f is 0.5.
            const FLOAT32 a = ((b.x_min + b.x_max) * 0.5f - u) * (2.0f / (b.x_max - b.x_min));
            const FLOAT32 c = ((b.y_min + b.y_max) * 0.5f - v) * (2.0f / (b.y_max - b.y_min));
            const FLOAT32 q = a * a + c * c;
            // 1 at the centre, falling evenly to 0 on the ellipse. The corners of the box lie
            // outside it, with q above 1, and give 0.
            const FLOAT32 f = q > 1 ? 0 : 1 - std::sqrt(q);
            if (f != 0) {
                // Only blobs that contribute are counted, so the mean below is not lowered by a
                // box whose corner the point merely touches. Values 0.5 and 0.3 give 0.4.
                reached++;
                sum += f;
            }
        }
        FLOAT32 e = reached > 0 ? sum / static_cast<FLOAT32>(reached) : 0;
        // Squaring a mean within 0 .. 1 weakens the low values most: 0.4 becomes 0.16, while 1
        // stays 1.
        if (white_multiply)
            e = e * e;
        o[0] = P[0], o[1] = P[1], o[2] = P[2];
        // The offset also moves points that no blob reached, since e is 0 for them and only the
        // strength term vanishes.
        o[axe_dst] = o[axe_dst] + (e * strenght + offset);
    }
}

// ------------------------------------------------------------ blob

c_factory_base* c_def_blob::get_factory()
{
    static c_factory<c_def_blob> factory("def_blob", c_deformer::get_factory(), "Deformer Blob", "def", nullptr);
    return &factory;
}

c_def_blob::c_def_blob(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Blob");
    param_init_with(blob_params, PARAM_NB);
    time = 0;
    // Full strength until the first update() computes the pulse.
    pulse = 1;
}

void c_def_blob::param_attach()
{
    void* const values[] = {BLOB_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_blob::update()
{
    time = clock_time;
    pos_v = Position_V;
    pos_u = Position_U;
    def_cyclic_pair(axe_src, axis_1, axis_2);
    radius_sq = Radius * Radius;
    // A Radius of 0 makes this infinite, but radius_sq is then 0 and no point passes the distance
    // test in apply(), so it is not used.
    half_inv_radius = 0.5f / Radius;
    // At 0.5 gain_k and bias_k are both 0 and the two curves in apply() leave their input
    // unchanged. The default 0.7 gives about 1.333 for gain_k and -0.571 for bias_k.
    gain_k = 1.0f / (1.0f - gain) - 2.0f;
    bias_k = 1.0f / bias - 2.0f;
    // The quarter turn makes the sine start at its peak, so the pulse swings between 1 and 0. With
    // Freq_Time 0 it stays at 1 and the blob is steady.
    pulse = 0.5f + 0.5f * sin_turn(time * static_cast<FLOAT64>(Freq_Time) + 0.25);
    // Unlike the blob module deformer, this one needs no source object, so it is ready after each
    // update.
    ready = true;
}

void c_def_blob::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    const bool moves = axe_dst >= 0 && axe_dst <= 2;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * static_cast<INT64>(i);
        FLOAT32* o = dst + 3 * static_cast<INT64>(i);
        const FLOAT32 P[3] = {p[0], p[1], p[2]};
        // Note the pairing: the first axis goes with Position_V and the second with Position_U.
        const FLOAT32 d1 = P[axis_1] - pos_v, d2 = P[axis_2] - pos_u;
        const FLOAT32 r2 = d1 * d1 + d2 * d2;
        FLOAT32 h = 0;
        if (r2 < radius_sq) {
            // A cosine falloff: c is 1 at the centre, 0.5 at half the radius and 0 at the edge, so
            // the bump meets the untouched points without a step.
            const FLOAT32 c = 0.5f + 0.5f * sin_turn(static_cast<FLOAT64>(std::sqrt(r2) * half_inv_radius) + 0.25);
            const FLOAT32 x = gain_k * (1.0f - 2.0f * c);
            // The gain curve, in two halves that meet at c = 0.5. With gain 0.7, c = 0.75 gives x
            // = -0.667 and g = 0.85, while c = 0.25 gives 0.15, so the slope steepens around the
            // middle.
            const FLOAT32 g = 2.0f * c >= 1.0f ? (x - c) / (x - 1.0f) : c / (x + 1.0f);
            // The bias curve keeps 0 and 1 in place and shifts what lies between: with bias 0.7, g
            // = 0.85 becomes about 0.93.
            const FLOAT32 b = g / (bias_k * (1.0f - g) + 1.0f);
            h = b * (pulse * Strength);
        }
        // Without add-to-source only the move is written.
        if (add_to_source)
            o[0] = P[0], o[1] = P[1], o[2] = P[2];
        else
            o[0] = o[1] = o[2] = 0;
        // Points beyond the radius come here with h = 0, so they keep the copy or the zeros just
        // written.
        if (moves)
            o[axe_dst] = o[axe_dst] + h;
    }
}
