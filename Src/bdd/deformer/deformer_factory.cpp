// The abstract class factory of the deformers, built on first use.
// View thread only, like every factory.
#include "bdd/deformer/deformer_factory.h"

#include "object/factory.h"
#include "object/obj_ui.h"

c_factory_base* deformer_factory()
{
    static c_factory_base_abstract factory("deformer", c_obj_ui::get_factory(), "Deformer", nullptr, nullptr);
    return &factory;
}
