// The cone module (bdd_cone.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_cone.h"

#include <iterator>

#include "bdd/bdd_rows.h"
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
    static c_factory<c_bdd_cone> factory("bdd_cone", c_bdd_uv::get_factory(), "Cone", "cone",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_cone::c_bdd_cone(c_factory_base* factory) : c_bdd_uv(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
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

void c_bdd_cone::compute_grid()
{
}
