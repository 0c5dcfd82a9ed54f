// The application core's links into the object folder (object_links.h).
// Plugged once at start; the menus are made on the view thread.
#include "app/object_links.h"

#include "app/menu/system_context_menu.h"
#include "files/env/app_helpers.h"
#include "object/bind.h"
#include "object/param_focus.h"

void app_object_links_plug()
{
    // The focus status line becomes the main window's title.
    param_focus_title_set = &main_window_set_title;
    bind_menu_service.create = [](context_menu_callback callback) -> INT32 {
        return c_system_context_menu::create_ptr(callback);
    };
    bind_menu_service.insert_item = [](C_PCHAR text, INT32 id) { c_system_context_menu::insert_item(text, id); };
    bind_menu_service.add_sub_menu = [](C_PCHAR text, INT32 sub_menu_id) {
        // Without a factory, asking for it reports the missing instance.
        if (c_system_context_menu_factory* factory = c_system_context_menu_factory::peek_instance())
            factory->add_sub_menu(text, sub_menu_id);
        else
            c_system_context_menu_factory::get_instance();
    };
    bind_menu_service.find = [](INT32 menu_id) {
        c_system_context_menu_factory* factory = c_system_context_menu_factory::get_instance();
        if (factory == nullptr)
            return false;
        factory->find(menu_id);
        return true;
    };
    bind_menu_service.change_sub_menu = [](INT32 k, C_PCHAR text, INT32 sub_menu_id) {
        if (c_system_context_menu_factory* factory = c_system_context_menu_factory::peek_instance())
            factory->change_sub_menu(k, text, sub_menu_id);
    };
}
