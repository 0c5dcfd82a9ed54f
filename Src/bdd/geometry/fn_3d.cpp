// The 3D mixing function's settings object (fn_3d.h): its factory and its
// 37-row table. View thread only.
#include "bdd/geometry/fn_3d.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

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
}

c_fn_3d::~c_fn_3d() = default;

void c_fn_3d::param_bind()
{
    void* const values[] = {FN3D_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
