// The motion-capture modules' layers groups (mocap_group_plug.h): a group
// is looked up by name in the application module being updated.
#include "tree/mocap_group_plug.h"

#include "bdd/object/mocap_groups.h"
#include "tree/layers.h"
#include "tree/module.h"

void mocap_group_plug()
{
    mocap_group_service.find = [](C_PCHAR name) -> c_obj_ui* {
        return c_module::cur != nullptr ? c_module::cur->name_map.find(name) : nullptr;
    };
}
