#include "bdd/simulation/master_boid.h"

#include "object/factory.h"

c_master_boid* c_master_boid::instance = nullptr;

c_factory_base* c_master_boid::get_factory()
{
    static c_factory<c_master_boid> factory("master_boid", c_obj_ui::get_factory(),
                                            "Master Boid", "master_boid", nullptr);
    return &factory;
}

c_master_boid::c_master_boid(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_master_boid::~c_master_boid()
{
    if (instance == this)
        instance = nullptr;
}
