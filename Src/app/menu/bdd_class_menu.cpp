// The menu of module classes in the application (bdd_class_menu.h): the
// module bases' menu operations on the context-menu factory, the menu built
// once from the class branch, and its popup from a layer's class row. View
// thread only.
#include "app/menu/bdd_class_menu.h"

#include "app/input/param_activate.h"
#include "app/menu/system_context_menu.h"
#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "files/env/env.h"
#include "object/param.h"
#include "object/param_focus.h"

namespace {

int menu_id = 0;

c_system_context_menu_factory* factory()
{
    return c_system_context_menu_factory::peek_instance();
}

}  // namespace

void bdd_class_menu_plug()
{
    bdd_menu_services& m = bdd_menu_service;
    m.create = [](bdd_menu_callback callback) { return c_system_context_menu::create_ptr(callback); };
    m.find = [](int id) {
        if (c_system_context_menu_factory* f = factory())
            f->find(id);
    };
    m.add_item = [](C_PCHAR text, INT32 id) {
        c_system_context_menu_factory* f = factory();
        return f && f->add_item(text, id);
    };
    m.add_sub_menu = [](C_PCHAR title, int id) {
        c_system_context_menu_factory* f = factory();
        return f && f->add_sub_menu(title, id);
    };
    qvk_env::env_services.display_lists_init = &c_bdd::c_init;
}

int bdd_class_menu_id()
{
    c_system_context_menu_factory* f = factory();
    if (f == nullptr || c_bdd::g.branch == nullptr)
        return 0;
    if (menu_id != 0 && f->menu(menu_id))
        return menu_id;
    menu_id = c_system_context_menu::create_ptr(&c_menu::bdd_class);
    if (menu_id > 0)
        c_bdd::g.branch->build_menu(menu_id, &c_menu::bdd_class);
    return menu_id;
}
