// The 3D text module (bdd_text.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/object/bdd_text.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_text::get_factory();

const char* const axe_labels[] = {"X", "Y", "Z", nullptr};
const char* const type_labels[] = {"WUX_LINE",     "GLUT_LINE",    "FONT_TEXTURE", "FONT_BUFFER",
                                   "FONT_OUTLINE", "FONT_POLYGON", "FONT_EXTRUDE", "FONT_BITMAP",
                                   "FONT_PIXMAP",  "FONT_SDF",     nullptr};
const char* const alignment_labels[] = {"Left", "Center", "Justify", "Right", nullptr};
const char* const alignment_vertical_labels[] = {"top_line", "middle", "bottom_line", nullptr};
const char* const text_justification_labels[] = {"Left", "Center", "Justify", "Right", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TEXT_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin_x, Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_y, Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_z, Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 1, 0, 0, 2, axe_labels, 0) \
    ROW(&type, Symbolic, "type", 1, 2, 0, 9, type_labels, 0) \
    ROW(&font, Int32, "font", 0, 1, 0, 63, nullptr, 0) \
    ROW(&font_name, String, "font_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&font_char_count, Int32, "font_char_count", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&buffer_id, Int32, "buffer_id", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&alignment, Symbolic, "alignment", 0, 3, 0, 3, alignment_labels, 0) \
    ROW(&alignment_vertical, Symbolic, "alignment_vertical", 2, 0, 0, 2, alignment_vertical_labels, 0) \
    ROW(&text_justification, Symbolic, "text_justification", 3, 0, 0, 3, text_justification_labels, 0) \
    ROW(&interline, Fp32, "interline", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&line_lenght, Fp32, "line_lenght", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&depth, Fp32, "depth", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&outset, Fp32, "outset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_front, Bool, "render_front", 0, 1, 0, 1, nullptr, 0) \
    ROW(&render_side, Bool, "render_side", 0, 1, 0, 1, nullptr, 0) \
    ROW(&render_back, Bool, "render_back", 0, 1, 0, 1, nullptr, 0) \
    ROW(&use_display_list, Bool, "use_display_list", 0, 1, 0, 1, nullptr, 0) \
    ROW(&face_size, Int32, "face_size", 24, 12, 2, 65535, nullptr, 0) \
    ROW(&face_dpi, Int32, "face_dpi", 96, 72, 4, 4095, nullptr, 0) \
    ROW(&displacement_x, Fp32, "displacement_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&displacement_y, Fp32, "displacement_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&displacement_z, Fp32, "displacement_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_bbox, Bool, "draw_bbox", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Out...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&width, Fp32, "width", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&height, Fp32, "height", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&generate_trig, Bool, "generate_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&generate_index, Int32, "generate_index", 1, 0, 0, 99, nullptr, 0) \
    ROW(&generating, Bool, "generating", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&generate_done, Bool, "generate_done", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&text, String, "text", 0, 0, 0, 0, nullptr, 0)

const c_param_def params[] = {TEXT_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_text::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_text::get_factory()
{
    static c_factory<c_bdd_text> factory("bdd_text", c_bdd::get_factory(), "Text 3D", "text",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_text::c_bdd_text(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_text::~c_bdd_text() = default;

void c_bdd_text::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TEXT_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
