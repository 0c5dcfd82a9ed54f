// The layer-selector module (bdd_layer_selector.h). View thread only.
#include "bdd/hardware/bdd_layer_selector.h"

#include "bdd/bdd_factory.h"
#include "object/factory.h"

void (*c_bdd_layer_selector::run_layer)(c_obj_ui* layer) = nullptr;

c_factory_base* c_bdd_layer_selector::get_factory()
{
    static c_factory<c_bdd_layer_selector> factory("bdd_layer_selector", c_bdd::get_factory(), "Layer Selector",
                                                   "bdd_layer_selector", "sub_menu=\"To Sort\";");
    return &factory;
}

c_bdd_layer_selector::c_bdd_layer_selector(c_factory_base* factory) : c_bdd(factory)
{
}

void c_bdd_layer_selector::draw()
{
    if (run_layer == nullptr)
        return;
    for (c_obj_ui* layer : selected)
        if (layer)
            run_layer(layer);
}
