#pragma once
// What the object folder needs of the module tree's traxs (tree/traxs.h):
// which objects are traxs, the groups of traxs a parameter file names, and
// the current module. Plugged by the module tree (tree/object_links.h
// tree_object_links_plug: at start, and by the first group or trax it
// makes). While a pointer is null there is no trax, no group and no
// current module. View thread only.
#include "base/types.h"

class c_obj_ui;

struct object_tree_services {
    // Whether the object is a live trax.
    bool (*is_trax)(const c_obj_ui* obj) = nullptr;
    // The group of traxs a parameter file's reference names by its letter:
    // 'G' the global group, 'L' the layers being loaded, 'M' the module being
    // loaded. False when that owner doesn't exist (yet), else true with the
    // group in *group (null when the owner has none).
    bool (*group_of)(char kind, c_obj_ui** group) = nullptr;
    // Trax i (from 0) of a group, made on first use; null outside the group.
    c_obj_ui* (*group_get)(c_obj_ui* group, INT32 i) = nullptr;
    // Unplugs every trax of a group.
    void (*group_unplug_all)(c_obj_ui* group) = nullptr;
    // The module being loaded, saved or edited (null without one) and a
    // module's group of traxs (null when it has none).
    c_obj_ui* (*module_current)() = nullptr;
    c_obj_ui* (*module_group)(c_obj_ui* module) = nullptr;
    // The module container's current module (null without one).
    c_obj_ui* (*module_shown)() = nullptr;
};
extern object_tree_services object_tree_service;

// Whether the object is a live trax (false while unplugged).
inline bool object_is_trax(const c_obj_ui* obj)
{
    return object_tree_service.is_trax != nullptr && object_tree_service.is_trax(obj);
}
