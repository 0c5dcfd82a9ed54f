#pragma once
// Self-checks of the object model, run from the developer test menu: the
// registry template, the list of class factories, the class tree, the
// factories against their objects, creation and destruction of the idle
// classes, and the objects outside the tree. Findings go to the console with
// the raw print, inconsistencies with the error print. View thread only.
// c_factory_base::check_all_obj is declared with the factory.
#include "base/types.h"

class c_factory_base;

// Exercises c_registry with three instances and lists the int one.
void registry_test();
// Lists every factory: label, file extension or filter, properties, class path.
void factory_list();
// Checks that each factory's `derived` set holds exactly the factories that
// name it as super, depth first from f.
void check_hierarchy(c_factory_base* f);
// Prints the class tree from f with the live object counts.
void print_class_tree(c_factory_base* f, INT32 depth = 1);
// Creates and destroys one object of every concrete class without a live
// object.
void create_destroy_idle();
// Lists the objects without a parent (errors) and those directly under the
// root (verbose).
void report_roots();
