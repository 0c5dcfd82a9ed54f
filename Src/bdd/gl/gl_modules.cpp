// The GL and scene module classes without code of their own yet
// (gl_modules.h): factories, construction and destruction; and the list of
// the folder's classes. View thread only.
#include "bdd/gl/gl_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/gl/bdd_fbx.h"
#include "bdd/gl/bdd_opencl_part.h"
#include "bdd/bdd_rows.h"
#include "files/pref/pref.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/root.h"

using bdd_catalogue::name_rows;
using bdd_catalogue::NAME_ROW_NB;

BDD_CATALOGUE_FACTORY(c_bdd_draw_instance, c_bdd, "bdd_draw_instance", "Draw instanced", "draw_instance",
                      "sub_menu = \"GOL\";")
c_bdd_draw_instance::c_bdd_draw_instance(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
}
void c_bdd_draw_instance::param_bind()
{
    attach_name_param();
}

BDD_CATALOGUE_FACTORY(c_bdd_mesh_static, c_bdd, "bdd_mesh_static", "FBX file", "bdd_mesh_static",
                      "sub_menu = \"Test\";")
c_bdd_mesh_static::c_bdd_mesh_static(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
}
void c_bdd_mesh_static::param_bind()
{
    attach_name_param();
}

BDD_CATALOGUE_FACTORY(c_bdd_gl_part, c_bdd, "bdd_gl_part", "GL Part", "bdd_gl_part", "sub_menu=\"Point\";")
c_bdd_gl_part::c_bdd_gl_part(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
}
void c_bdd_gl_part::param_bind()
{
    attach_name_param();
}

BDD_CATALOGUE_FACTORY(c_bdd_tobrin, c_bdd_multiple, "bdd_tobrin", "bdd de test pour tobrin", "bdd_tobrin",
                      "sub_menu=\"Test\";")
c_bdd_tobrin::c_bdd_tobrin(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
}
void c_bdd_tobrin::param_bind()
{
    attach_name_param();
}

BDD_CATALOGUE_FACTORY(c_bdd_cell_draw, c_bdd, "bdd_cell_draw", "Cell Draw", "bdd_cell_draw", "sub_menu=\"UI\";")
c_bdd_cell_draw::c_bdd_cell_draw(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
}
c_bdd_cell_draw::~c_bdd_cell_draw()
{
    if (pref_links.cell_draw == this)
        pref_links.cell_draw = nullptr;
}
void c_bdd_cell_draw::param_bind()
{
    attach_name_param();
}
void c_bdd_cell_draw::update()
{
    pref_links.cell_draw = this;
}

BDD_CATALOGUE_FACTORY(c_bdd_ui_pref, c_bdd, "bdd_ui_pref", "UI Preference for bdd", "bdd_ui_pref",
                      "sub_menu=\"UI\";")

c_bdd_ui_pref* c_bdd_ui_pref::global_pref = nullptr;
c_bdd_ui_pref* c_bdd_ui_pref::cur = nullptr;

namespace {

using namespace bdd_rows;

// One colour group: red, green, blue, grey, alpha, then its line size.
#define UI_PREF_COLOR(group, prefix)                                                                 \
    ROW(nullptr, Fp32, prefix "_color_red", 1, 1, -F_MAX, F_MAX, nullptr, 0)                        \
    ROW(nullptr, Fp32, prefix "_color_green", 1, 1, -F_MAX, F_MAX, nullptr, 0)                      \
    ROW(nullptr, Fp32, prefix "_color_blue", 1, 1, -F_MAX, F_MAX, nullptr, 0)                       \
    ROW(nullptr, Fp32, prefix "_color_grey", 1, 1, -F_MAX, F_MAX, nullptr, 0)                       \
    ROW(nullptr, Fp32, prefix "_color_alpha", 1, 1, -F_MAX, F_MAX, nullptr, 0)
#define UI_PREF_SIZE(prefix) ROW(nullptr, Fp32, prefix "_line_size", 1, 1, 0.001f, F_MAX, nullptr, 0)
#define ROW BDD_ROW_DEF
const c_param_def ui_pref_params[] = {
    BDD_HEAD_ROWS(BDD_ROW_DEF)
    ROW(nullptr, Group, "Background...", 5, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(0, "background")
    ROW(nullptr, Group, "Construction...", 6, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(1, "construction") UI_PREF_SIZE("construction")
    ROW(nullptr, Group, "Frame...", 6, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(2, "frame") UI_PREF_SIZE("frame")
    ROW(nullptr, Group, "Frame_sub...", 6, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(3, "frame_sub") UI_PREF_SIZE("frame_sub")
    ROW(nullptr, Group, "Output...", 6, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(4, "output") UI_PREF_SIZE("output")
};
#undef ROW
static_assert(std::size(ui_pref_params) == c_bdd_ui_pref::PARAM_NB, "37 rows");

}  // namespace

c_bdd_ui_pref::c_bdd_ui_pref(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(ui_pref_params, PARAM_NB);
}

c_bdd_ui_pref::~c_bdd_ui_pref()
{
    if (cur == this)
        cur = nullptr;
    if (global_pref == this)
        global_pref = nullptr;
    if (pref_links.bdd_ui_pref == this)
        pref_links.bdd_ui_pref = nullptr;
}

void c_bdd_ui_pref::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    INT32 row = attach_layer_params();
    for (INT32 e = 0; e < UI_ENTRY_NB; e++) {
        row++;  // the group title
        entry& c = entries[e];
        FLOAT32* const values[] = {&c.red, &c.green, &c.blue, &c.grey, &c.alpha};
        for (FLOAT32* v : values)
            _params.get_param(row++)->value = v;
        if (e != UI_BACKGROUND)
            _params.get_param(row++)->value = &line_sizes[e];
    }
}

void c_bdd_ui_pref::send(const c_bdd_ui_pref* pref, INT32 index, FLOAT32 alpha_factor)
{
    if (pref == nullptr)
        pref = global_pref;
    if (index < 0 || index >= UI_ENTRY_NB)
        return;
    static const c_bdd_ui_pref::entry white;
    const entry& c = pref ? pref->entries[index] : white;
    GOL::set_color(c.grey * c.red, c.grey * c.green, c.grey * c.blue, c.alpha * alpha_factor);
    FLOAT32 node = 1;
    bool smooth = false;
    if (bdd_layer_service.line_style == nullptr || !bdd_layer_service.line_style(&node, &smooth))
        node = 1;
    FLOAT32 w = (pref ? pref->line_sizes[index] : 1.f) * node;
    if (w <= 0)
        w = 0.0001f;
    GOL::set_line_width(w);
}

void c_bdd_ui_pref::set_gl_color(INT32 index)
{
    send(cur, index, 1);
}

void c_bdd_ui_pref::set_gl_output_color(FLOAT32 alpha_factor)
{
    send(cur, UI_OUTPUT, alpha_factor);
}

void c_bdd_ui_pref::get_color_256(INT32 index, INT32 out[4])
{
    const c_bdd_ui_pref* pref = cur ? cur : global_pref;
    if (index < 0 || index >= UI_ENTRY_NB) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    static const c_bdd_ui_pref::entry white;
    const entry& c = pref ? pref->entries[index] : white;
    out[0] = static_cast<INT32>(c.grey * c.red * 256);
    out[1] = static_cast<INT32>(c.grey * c.green * 256);
    out[2] = static_cast<INT32>(c.grey * c.blue * 256);
    out[3] = static_cast<INT32>(c.alpha * 256);
}

c_bdd_ui_pref* c_bdd_ui_pref::get_global()
{
    if (global_pref == nullptr) {
        global_pref = c_obj_ui::obj_new<c_bdd_ui_pref>(c_root::pref_node());
        pref_links.bdd_ui_pref = global_pref;
    }
    cur = global_pref;
    return global_pref;
}

c_bdd_ui_pref* c_bdd_ui_pref::select_global()
{
    cur = global_pref;
    return global_pref;
}

c_factory_base* const* gl_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_draw_instance::get_factory(), c_bdd_fbx::get_factory(),          c_bdd_mesh_static::get_factory(),
        c_bdd_gl_part::get_factory(),       c_bdd_opencl_part::get_factory(),  c_bdd_clear_screen::get_factory(),
        c_bdd_tobrin::get_factory(),        c_bdd_cell_draw::get_factory(),    c_bdd_ui_pref::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
