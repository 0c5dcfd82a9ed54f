#include "video/texture_flux_master.h"

#include "object/factory.h"

c_texture_flux_master* c_texture_flux_master::instance = nullptr;

c_factory_base* c_texture_flux_master::get_factory()
{
    static c_factory<c_texture_flux_master> factory("texture_flux_master", c_obj_ui::get_factory(),
                                                    "Texture Flux Master", "tex_flux_master", nullptr);
    return &factory;
}

c_texture_flux_master::c_texture_flux_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_texture_flux_master::~c_texture_flux_master()
{
    if (instance == this)
        instance = nullptr;
}
