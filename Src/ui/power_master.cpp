#include "ui/power_master.h"

#include "object/factory.h"

c_power_master* c_power_master::instance = nullptr;

c_factory_base* c_power_master::get_factory()
{
    static c_factory<c_power_master> factory("power_master", c_obj_ui::get_factory(),
                                             "Power Master", "power_master", nullptr);
    return &factory;
}

c_power_master::c_power_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_power_master::~c_power_master()
{
    if (instance == this)
        instance = nullptr;
}
