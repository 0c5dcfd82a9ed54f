// The torus module (bdd_torus.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_torus.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "bdd/geometry/uv_steps.h"
#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_torus::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TORUS_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&radius_int, Fp32, "radius_int", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[0], Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[1], Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[2], Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&nb_u, Int32, "nb_u", 32, 12, 1, I_MAX, nullptr, 0) \
    ROW(&nb_v, Int32, "nb_v", 32, 12, 1, I_MAX, nullptr, 0) \
    ROW(&u_center, Fp32, "u_center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&u_range, Fp32, "u_range", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_center, Fp32, "v_center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_range, Fp32, "v_range", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&phase_offset, Fp32, "phase_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&phase_shift, Fp32, "phase_shift", 1, 0, -F_MAX, F_MAX, nullptr, 0)

const c_param_def params[] = {TORUS_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_torus::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_torus::get_factory()
{
    static c_factory<c_bdd_torus> factory("bdd_torus", c_bdd_uv::get_factory(), "Torus", "torus",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_torus::c_bdd_torus(c_factory_base* factory) : c_bdd_uv(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_torus::~c_bdd_torus() = default;

void c_bdd_torus::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TORUS_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

bool c_bdd_torus::is_changed()
{
    return c_bdd_uv::is_changed() || needs_rebuild();
}

void c_bdd_torus::store_grid_state()
{
    c_bdd_uv::store_grid_state();
    built_radius_int = radius_int;
    built_phase_offset = phase_offset;
    built_phase_shift = phase_shift;
}

// Rows turn around the axis (u), columns around the tube (v). phase_shift
// twists the seam along u, phase_offset turns it.
void c_bdd_torus::compute_grid()
{
    const INT32 iu = axis_first, iv = axis_second, iw = model_axis;
    const FLOAT32 m = model_size[0] / 2 * radius_int;
    const FLOAT32 k = model_size[0] / 2 - m, d = model_size[1] / 2 - m, e = model_size[2] / 2;
    const FLOAT32 v_step = uv_column_step(v_range, grid_v);
    const FLOAT32 shift_start = phase_shift * (u_center - u_range / 2);
    const FLOAT32 shift_step = phase_shift * u_range / static_cast<FLOAT32>(grid_u > 1 ? grid_u - 1 : 1);
    for (INT32 i = 0; i < grid_u; ++i) {
        const FLOAT32 u = uv_row_value(u_center, u_range, grid_u, i);
        const FLOAT32 cu = cos_turn(u), su = sin_turn(u);
        const FLOAT32 v_start =
            v_center - v_range / 2 + shift_start + static_cast<FLOAT32>(i) * shift_step + phase_offset;
        for (INT32 j = 0; j < grid_v; ++j) {
            const FLOAT32 v = v_start + static_cast<FLOAT32>(j) * v_step;
            const FLOAT32 cv = cos_turn(v), sv = sin_turn(v);
            FLOAT32* p = points + 3 * (i * grid_v + j);
            FLOAT32* n = normals + 3 * (i * grid_v + j);
            p[iu] = center[iu] + cu * (k + m * cv);
            p[iv] = center[iv] + su * (d + m * cv);
            p[iw] = center[iw] + e * sv;
            n[iu] = e * cv * cu;
            n[iv] = e * cv * su;
            n[iw] = m * sv;
        }
    }
    store_grid_state();
}
