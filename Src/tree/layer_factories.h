#pragma once
// The class factories of the layer groups ("layers", label "Group(Layers)",
// extension "layers_param") and of the layers ("layer", label "Layer"), as
// the module tree registers them with its classes; null while they are not
// registered.
class c_factory_base;

c_factory_base* layers_factory();
c_factory_base* layer_factory();
