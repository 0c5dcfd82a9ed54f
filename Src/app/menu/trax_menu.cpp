// The trax type menu: one sub-menu per type group, each item a type whose
// command number is the type number; choosing one sets the type of the
// trax in focus. View thread (the thread that builds and answers menus).
#include "app/menu/trax_menu.h"

#include <vector>

#include "app/menu/system_context_menu.h"
#include "object/param_focus.h"
#include "tree/trax_types.h"
#include "tree/traxs.h"

namespace c_menu {

void trax_type(int type)
{
    c_obj_ui* obj = param_focus_get_obj();
    if (obj == nullptr || !is_trax(obj) || type < 0 || type >= TRAX_TYPE_NB)
        return;
    static_cast<c_trax*>(obj)->Fn = type;
}

}  // namespace c_menu

INT32 trax_type_menu_build()
{
    c_system_context_menu_factory* factory = c_system_context_menu_factory::peek_instance();
    if (factory == nullptr)
        return 0;
    std::vector<int> menus;
    menus.reserve(TRAX_GROUP_NB);
    for (const trax_group_rec& g : trax_groups) {
        menus.push_back(c_system_context_menu::create_ptr(&c_menu::trax_type));
        for (INT32 t = g.first; t <= g.last; t++)
            c_system_context_menu::insert_item(trax_type_name(t), t);
    }
    const int root = c_system_context_menu::create_ptr(&c_menu::trax_type);
    factory->find(root);
    for (INT32 g = 0; g < TRAX_GROUP_NB; g++)
        factory->add_sub_menu(trax_groups[g].name, menus[static_cast<size_t>(g)]);
    return root;
}

void (*trax_menu_popup)(INT32 menu_id) = nullptr;

INT32 trax_type_menu_open()
{
    static INT32 root = 0;
    c_system_context_menu_factory* factory = c_system_context_menu_factory::peek_instance();
    if (factory == nullptr)
        return 0;
    if (root <= 0 || factory->menu(root) == nullptr)
        root = trax_type_menu_build();
    if (root > 0 && trax_menu_popup)
        trax_menu_popup(root);
    return root;
}
