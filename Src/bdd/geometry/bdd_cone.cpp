// The cone module (bdd_cone.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_cone.h"

#include <cmath>
#include <iterator>

#include "bdd/bdd_rows.h"
#include "bdd/geometry/uv_steps.h"
#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_cone::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define CONE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&center[0], Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[1], Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[2], Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&nb_u, Int32, "nb_u", 32, 24, 1, I_MAX, nullptr, 0) \
    ROW(&nb_v, Int32, "nb_v", 32, 2, 1, I_MAX, nullptr, 0) \
    ROW(&u_center, Fp32, "u_center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&u_range, Fp32, "u_range", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_center, Fp32, "v_center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_range, Fp32, "v_range", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&radius_top, Fp32, "radius_top", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Incomplete...", 1, 0, 0, 0, nullptr, KEPT) \
    ROW(&lissajous_ratio, Fp32, "lissajous_ratio", 2, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def params[] = {CONE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_cone::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_cone::get_factory()
{
    // The parent is the factory of c_bdd_uv, the class that also supplies the grid arrays and the
    // base change test used below.
    static c_factory<c_bdd_cone> factory("bdd_cone", c_bdd_uv::get_factory(), "Cone", "cone",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_cone::c_bdd_cone(c_factory_base* factory) : c_bdd_uv(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
    // The built_ values are those the grid was last computed with. None has been computed yet, so
    // they start with the opposite sign, which differs from the current values whenever these are
    // not zero.
    built_radius_top = -radius_top;
    built_lissajous_ratio = -lissajous_ratio;
}

c_bdd_cone::~c_bdd_cone() = default;

void c_bdd_cone::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {CONE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

bool c_bdd_cone::is_changed()
{
    // Either test is enough, and needs_rebuild is not called when the base already reports a
    // change.
    return c_bdd_uv::is_changed() || needs_rebuild();
}

void c_bdd_cone::store_grid_state()
{
    // A new parameter that shapes the cone needs its copy stored here too, since compute_grid
    // works from the built_ copies.
    c_bdd_uv::store_grid_state();
    built_radius_top = radius_top;
    built_lissajous_ratio = lissajous_ratio;
}

// The radius factor goes from 1 at v = -0.5 to radius_top at v = +0.5; the
// normal is the same along a row.
void c_bdd_cone::compute_grid()
{
    // Must come first: the lines below read built_radius_top and built_lissajous_ratio, which this
    // call refreshes.
    store_grid_state();
    const INT32 iu = axis_first, iv = axis_second, iw = model_axis;
    const FLOAT32 rt = built_radius_top, ratio = built_lissajous_ratio;
    const FLOAT32 sa = model_size[2];
    const FLOAT32 v_start = v_center - v_range / 2, v_step = uv_column_step(v_range, grid_v);
    for (INT32 i = 0; i < grid_u; ++i) {
        const FLOAT32 u = uv_row_value(u_center, u_range, grid_u, i);
        // Angles are in turns, so adding a quarter turns the sine into a cosine. A ratio of 1
        // gives an ellipse; other ratios give the sine its own frequency.
        const FLOAT32 cu = sin_turn(u + 0.25f), sl = sin_turn(ratio * u);
        const FLOAT32 x = model_size[0] / 2 * cu, y = model_size[1] / 2 * sl;
        // The third part tilts the normal by how fast the radius shrinks. A 2 by 2 by 1 cone with
        // rt = 0 gives (1, 0, 1) at u = 0, a 45 degree tilt; rt = 1 gives no tilt.
        FLOAT32 normal[3] = {sa * cu, sa * sl, (1 - rt) * std::sqrt(x * x + y * y)};
        const FLOAT32 len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // A flat shape with rt = 1 has a zero vector here, which stays zero instead of being
        // divided by zero.
        for (FLOAT32& c : normal)
            c = len > 0 ? c / len : 0.f;
        for (INT32 j = 0; j < grid_v; ++j) {
            const FLOAT32 v = v_start + static_cast<FLOAT32>(j) * v_step;
            // v is not clamped: with rt = 0, v = 0.75 gives -0.25, which puts the point on the
            // other side of the axis.
            const FLOAT32 r = (1 + rt) / 2 + v * (rt - 1);
            // Points along v are adjacent: with grid_v = 3, i = 2 and j = 1 is point 7, starting
            // at float 21.
            FLOAT32* p = points + 3 * (i * grid_v + j);
            FLOAT32* n = normals + 3 * (i * grid_v + j);
            p[iu] = center[iu] + r * x;
            p[iv] = center[iv] + r * y;
            p[iw] = center[iw] + sa * v;
            n[iu] = normal[0];
            n[iv] = normal[1];
            n[iw] = normal[2];
        }
    }
}

void c_bdd_cone::get_point_from_uv(FLOAT32* xyz, FLOAT32 u, FLOAT32 v)
{
    const FLOAT32* size = remembered.size;
    const FLOAT32 a = u * u_range + u_center;
    const FLOAT32 b = v * v_range + v_center;
    // Here b = 0 is the wide end and b = 1 the radius_top end, half a unit above the v of
    // compute_grid, hence b - 0.5 for the height. h already holds the halving, so it multiplies
    // full sizes: b = 0 gives 0.5, b = 1 gives half of built_radius_top.
    const FLOAT32 h = (1 + b * (built_radius_top - 1)) / 2;
    xyz[axis_first] = center[axis_first] + h * cos_turn(a) * size[0];
    xyz[axis_second] = center[axis_second] + h * sin_turn(built_lissajous_ratio * a) * size[1];
    xyz[model_axis] = center[model_axis] + size[2] * (b - 0.5f);
}
