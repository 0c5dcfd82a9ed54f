// The line module (bdd_line.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_line.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_line::get_factory();

const char* const origin_draw_text_labels[] = {"No", "X", "Y", "Z", "Billboard", nullptr};
const char* const point_draw_text_labels[] = {"No", "X", "Y", "Z", "Billboard", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define LINE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin_x, Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_y, Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_z, Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_draw_text, Symbolic, "origin_draw_text", 1, 0, 0, 4, origin_draw_text_labels, 0) \
    ROW(&origin_text, String, "origin_text", 0, 0, 0, 0, nullptr, 0) \
    ROW(&point_x, Fp32, "point_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_y, Fp32, "point_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_z, Fp32, "point_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_draw_text, Symbolic, "point_draw_text", 1, 0, 0, 4, point_draw_text_labels, 0) \
    ROW(&point_text, String, "point_text", 0, 0, 0, 0, nullptr, 0)

const c_param_def params[] = {LINE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_line::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_line::get_factory()
{
    static c_factory<c_bdd_line> factory("bdd_line", c_bdd_multiple::get_factory(), "Line", "bdd_line",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_line::c_bdd_line(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
    // Both texts start empty whatever their rows give.
    origin_text.clear();
    point_text.clear();
}

c_bdd_line::~c_bdd_line() = default;

void c_bdd_line::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {LINE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
