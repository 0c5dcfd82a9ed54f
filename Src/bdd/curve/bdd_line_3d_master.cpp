// c_bdd_line_3d_master: the single object with the shared settings of the
// networked 3D lines, saved with the user environment. View thread only.
#include "bdd/curve/bdd_line_3d_master.h"

#include "object/factory.h"

c_bdd_line_3d_master* c_bdd_line_3d_master::instance = nullptr;

c_factory_base* c_bdd_line_3d_master::get_factory()
{
    static c_factory<c_bdd_line_3d_master> factory("bdd_line_3d_master", c_obj_ui::get_factory(),
                                                   "Bdd Line Master", "bdd_line_3d_master", nullptr);
    return &factory;
}

c_bdd_line_3d_master::c_bdd_line_3d_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_bdd_line_3d_master::~c_bdd_line_3d_master()
{
    if (instance == this)
        instance = nullptr;
}
