#pragma once
// The class factories of the layer groups ("layers", label "Group(Layers)",
// extension "layers_param") and of the layers ("layer", label "Layer"), as
// the module tree registers them with its classes; null while they are not
// registered.
class c_factory_base;

c_factory_base* layers_factory();
c_factory_base* layer_factory();
// The class the groups make their layers of instead of "layer" (null: the
// class registered as "layer"); a test sets it to a layer of its own.
extern c_factory_base* layer_class_used;
