// The circle module (bdd_circle.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_circle.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_circle::get_factory();

const char* const draw_kind_labels[] = {"LINE", "POLYGON", "TRIANGLE", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define CIRCLE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&point_nb, Int32, "point_nb", 3, 32, 3, I_MAX, nullptr, 0) \
    ROW(&draw_kind, Symbolic, "draw", 1, 2, 0, 2, draw_kind_labels, 0) \
    ROW(&symmetry, Bool, "symmetry", 1, 0, 0, 1, nullptr, 0) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&normal_x, Fp32, "normal_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&normal_y, Fp32, "normal_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&normal_z, Fp32, "normal_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&angle_offset, Fp32, "angle_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&direct, Bool, "direct", 1, 0, 0, 1, nullptr, 0) \
    ROW(&spirograph, Bool, "spirograph", 1, 0, 0, 1, nullptr, 0) \
    ROW(&radius_1, Fp32, "radius_1", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&freq_1, Fp32, "freq_1", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&radius_2, Fp32, "radius_2", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&freq_2, Fp32, "freq_2", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def params[] = {CIRCLE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_circle::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_circle::get_factory()
{
    static c_factory<c_bdd_circle> factory("bdd_circle", c_bdd_multiple::get_factory(), "Circle", "circle",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_circle::c_bdd_circle(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_circle::~c_bdd_circle() = default;

void c_bdd_circle::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {CIRCLE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
