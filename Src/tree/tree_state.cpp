// The module tree's shared drawing state and helpers (tree_state.h). View
// thread only.
#include "tree/tree_state.h"

#include "base/print.h"
#include "object/factory.h"
#include "object/obj_ui.h"

bool draw_primary_pass = true;
multi_screen_services multi_screen_service;

c_obj_ui* tree_obj_new(C_PCHAR class_name, c_obj_ui* parent)
{
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (factory == nullptr)
        return nullptr;
    c_obj_ui* obj = factory->create_obj();
    if (obj == nullptr) {
        print_error("%s() can't allocate object", "c_obj_ui::obj_new");
        return nullptr;
    }
    obj->place_under(parent);
    return obj;
}

c_obj_ui* tree_first_of(C_PCHAR class_name)
{
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (factory == nullptr)
        return nullptr;
    for (c_obj_ui* obj : factory->objs)
        if (obj && obj_id_is_live(obj->_id))
            return obj;
    return nullptr;
}

void tree_drop_controls(char* text)
{
    if (text == nullptr)
        return;
    char* out = text;
    for (char* in = text; *in; in++)
        if (static_cast<unsigned char>(*in) >= 32)
            *out++ = *in;
    *out = 0;
}

void (*tree_menus_attach)() = nullptr;
