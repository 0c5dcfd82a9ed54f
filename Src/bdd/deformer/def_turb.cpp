// The turbulence deformer (def_turb.h): factory, parameter table, update
// and apply.
#include "bdd/deformer/def_turb.h"

#include <iterator>

#include "math/noise.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The position of a label is the value of fn, so the order has to follow the cases of turb_noise
// and the count has to agree with the maximum 5 of the fn row.
const char* const turb_fn_labels[] = {"FractalSum",          "Turbulence",         "FractalSum_Improved",
                                      "Turbulence_Improved", "FractalSum Wavelet", "Turbulence Wavelet",
                                      nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TURB_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&fn, Symbolic, "fn", 1, 0, 0, 5, turb_fn_labels, 0) \
    ROW(&harmonique_nb, Int32, "harmonique_nb", 2, 1, 1, 32, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&offset_x, Fp32, "offset_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_y, Fp32, "offset_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_z, Fp32, "offset_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_x, Fp32, "factor_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_y, Fp32, "factor_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_z, Fp32, "factor_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&space_period, Fp32, "space_period", 2, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&strenght, Fp32, "strenght", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset, Fp32, "offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&gain, Fp32, "gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&bias, Fp32, "bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&phase, Double, "phase", 1, 0, -F_MAX, F_MAX, nullptr, KEPT) \
    ROW(&phase_speed, Fp32, "phase_speed", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&phase_axe, Symbolic, "phase_axe", 1, 0, 0, 2, def_axe_labels, 0)

const c_param_def turb_params[] = {TURB_ROWS(BDD_ROW_DEF)};
static_assert(std::size(turb_params) == c_def_turb::PARAM_NB, "one row per parameter");

// An fn outside 0 to 5 yields 0, which still passes through the gain, bias and offset steps of
// apply.
FLOAT32 turb_noise(INT32 fn, const FLOAT32 q[3], INT32 octaves)
{
    switch (fn) {
    case 0: return get_fractalsum(q, octaves);
    case 1: return get_turbulence(q, octaves);
    case 2: return get_fractalsum_improved(q, octaves);
    case 3: return get_turbulence_improved(q, octaves);
    case 4: return get_fractalsum_wavelet(q, octaves);
    case 5: return get_turbulence_wavelet(q, octaves);
    default: return 0;
    }
}

}  // namespace

c_factory_base* c_def_turb::get_factory()
{
    static c_factory<c_def_turb> factory("def_turb", c_deformer::get_factory(), "Deformer_Turbulence", "def", nullptr);
    return &factory;
}

c_def_turb::c_def_turb(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Turbulence");
    param_init_with(turb_params, PARAM_NB);
    phase = 0;
    clock_stamp = {3.4028234663852886e38, 0};
}

void c_def_turb::param_attach()
{
    // Expanded from the same row list as turb_params, so entry i here is the storage of row i
    // there.
    void* const values[] = {TURB_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_turb::update()
{
    // The tables are built here, on the view thread, before apply reads them
    // from workers.
    noise_init();
    if (fn == 4 || fn == 5)
        wavelet_noise_init();
    const double period = space_period;
    // Periods nearer to 0 than 0.00001 take an inverse of 100000 with the sign kept, so the
    // division cannot overflow: a period of 4 gives 0.25, a period of 0 gives 100000.
    if (period >= 0.00001 || period <= -0.00001)
        inv_period = 1.0f / space_period;
    else
        inv_period = period >= 0 ? 100000.0f : -100000.0f;
    if (timer_delta_restart(clock_stamp))
        phase = 0;
    // The reset comes before this addition, so after a restart the phase holds one step and
    // nothing of the old sum.
    phase += static_cast<double>(phase_speed) * clock_stamp.delta;
    // Both constants are 0 at 0.5, which apply takes as no shaping; a gain of 0.75 or a bias of
    // 0.25 gives 2. The rows' ranges stop short of 0 and 1, where these divisions would fail.
    gain_k = 1.0f / (1.0f - gain) - 2.0f;
    bias_k = 1.0f / bias - 2.0f;
    ready = true;
}

void c_def_turb::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (axe < 0 || axe > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    // The period multiplied in here is divided out again by inv_period, so the noise position
    // moves by the phase itself: period 4 and phase 0.5 give a shift of 2, which becomes 0.5.
    const FLOAT32 shift = static_cast<FLOAT32>(static_cast<double>(space_period) * phase);
    const bool shifted = shift != 0 && phase_axe >= 0 && phase_axe <= 2;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* o = dst + 3 * i;
        const FLOAT32 x = p[0], y = p[1], z = p[2];
        FLOAT32 q[3] = {(x + offset_x) * factor_x, (y + offset_y) * factor_y, (z + offset_z) * factor_z};
        if (shifted)
            q[phase_axe] += shift;
        q[0] *= inv_period, q[1] *= inv_period, q[2] *= inv_period;
        FLOAT32 n = turb_noise(fn, q, harmonique_nb);
        if (gain_k != 0) {
            // With gain_k at 2, n = 0.25 gives t = 1 and the result 0.125, n = 0.75 gives t = -1
            // and 0.875, and 0.5 stays where it is.
            const FLOAT32 t = gain_k * (1.0f - 2.0f * n);
            n = 2.0f * n >= 1.0f ? (t - n) / (t - 1.0f) : n / (t + 1.0f);
        }
        // The bias is the value that 0.5 is moved to: a bias of 0.25 has bias_k 2, and 0.5 / (2 *
        // 0.5 + 1) is 0.25. The ends 0 and 1 stay fixed.
        if (bias_k != 0)
            n = n / (bias_k * (1.0f - n) + 1.0f);
        const FLOAT32 c = (n - offset) * strenght;
        // Without add_to_source, dst receives the displacement alone, with the two other
        // coordinates at 0.
        if (add_to_source) {
            o[0] = x, o[1] = y, o[2] = z;
        } else {
            o[0] = o[1] = o[2] = 0;
        }
        o[axe] += c;
    }
}
