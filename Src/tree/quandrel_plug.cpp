// The Quandrel navigation object's frame update (quandrel_plug.h): the
// lookup of its layers groups in the module list and the navigation step
// over the motion-capture module's paths. View thread only.
#include "tree/quandrel_plug.h"

#include <cstring>

#include "base/clock.h"
#include "bdd/deformer/def_node.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/bdd_tube_path.h"
#include "bdd/object/quandrel.h"
#include "object/factory.h"
#include "render/frame_pass.h"
#include "tree/app_object.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"

quandrel_found quandrel_lookup;
quandrel_found quandrel_module_lookup;

namespace {

quandrel_found& found_of(bool module_form)
{
    return module_form ? quandrel_module_lookup : quandrel_lookup;
}

// The motion-capture module's elements as the navigation step reads them.
class mocap_path : public c_quandrel_path {
public:
    c_obj_link<c_bdd_mocap> mocap;  // null once deleted
    bool has_data() const override { return mocap && mocap->has_data; }
    INT32 element_nb() const override { return mocap ? mocap->node_nb : 0; }
    FLOAT32 length(INT32 index) const override { return mocap ? mocap->get_node_path_length(index + 1) : 0; }
    void point_tangent_s(INT32 element, FLOAT32 s, FLOAT32* pos, FLOAT32* tangent) const override
    {
        if (mocap)
            mocap->get_point_tangent_s(pos, tangent, element, s);
    }
    void coor_to_world(INT32 element, FLOAT32 s, FLOAT32 y, FLOAT32 t, FLOAT32* out) const override
    {
        const FLOAT32 s_y_t[3] = {s, y, t};
        if (mocap)
            mocap->coor_to_world(out, element, s_y_t);
    }
};
// The object's path and the module form's.
mocap_path path_of_mocap[2];

mocap_path& path_of(bool module_form)
{
    return path_of_mocap[module_form ? 1 : 0];
}

template <bool MODULE_FORM>
bool deform_camera(FLOAT32* xyz)
{
    c_def_node* node = static_cast<c_def_node*>(found_of(MODULE_FORM).def_node.get());
    if (node == nullptr)
        return false;
    node->apply_dst(xyz, 1);
    return true;
}

// The first layers group of that name, modules in slot order.
c_layers* group_named(C_PCHAR name)
{
    c_modules* modules = c_modules::cur;
    if (modules == nullptr)
        return nullptr;
    for (INT32 i = 0; i < c_modules::SLOT_NB; ++i)
        if (c_module* m = modules->module_get_from_index(i))
            if (c_layers* group = m->name_map.find(name))
                return group;
    return nullptr;
}

// The module of that class on the group's layer 0, both made when missing.
c_obj_ui* module_of_first_layer(c_layers* group, c_factory_base* factory)
{
    c_layer* layer = static_cast<c_layer*>(group->layer_get_always_from_index(0));
    return layer ? layer->get_sub_obj_of(factory) : nullptr;
}

// The camera deformer of a form, when its lookup found a deformer node.
bool (*deformer_of(bool module_form))(FLOAT32*)
{
    if (!found_of(module_form).def_node)
        return nullptr;
    return module_form ? &deform_camera<true> : &deform_camera<false>;
}

void lookup(quandrel_nav* q, bool module_form)
{
    quandrel_found& f = found_of(module_form);
    f = quandrel_found();
    if ((f.mocap_group = group_named("Mocap")))
        f.mocap = module_of_first_layer(static_cast<c_layers*>(f.mocap_group.get()), c_bdd_mocap::get_factory());
    if ((f.tube_group = group_named("Quandrel")))
        f.tube = module_of_first_layer(static_cast<c_layers*>(f.tube_group.get()), c_bdd_tube_path::get_factory());
    if (c_layers* trallisk = group_named("Trallisk")) {
        c_layer* layer = static_cast<c_layer*>(trallisk->layer_get_from_index(0));
        if (c_def_node* node = layer ? layer->get_def_node() : nullptr) {
            node->update();
            f.def_node = node;
        }
    }
    path_of(module_form).mocap = static_cast<c_bdd_mocap*>(f.mocap.get());
    q->path = f.mocap ? &path_of(module_form) : nullptr;
    q->deform_point = deformer_of(module_form);
}

void frame_update()
{
    const c_factory_base* factory = c_quandrel::get_factory();
    for (c_obj_ui* obj : factory->objs)
        if (obj && obj_id_is_live(obj->_id)) {
            quandrel_update(static_cast<c_quandrel*>(obj));
            return;
        }
}

}  // namespace

void quandrel_update(c_quandrel* q)
{
    if (q != nullptr)
        quandrel_nav_update(q, q, false);
}

void quandrel_nav_update(c_obj_ui* owner, quandrel_nav* q, bool module_form)
{
    if (owner == nullptr || q == nullptr || !owner->_active)
        return;
    quandrel_found& f = found_of(module_form);
    // The lookup runs once per process and per form.
    if (f.lookup_due) {
        lookup(q, module_form);
        f.lookup_due = false;
        if (module_form)
            q->freeze_position = false;
        return;
    }
    // What was deleted since the lookup reads null and is no longer used.
    q->path = f.mocap ? &path_of(module_form) : nullptr;
    q->deform_point = deformer_of(module_form);
    if (q->path)
        q->navigation_step(clock_time, time_last);
}

void quandrel_plug()
{
    render_service.quandrel_update = &frame_update;
    quandrel_service.update = &quandrel_nav_update;
}
