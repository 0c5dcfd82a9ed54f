// The 2D text module (bdd_tex2d.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/object/bdd_tex2d.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_tex2d::get_factory();

const char* const axe_labels[] = {"X", "Y", "Z", nullptr};
const char* const type_labels[] = {"GLUT_LINE", "WUX_LINE", "FONT_OUTLINE", "FONT_FILL",
                                   "FONT_FILL_THEN_OUTLINE", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TEX2D_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin_x, Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_y, Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_z, Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 1, 0, 0, 2, axe_labels, 0) \
    ROW(&type, Symbolic, "type", 0, 3, 0, 4, type_labels, 0) \
    ROW(&font, Int32, "font", 0, 1, 0, 63, nullptr, 0) \
    ROW(&align_horizontal, Fp32, "align_horizontal", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&align_vertical, Fp32, "align_vertical", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&interline, Fp32, "interline", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_point, Bool, "draw_point", 1, 0, 0, 1, nullptr, 0) \
    ROW(&generate_trig, Bool, "generate_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&generate_index, Int32, "generate_index", 1, 0, 0, 99, nullptr, 0) \
    ROW(&generating, Bool, "generating", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&generate_done, Bool, "generate_done", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&text, String, "text", 0, 0, 0, 0, nullptr, 0)

const c_param_def params[] = {TEX2D_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_tex2d::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_tex2d::get_factory()
{
    static c_factory<c_bdd_tex2d> factory("bdd_tex2d", c_bdd::get_factory(), "Text 2D", "tex2d",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_tex2d::c_bdd_tex2d(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_tex2d::~c_bdd_tex2d() = default;

void c_bdd_tex2d::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TEX2D_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
