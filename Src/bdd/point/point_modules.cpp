// The list of the point, particle and voxel module classes of this folder
// (point_modules.h). View thread only.
#include "bdd/point/point_modules.h"

#include <iterator>

#include "bdd/object/bdd_mocap.h"
#include "bdd/point/bdd_blob.h"

c_factory_base* const* point_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_stroke::get_factory(),        c_bdd_voxel::get_factory(),
        c_bdd_particle::get_factory(),      c_bdd_point::get_factory(),
        c_bdd_point_network::get_factory(), c_bdd_point_network_2003tm::get_factory(),
        c_bdd_dravik_2003tm::get_factory(), c_bdd_array::get_factory(),
        c_bdd_boxes::get_factory(),         c_bdd_blob::get_factory(),
        c_bdd_mocap::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
