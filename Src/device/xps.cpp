#include "device/xps.h"

#include "object/factory.h"

c_xps* c_xps::instance = nullptr;
c_xps* c_xps::instance_off = nullptr;

c_factory_base* c_xps::get_factory()
{
    static c_factory<c_xps> factory("xps", c_obj_ui::get_factory(), "Xps LED", "xps", nullptr);
    return &factory;
}

c_xps::c_xps(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_xps::~c_xps()
{
    if (instance == this)
        instance = nullptr;
    if (instance_off == this)
        instance_off = nullptr;
}
