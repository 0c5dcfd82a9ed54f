#pragma once
// The menu of module classes in the application: the context-menu
// operations the module class branch builds its menu with (its choice goes
// to the layer through c_menu::bdd_class). View thread only.
class c_param;

// Plugs the context-menu factory's operations into the module bases and the
// display-list ring into the environment's start-up; run at start.
void bdd_class_menu_plug();
// The module-class menu, built on first use (0 when no menu factory or class
// branch exists yet).
int bdd_class_menu_id();
