// The class factories of the layer groups ("layers") and of the layers
// ("layer"), as the module tree registers them; null until then.
// View thread only, like every factory.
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
