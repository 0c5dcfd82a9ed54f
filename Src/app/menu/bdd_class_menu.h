#pragma once
// The menu of module classes in the application: the context-menu
// operations the module class branch builds its menu with, and the popup of
// that menu when a layer's module-class row is activated (its choice goes
// to the layer through c_menu::bdd_class). View thread only.
class c_param;

// Plugs the context-menu factory's operations into the module bases and the
// display-list ring into the environment's start-up; run at start.
void bdd_class_menu_plug();
// The module-class menu, built on first use (0 when no menu factory or class
// branch exists yet).
int bdd_class_menu_id();
// Pops the module-class menu up for the parameter's object (a layer's "bdd"
// row); true when shown.
bool bdd_class_menu_open(c_param* param);
