// The point, particle and voxel module classes without code of their own
// yet (point_modules.h): factories, construction and destruction; the list
// of the folder's classes. View thread only.
#include "bdd/point/point_modules.h"

#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/point/bdd_blob.h"
#include "files/dir.h"
#include "files/file.h"

using bdd_catalogue::name_rows;
using bdd_catalogue::NAME_ROW_NB;

#define PLAIN_POINT_CLASS(cls)                                 \
    cls::cls(c_factory_base* factory) : c_bdd_multiple(factory) \
    {                                                          \
        param_init_with(name_rows, NAME_ROW_NB);               \
    }                                                          \
    cls::~cls() = default;                                     \
    void cls::param_bind()                                     \
    {                                                          \
        attach_name_param();                                   \
    }
#define NAME_ROW_BIND(cls)   \
    void cls::param_bind()   \
    {                        \
        attach_name_param(); \
    }


BDD_CATALOGUE_FACTORY(c_bdd_point_network_2003do, c_bdd_multiple, "bdd_point_network_2003tm",
                      "Network Tal Merrow 2003", "bdd_point_network_2003tm", "sub_menu=\"Special\";")
c_bdd_point_network_2003do::c_bdd_point_network_2003do(c_factory_base* factory)
    : c_bdd_multiple(factory), table(c_bdd_point_network::TABLE_BYTES / sizeof(INT32), -1)
{
    param_init_with(name_rows, NAME_ROW_NB);
}
c_bdd_point_network_2003do::~c_bdd_point_network_2003do() = default;
NAME_ROW_BIND(c_bdd_point_network_2003do)

BDD_CATALOGUE_FACTORY(c_bdd_dravik_2003do, c_bdd_multiple, "bdd_dravik_2003tm", "Bdd Tal Merrow 2003",
                      "bdd_dravik_2003tm", "sub_menu=\"Special\"; sel0=\"Avec Dravik 2003tm\";")
c_bdd_dravik_2003do::c_bdd_dravik_2003do(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
}
c_bdd_dravik_2003do::~c_bdd_dravik_2003do()
{
    for (void*& b : buffers) {
        if (b)
            mem::free(b, "c_bdd_dravik_2003do::dealloc");
        b = nullptr;
    }
}
NAME_ROW_BIND(c_bdd_dravik_2003do)



c_factory_base* const* point_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_stroke::get_factory(),        c_bdd_voxel::get_factory(),
        c_bdd_particle::get_factory(),      c_bdd_point::get_factory(),
        c_bdd_point_network::get_factory(), c_bdd_point_network_2003do::get_factory(),
        c_bdd_dravik_2003do::get_factory(), c_bdd_array::get_factory(),
        c_bdd_boxes::get_factory(),         c_bdd_blob::get_factory(),
        c_bdd_mocap::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
