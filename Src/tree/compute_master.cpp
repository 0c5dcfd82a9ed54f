#include "tree/compute_master.h"

#include "object/factory.h"

c_compute_master* c_compute_master::instance = nullptr;

c_factory_base* c_compute_master::get_factory()
{
    static c_factory<c_compute_master> factory("compute_master", c_obj_ui::get_factory(),
                                               "Compute Master", "compute_master", nullptr);
    return &factory;
}

c_compute_master::c_compute_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_compute_master::~c_compute_master()
{
    if (instance == this)
        instance = nullptr;
}
