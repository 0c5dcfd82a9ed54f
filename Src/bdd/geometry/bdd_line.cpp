// The line module (bdd_line.h): its factory, built first, then its
// parameter table; the binding of the rows to the members; its update and
// draws.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_line.h"

#include <iterator>

#include "bdd/bdd_multiple.h"
#include "bdd/bdd_rows.h"
#include "bdd/geometry/bdd_null.h"
#include "draw/lines.h"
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

void c_bdd_line::update()
{
    INT32 axis = 2;
    if (bdd_layer_service.model)
        bdd_layer_service.model(&axis, scale);
}

void c_bdd_line::draw_single()
{
    const FLOAT32 a[3] = {origin_x, origin_y, origin_z};
    const FLOAT32 b[3] = {point_x, point_y, point_z};
    draw_marker(a, scale, true, origin_draw_text, origin_text);
    draw_marker(b, scale, true, point_draw_text, point_text);
    draw_line_3d(a[0], a[1], a[2], b[0], b[1], b[2]);
}

void c_bdd_line::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    // Two copies in a row: nb_u 2, nb 1, steps 1.
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_uvw(2, 1, 1));
    const FLOAT32 a[3] = {origin_x, origin_y, origin_z};
    const FLOAT32 b[3] = {point_x, point_y, point_z};
    if (m.draw_instance) {
        m.draw_instance(node, a);
        m.draw_instance(node, b);
    }
}
