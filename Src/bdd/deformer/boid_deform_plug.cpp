// The boid modules' view of the deformer nodes (boid_deform_plug.h): the
// opaque node the moving objects' deformation hooks hand out is a
// c_def_node; its tree object is what the modules' links show.
#include "bdd/deformer/boid_deform_plug.h"

#include "bdd/deformer/def_node.h"
#include "bdd/simulation/simulation_modules.h"

void boid_deform_plug()
{
    bdd_boid_deform_service.node_object = [](void* node) -> c_obj_ui* { return static_cast<c_def_node*>(node); };
}
