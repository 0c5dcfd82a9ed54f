// Settles the pending attachments of the program's context menus.
// View thread only.
#include "app/menu/menu_attach.h"

#include "app/menu/system_context_menu.h"

void menu_attach_all()
{
    c_system_context_menu_factory* factory = c_system_context_menu_factory::peek_instance();
    if (factory)
        factory->attach_settle();
}
