// The interpolate deformer (def_interpolate.h): factory, parameter table,
// update and apply.
#include "bdd/deformer/def_interpolate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

#include "bdd/bdd.h"
#include "draw/sin_table.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define INTERPOLATE_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&start, Fp32, "start", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size, Fp32, "size", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(&gain, Fp32, "gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&bias, Fp32, "bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&bdd_name_symbo, Reference, "bdd_name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&flip, Bool, "flip", 1, 0, 0, 1, nullptr, 0) \
    ROW(&middle, Bool, "middle", 1, 0, 0, 1, nullptr, 0) \
    ROW(&middle_center, Fp32, "middle_center", 0, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&interpolate, Fp32, "interpolate", 1, 0, -F_MAX, F_MAX, nullptr, 0)

const c_param_def interpolate_params[] = {INTERPOLATE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(interpolate_params) == c_def_interpolate::PARAM_NB, "one row per parameter");

// Counts the rows of INTERPOLATE_ROWS from zero, down to bdd_name_symbo. A row inserted or moved
// above it must change this number too, as the static_assert checks only how many rows there are.
constexpr INT32 NAME_ROW = 6;

}  // namespace

c_factory_base* c_def_interpolate::get_factory()
{
    static c_factory<c_def_interpolate> factory("def_interpolate", c_deformer::get_factory(), "Deformer Interpolate",
                                                "def", nullptr);
    return &factory;
}

c_def_interpolate::c_def_interpolate(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Interpolate");
    param_init_with(interpolate_params, PARAM_NB);
}

c_bdd* c_def_interpolate::module()
{
    // The cast relies on update, which sets the link only to null or to what find_bdd_by_name
    // returned.
    return static_cast<c_bdd*>(followed.live());
}

void c_def_interpolate::param_attach()
{
    // Expanding the same row list again keeps the storage addresses in the order of the
    // descriptions.
    void* const values[] = {INTERPOLATE_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    if (_params.data != nullptr && _params.nb > NAME_ROW)
        _params.get_param(NAME_ROW)->attach_obj(followed.live());
}

void c_def_interpolate::update()
{
    if (bdd_name_symbo.len == 0) {
        if (followed.live() != nullptr && _params.data != nullptr && _params.nb > NAME_ROW)
            _params.get_param(NAME_ROW)->attach_obj(nullptr);
        followed.set(nullptr);
    } else if (!followed.still(bdd_name_symbo)) {
        // A failed search leaves the link null, so ready turns false below.
        followed.set(find_bdd_by_name(this, bdd_name_symbo.c_str()));
        if (_params.data != nullptr && _params.nb > NAME_ROW)
            _params.get_param(NAME_ROW)->attach_obj(followed.live());
    }
    c_bdd* m = module();
    ready = m != nullptr && m->get_point_nb() != 0;
    // Both constants are 0 at 0.5, which makes apply skip that curve. The rows' bounds keep gain
    // off 1 and bias off 0, where these divisions would have a zero divisor. apply reads only the
    // constants, so a new gain or bias shows after the next update.
    gain_k = 1.0f / (1.0f - gain) - 2.0f;
    bias_k = 1.0f / bias - 2.0f;
}

void c_def_interpolate::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // Taken through its link here too: it may be gone since the update.
    c_bdd* m = static_cast<c_bdd*>(followed.live());
    if (m == nullptr) {
        def_copy_points(src, dst, count);
        return;
    }
    if (count <= 0)
        return;
    const INT32 n = count;
    const INT32 a = m->get_point_nb();
    const FLOAT32 step = n - 1 != 0 ? static_cast<FLOAT32>(1.0 / static_cast<FLOAT64>(n - 1)) : FLT_MAX;
    const FLOAT32 k = size != 0 ? 1.0f / size : FLT_MAX;
    INT32 i = 0;
    for (INT32 j = 0; j < n; j++) {
        FLOAT32 target[3];
        m->get_point(target, i);
        FLOAT32 x = n == 1 ? 0.5f : static_cast<FLOAT32>(j) * step;
        if (middle)
            x = x - middle_center;
        // Within 0 to 1 the divisors of both curves below stay above zero in magnitude.
        FLOAT32 f = std::clamp(x, 0.0f, 1.0f);
        if (gain_k != 0) {
            // With gain 0.7, gain_k is about 1.333: 0.25 becomes 0.15, 0.75 becomes 0.85 and 0.5
            // stays.
            const FLOAT32 g = gain_k * (1.0f - 2.0f * f);
            f = 2.0f * f < 1.0f ? f / (g + 1.0f) : (g - f) / (g - 1.0f);
        }
        // Bias is the value that 0.5 is bent to: with 0.7, bias_k is about -0.571 and 0.5 / 0.714
        // gives 0.7.
        if (bias_k != 0)
            f = f / (bias_k * (1.0f - f) + 1.0f);
        if (middle)
            f = static_cast<FLOAT32>(1.0 - 2.0 * std::fabs(static_cast<FLOAT64>(f) - 0.5));
        if (flip)
            f = 1.0f - f;
        const FLOAT32 mm = std::clamp(f, 0.0f, 1.0f);
        FLOAT32 r = 0;
        // With start 0.2 and size 0.4, a place of 0.4 is halfway up the ramp: the sine's argument
        // is 0.5 turn, its value 0, and r is half of interpolate.
        if (mm <= start)
            r = 0;
        else if (mm >= start + size)
            r = interpolate;
        else
            r = static_cast<FLOAT32>(
                static_cast<FLOAT64>(interpolate) *
                (0.5 - 0.5 * static_cast<FLOAT64>(sin_turn(static_cast<FLOAT64>((mm - start) * k) * 0.5 + 0.25))));
        const FLOAT32* p = src + 3 * static_cast<INT64>(j);
        FLOAT32* q = dst + 3 * static_cast<INT64>(j);
        // Each coordinate is read before it is written, so dst may be src itself. An r outside 0
        // to 1 carries the point beyond the target or away from it.
        for (INT32 c = 0; c < 3; c++)
            q[c] = std::fma(r, target[c] - p[c], p[c]);
        i = i + 1 < a ? i + 1 : 0;
    }
}
