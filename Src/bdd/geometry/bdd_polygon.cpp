// The polygon module (bdd_polygon.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_polygon.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_polygon::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define POLYGON_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin_x, Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_y, Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_z, Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_nb, Int32, "point_nb", 0, 3, 0, 16, nullptr, 0) \
    ROW(&use_quad, Bool, "use_quad", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_polygon, Bool, "draw_polygon", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_polyline, Bool, "draw_polyline", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_polyline_special, Bool, "draw_polyline_special", 1, 0, 0, 1, nullptr, 0) \
    ROW(&polyline_width, Fp32, "polyline_width", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_line, Bool, "draw_line", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_line_close, Bool, "draw_line_close", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "points_1_8...", 24, 0, 0, 0, nullptr, KEPT) \
    ROW(&point_01_u, Fp32, "point_01_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_01_v, Fp32, "point_01_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_01_axe, Fp32, "point_01_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_02_u, Fp32, "point_02_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_02_v, Fp32, "point_02_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_02_axe, Fp32, "point_02_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_03_u, Fp32, "point_03_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_03_v, Fp32, "point_03_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_03_axe, Fp32, "point_03_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_04_u, Fp32, "point_04_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_04_v, Fp32, "point_04_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_04_axe, Fp32, "point_04_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_05_u, Fp32, "point_05_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_05_v, Fp32, "point_05_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_05_axe, Fp32, "point_05_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_06_u, Fp32, "point_06_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_06_v, Fp32, "point_06_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_06_axe, Fp32, "point_06_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_07_u, Fp32, "point_07_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_07_v, Fp32, "point_07_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_07_axe, Fp32, "point_07_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_08_u, Fp32, "point_08_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_08_v, Fp32, "point_08_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_08_axe, Fp32, "point_08_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "points_9_16...", 24, 0, 0, 0, nullptr, KEPT) \
    ROW(&point_09_u, Fp32, "point_09_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_09_v, Fp32, "point_09_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_09_axe, Fp32, "point_09_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_10_u, Fp32, "point_10_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_10_v, Fp32, "point_10_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_10_axe, Fp32, "point_10_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_11_u, Fp32, "point_11_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_11_v, Fp32, "point_11_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_11_axe, Fp32, "point_11_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_12_u, Fp32, "point_12_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_12_v, Fp32, "point_12_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_12_axe, Fp32, "point_12_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_13_u, Fp32, "point_13_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_13_v, Fp32, "point_13_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_13_axe, Fp32, "point_13_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_14_u, Fp32, "point_14_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_14_v, Fp32, "point_14_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_14_axe, Fp32, "point_14_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_15_u, Fp32, "point_15_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_15_v, Fp32, "point_15_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_15_axe, Fp32, "point_15_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_16_u, Fp32, "point_16_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_16_v, Fp32, "point_16_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_16_axe, Fp32, "point_16_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0)

const c_param_def params[] = {POLYGON_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_polygon::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_polygon::get_factory()
{
    static c_factory<c_bdd_polygon> factory("bdd_polygon", c_bdd_multiple::get_factory(), "Polygon", "bdd_polygon",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_polygon::c_bdd_polygon(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_polygon::~c_bdd_polygon() = default;

void c_bdd_polygon::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {POLYGON_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
