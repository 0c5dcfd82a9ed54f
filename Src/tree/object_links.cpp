// The module tree's links into the object folder (object_links.h). View
// thread only.
#include "tree/object_links.h"

#include "object/obj_ui.h"
#include "object/tree_links.h"
#include "tree/module.h"
#include "tree/traxs.h"

// Only stores pointers to functions that capture nothing, so a repeated call leaves the service as
// it was.
void tree_object_links_plug()
{
    object_tree_service.is_trax = &is_trax;
    // The result says whether the kind's holder exists now, not whether a group was found: true
    // can come with a null group, while false leaves the caller's pointer untouched.
    object_tree_service.group_of = [](char kind, c_obj_ui** group) {
        c_traxs* traxs = nullptr;
        switch (kind) {
        case 'G':
            if (traxs_app_object == nullptr)
                return false;
            traxs = traxs_global;
            break;
        case 'L':
            if (layers_being_loaded == nullptr)
                return false;
            // With the getter not yet plugged, 'L' still answers true, with a null group.
            traxs = layers_get_traxs ? layers_get_traxs(layers_being_loaded) : nullptr;
            break;
        case 'M':
            if (module_being_loaded == nullptr)
                return false;
            traxs = module_get_traxs ? module_get_traxs(module_being_loaded) : nullptr;
            break;
        default:
            return false;
        }
        *group = traxs;
        return true;
    };
    object_tree_service.group_get = [](c_obj_ui* group, INT32 i) -> c_obj_ui* {
        // The cast is unchecked, so the group must really be a c_traxs, as those from group_of
        // are.
        return group ? static_cast<c_traxs*>(group)->get(i) : nullptr;
    };
    object_tree_service.group_unplug_all = [](c_obj_ui* group) {
        if (group)
            static_cast<c_traxs*>(group)->unplug_all();
    };
    object_tree_service.module_current = []() -> c_obj_ui* { return module_current; };
    object_tree_service.module_shown = []() -> c_obj_ui* { return c_module::cur; };
    object_tree_service.module_group = [](c_obj_ui* module) -> c_obj_ui* {
        // The module is passed on untested; only the getter's presence is checked.
        return module_get_traxs ? module_get_traxs(module) : nullptr;
    };
}
