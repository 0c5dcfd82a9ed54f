// The periodic curve deformer (def_curve.h): factory, parameter table,
// update and apply.
#include "bdd/deformer/def_curve.h"

#include <cmath>
#include <iterator>

#include "base/clock.h"
#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Displaces points by a periodic wave of their distance to a plane, line or centre. update turns
// the clock and the parameters into phase, gain_k and bias_k, and must run before apply, which
// only reads them. For each point apply measures a distance, clamps it, converts it to a position
// in periods, gets the wave value from shape and adds it along an axis or a radial direction. The
// label order gives the values tested in shape and apply.
const char* const curve_labels[] = {"Sinus", "Triangle", "Square", "Banana", nullptr};
const char* const curve_mode_labels[] = {"Axe", "Cylinder", "Sphere", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define CURVE_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&Curve, Symbolic, "Curve", 1, 0, 0, 3, curve_labels, 0) \
    ROW(&Flip_point, Fp32, "Flip_point", 0, 0.5f, 0, 1, nullptr, 0) \
    ROW(&Time_Factor, Fp32, "Time_Factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Space_Frequency, Fp32, "Space_Frequency", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Strength, Fp32, "Strength", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset, Fp32, "offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_mode, Symbolic, "src_mode", 1, 0, 0, 2, curve_mode_labels, 0) \
    ROW(&src_axe, Symbolic, "src_axe", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&src_center[0], Fp32, "src_center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_center[1], Fp32, "src_center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_center[2], Fp32, "src_center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_mode, Symbolic, "dst_mode", 1, 0, 0, 2, curve_mode_labels, 0) \
    ROW(&dst_axe, Symbolic, "dst_axe", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&dst_center[0], Fp32, "dst_center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_center[1], Fp32, "dst_center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_center[2], Fp32, "dst_center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ABS, Bool, "ABS", 1, 0, 0, 1, nullptr, 0) \
    ROW(&Phase_Offset, Fp32, "Phase_Offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Min_XYZ, Fp32, "Min_XYZ", -1, -F_MAX, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Max_XYZ, Fp32, "Max_XYZ", 1, F_MAX, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&gain, Fp32, "gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&bias, Fp32, "bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0)

const c_param_def curve_params[] = {CURVE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(curve_params) == c_def_curve::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_def_curve::get_factory()
{
    static c_factory<c_def_curve> factory("def_curve", c_deformer::get_factory(), "Deformer Curve", "def", nullptr);
    return &factory;
}

c_def_curve::c_def_curve(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Curve");
    param_init_with(curve_params, PARAM_NB);
}

void c_def_curve::param_attach()
{
    void* const values[] = {CURVE_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_curve::update()
{
    // The product is formed in double before narrowing, as the clock value can grow large. The
    // minus sign makes the wave travel towards larger distances when Time_Factor and
    // Space_Frequency are positive.
    phase = static_cast<FLOAT32>(-(static_cast<double>(Time_Factor) * clock_time)) - Phase_Offset;
    // A gain or bias of 0.5 gives a constant of 0, which leaves the curve unbent. The parameter
    // limits keep both divisors away from 0.
    gain_k = 1.0f / (1.0f - gain) - 2.0f;
    bias_k = 1.0f / bias - 2.0f;
    ready = true;
}

FLOAT32 c_def_curve::shape(FLOAT32 h, FLOAT32 y) const
{
    // Expects w in 0 .. 1 and applies gain, then bias. Gain 0.75 gives gain_k 2, moving 0.25 to
    // 0.125 and 0.75 to 0.875; bias 0.25 then moves 0.5 to 0.25. The ends 0 and 1 stay put.
    auto bend = [this](FLOAT32 w) {
        const FLOAT32 k = gain_k * (1.0f - 2.0f * w);
        w = 2.0f * w < 1.0f ? w / (k + 1.0f) : (k - w) / (k - 1.0f);
        return w / (bias_k * (1.0f - w) + 1.0f);
    };
    // trunc rounds towards zero, so a negative h leaves a negative remainder: -1.25 gives -0.25,
    // corrected to 0.75.
    FLOAT32 r = h - std::trunc(h);
    if (r < 0)
        r += 1.0f;
    const FLOAT32 F = Flip_point;
    switch (Curve) {
    case 0: {
        const FLOAT32 w = 0.5f + 0.5f * sin_turn(static_cast<double>(h) + 0.25);
        return 2.0f * bend(w) - 1.0f;
    }
    case 1: {
        // Flip_point is where the peak sits. At 0.25, r 0.125 and r 0.625 both give w 0.5, hence 0
        // when unbent.
        const FLOAT32 w = r < F ? r / F : (1.0f - r) / (1.0f - F);
        return 2.0f * bend(w) - 1.0f;
    }
    case 2: return r < F ? -1.0f : 1.0f;
    case 3: {
        const FLOAT32 w = 0.5f + 0.5f * sin_turn(static_cast<double>(h) + 0.25);
        // Here Flip_point is a height instead: points at that y stay still and those below it move
        // the opposite way. The bent wave stays in 0 .. 1.
        return bend(w) * (y - F);
    }
    default: return h;
    }
}

void c_def_curve::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    const INT32 s = src_axe, t = dst_axe;
    if (s < 0 || s > 2 || t < 0 || t > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    // The two axes perpendicular to the chosen one, found cyclically: axis 1 gives 2 and 0.
    const INT32 s1 = (s + 1) % 3, s2 = (s + 2) % 3, t1 = (t + 1) % 3, t2 = (t + 2) % 3;
    const FLOAT32* C = src_center;
    const FLOAT32* D = dst_center;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* q = dst + 3 * i;
        // Copied first so that writing q can't disturb later reads when dst is the same array as
        // src.
        const FLOAT32 pin[3] = {p[0], p[1], p[2]};
        FLOAT32 d = 0;
        if (src_mode == 0) {
            d = pin[s] - C[s];
        } else if (src_mode == 1) {
            const FLOAT32 a = pin[s1] - C[s1], b = pin[s2] - C[s2];
            d = std::sqrt(a * a + b * b);
        } else {
            const FLOAT32 a = pin[0] - C[0], b = pin[1] - C[1], c = pin[2] - C[2];
            d = std::sqrt(a * a + b * b + c * c);
        }
        // Points outside the limits take the wave value of the limit: with Max_XYZ 5, a distance
        // of 7 counts as 5.
        const FLOAT32 m = d < Min_XYZ ? Min_XYZ : std::fmin(Max_XYZ, d);
        // ABS mirrors the wave about the plane: distance -2 at frequency 0.5 gives 1 period
        // instead of -1.
        const FLOAT32 h = ABS ? phase + std::fabs(m * Space_Frequency) : phase + m * Space_Frequency;
        const FLOAT32 v = shape(h, pin[1]) * Strength;
        // Without add_to_source the output is the displacement alone.
        if (add_to_source) {
            q[0] = pin[0], q[1] = pin[1], q[2] = pin[2];
        } else {
            q[0] = q[1] = q[2] = 0;
        }
        if (dst_mode == 0) {
            q[t] += v;
        } else if (dst_mode == 1) {
            const FLOAT32 a = pin[t1] - D[t1], b = pin[t2] - D[t2];
            const FLOAT32 len = std::sqrt(a * a + b * b);
            // A point on the line has no radial direction and gets no displacement. Otherwise an
            // offset of (3, 4) with v 10 adds (6, 8).
            if (len > 0) {
                q[t1] += a / len * v;
                q[t2] += b / len * v;
            }
        } else if (dst_mode == 2) {
            const FLOAT32 a = pin[0] - D[0], b = pin[1] - D[1], c = pin[2] - D[2];
            const FLOAT32 len = std::sqrt(a * a + b * b + c * c);
            if (len > 0) {
                q[0] += a / len * v;
                q[1] += b / len * v;
                q[2] += c / len * v;
            }
        }
    }
}
