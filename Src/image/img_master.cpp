#include "image/img_master.h"

#include "object/factory.h"

c_img_master* c_img_master::instance = nullptr;

c_factory_base* c_img_master::get_factory()
{
    static c_factory<c_img_master> factory("img_master", c_obj_ui::get_factory(),
                                           "Image Master", "img_master", nullptr);
    return &factory;
}

c_img_master::c_img_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_img_master::~c_img_master()
{
    if (instance == this)
        instance = nullptr;
}
