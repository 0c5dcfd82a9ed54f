// The GL and scene module classes without code of their own yet
// (gl_modules.h): factories, construction and destruction; and the list of
// the folder's classes. View thread only.
#include "bdd/gl/gl_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/gl/bdd_fbx.h"
#include "bdd/gl/bdd_opencl_part.h"
#include "files/pref/pref.h"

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
c_bdd_ui_pref::c_bdd_ui_pref(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
    if (pref_links.bdd_ui_pref == nullptr)
        pref_links.bdd_ui_pref = this;
}
c_bdd_ui_pref::~c_bdd_ui_pref()
{
    if (pref_links.bdd_ui_pref == this)
        pref_links.bdd_ui_pref = nullptr;
}
void c_bdd_ui_pref::param_bind()
{
    attach_name_param();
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
