// The animated FBX module (bdd_fbx.h): factory and animation time.
// View thread only.
#include "bdd/gl/bdd_fbx.h"

#include "object/factory.h"

c_factory_base* c_bdd_fbx::get_factory()
{
    static c_factory<c_bdd_fbx> factory("bdd_fbx", c_bdd::get_factory(), "FBX file with animation", "bdd_fbx",
                                        "sub_menu=\"Test\";");
    return &factory;
}

c_bdd_fbx::c_bdd_fbx(c_factory_base* factory) : c_bdd(factory)
{
}

c_bdd_fbx::~c_bdd_fbx() = default;

void c_bdd_fbx::update_time(FLOAT32 t)
{
    if (t == anim_time)
        return;
    anim_time = t;
    changed = true;
    bone_uploads++;
}
