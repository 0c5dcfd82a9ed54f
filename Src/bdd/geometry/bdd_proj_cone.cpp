// The projection cone module (bdd_proj_cone.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_proj_cone.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_proj_cone::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define PROJ_CONE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&src_x, Fp32, "src_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_y, Fp32, "src_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_z, Fp32, "src_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_interpolation, Fp32, "src_interpolation", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_draw_cap, Bool, "src_draw_cap", 1, 0, 0, 1, nullptr, 0) \
    ROW(&dst_in_camera_space, Bool, "dst_in_camera_space", 1, 0, 0, 1, nullptr, 0) \
    ROW(&dst_x, Fp32, "dst_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_y, Fp32, "dst_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_z, Fp32, "dst_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_size_x, Fp32, "dst_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_size_y, Fp32, "dst_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_interpolation, Fp32, "dst_interpolation", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_draw_cap, Bool, "dst_draw_cap", 1, 0, 0, 1, nullptr, 0) \
    ROW(&side_draw, Bool, "side_draw", 1, 0, 0, 1, nullptr, 0)

const c_param_def params[] = {PROJ_CONE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_proj_cone::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_proj_cone::get_factory()
{
    static c_factory<c_bdd_proj_cone> factory("bdd_proj_cone", c_bdd::get_factory(), "Projection Cone", "bdd_proj_cone",
                                     "sub_menu=\"Helper\";");
    return &factory;
}

c_bdd_proj_cone::c_bdd_proj_cone(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_proj_cone::~c_bdd_proj_cone() = default;

void c_bdd_proj_cone::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {PROJ_CONE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
