/*
 * Registers the shader master with the object factories and clears the shared instance pointer
 * when the registered object ends.
 */
#include "gol/shader_master.h"

#include "object/factory.h"

c_shader_master* c_shader_master::instance = nullptr;

c_factory_base* c_shader_master::get_factory()
{
    static c_factory<c_shader_master> factory("shader_master", c_obj_ui::get_factory(),
                                              "Shader Master", "shader_master", nullptr);
    return &factory;
}

c_shader_master::c_shader_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_shader_master::~c_shader_master()
{
    // Another object of this class can end without clearing the pointer to the registered one.
    if (instance == this)
        instance = nullptr;
}
