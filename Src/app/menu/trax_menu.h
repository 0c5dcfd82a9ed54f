#pragma once
// The trax type menu: one sub-menu per type group, each item a type whose
// command number is the type number. View thread.
#include "base/types.h"

// The type menu through the context-menu factory: 36 group menus of type
// items (command = type number) under one root menu whose id it gives (0
// without a factory). The handler sets Fn of the trax in focus.
INT32 trax_type_menu_build();
// The type menu made once (again when the factory no longer holds it) and
// shown through trax_menu_popup; its root id, 0 without a menu factory.
INT32 trax_type_menu_open();
namespace c_menu {
// The type menu's callback: the trax in focus of the parameter list takes
// the type as its Fn; nothing for another object or a type outside the
// table.
void trax_type(int type);
}  // namespace c_menu
