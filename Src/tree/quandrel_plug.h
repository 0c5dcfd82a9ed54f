#pragma once
// The Quandrel navigation object's frame update: once, the layers groups it
// works with are looked up in the module list ("Mocap" with its
// motion-capture module, "Quandrel" with its tube path, "Trallisk" for the
// deformer node of its first layer); afterwards each frame runs one
// navigation step along the motion-capture path. View thread only.
#include "base/types.h"
#include "object/obj_link.h"

class c_obj_ui;
class c_quandrel;
struct quandrel_nav;

// Sets the frame's quandrel_update hook (called by tree_plug).
void quandrel_plug();
// The object's update: nothing while it is inactive; the lookup at the
// first active update after start (no step then), later one navigation step
// when a motion-capture module was found.
void quandrel_update(c_quandrel* q);
// The same for either form (the module c_bdd_quandrel through
// quandrel_service): owner's active flag, its own lookup once per process.
void quandrel_nav_update(c_obj_ui* owner, quandrel_nav* q, bool module_form);
// What a form's lookup found (null: none, or deleted since), and whether
// its lookup is still due. Each form keeps its own record.
struct quandrel_found {
    c_obj_link<c_obj_ui> mocap_group;
    c_obj_link<c_obj_ui> mocap;
    c_obj_link<c_obj_ui> tube_group;
    c_obj_link<c_obj_ui> tube;
    c_obj_link<c_obj_ui> def_node;
    bool lookup_due = true;
};
// The object's record and the module form's.
extern quandrel_found quandrel_lookup;
extern quandrel_found quandrel_module_lookup;
