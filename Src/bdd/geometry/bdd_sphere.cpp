// The sphere module (bdd_sphere.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_sphere.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "bdd/geometry/uv_steps.h"
#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_sphere::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define SPHERE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&center[0], Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[1], Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[2], Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&nb_u, Int32, "nb_u", 32, 12, 1, I_MAX, nullptr, 0) \
    ROW(&nb_v, Int32, "nb_v", 32, 12, 1, I_MAX, nullptr, 0) \
    ROW(&u_center, Fp32, "u_center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&u_range, Fp32, "u_range", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_center, Fp32, "v_center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_range, Fp32, "v_range", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def params[] = {SPHERE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_sphere::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_sphere::get_factory()
{
    static c_factory<c_bdd_sphere> factory("bdd_sphere", c_bdd_uv::get_factory(), "Sphere", "sphere",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_sphere::c_bdd_sphere(c_factory_base* factory) : c_bdd_uv(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_sphere::~c_bdd_sphere() = default;

void c_bdd_sphere::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {SPHERE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Longitude u along the rows, latitude v/2 along the columns: from the
// south pole to the north pole with the values at creation.
void c_bdd_sphere::compute_grid()
{
    const INT32 iu = axis_first, iv = axis_second, iw = model_axis;
    const FLOAT32 ru = model_size[0] / 2, rv = model_size[1] / 2, ra = model_size[2] / 2;
    const FLOAT32 v_start = v_center - v_range / 2, v_step = uv_column_step(v_range, grid_v);
    for (INT32 i = 0; i < grid_u; ++i) {
        const FLOAT32 u = uv_row_value(u_center, u_range, grid_u, i);
        const FLOAT32 cu = cos_turn(u), su = sin_turn(u);
        for (INT32 j = 0; j < grid_v; ++j) {
            const FLOAT32 phi = (v_start + static_cast<FLOAT32>(j) * v_step) / 2;
            const FLOAT32 cp = cos_turn(phi), sp = sin_turn(phi);
            FLOAT32* p = points + 3 * (i * grid_v + j);
            FLOAT32* n = normals + 3 * (i * grid_v + j);
            p[iu] = center[iu] + ru * cu * cp;
            p[iv] = center[iv] + rv * su * cp;
            p[iw] = center[iw] + ra * sp;
            n[iu] = ra * cu * cp;
            n[iv] = ra * su * cp;
            n[iw] = ra * sp;
        }
    }
    store_grid_state();
}
