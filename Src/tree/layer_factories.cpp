#include "tree/layer_factories.h"

#include "object/factory.h"

c_factory_base* layers_factory()
{
    return c_factory_base::get_factory_by_name("layers");
}

c_factory_base* layer_class_used = nullptr;

c_factory_base* layer_factory()
{
    if (layer_class_used)
        return layer_class_used;
    return c_factory_base::get_factory_by_name("layer");
}
