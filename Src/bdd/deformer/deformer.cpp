// The deformer base (deformer.h): its factory, construction, and its leaving
// the node that keeps it. View thread only, but apply (empty here) may run
// on workers.
#include "bdd/deformer/deformer.h"

#include "bdd/deformer/def_node.h"
#include "object/factory.h"

c_factory_base* c_deformer::get_factory()
{
    static c_factory_base_abstract factory("deformer", c_obj_ui::get_factory(), "Deformer", nullptr, nullptr);
    return &factory;
}

c_deformer::c_deformer(c_factory_base* factory) : c_obj_ui(factory)
{
    set_active(false);
}

c_deformer::~c_deformer()
{
    c_def_node::forget_deformer(this);
}

void c_deformer::apply(const FLOAT32*, FLOAT32*, INT32) {}
