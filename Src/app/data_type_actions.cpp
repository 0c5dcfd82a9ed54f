// The load and save actions of the data types whose objects live in the
// module tree or the rendering: the user-interface camera, the application
// object, the focused layer's render-state nodes and model node, the
// focused module's traxs and the focused layer's deformer node. Plugged at
// start; the actions run on the view thread (frame start).
#include "app/data_type_actions.h"

#include "base/o_str.h"
#include "bdd/deformer/def_node.h"
#include "files/data_types.h"
#include "object/obj_ui.h"
#include "render/camera.h"
#include "render/color.h"
#include "render/fog.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "tree/app_object.h"
#include "tree/layer.h"
#include "tree/module.h"
#include "tree/traxs.h"

namespace {

// Which object of the program a data type names; `load` tells the load
// side (a locked user-interface camera is not loaded).
using object_of_fn = c_obj_ui* (*)(bool load);

c_layer* layer_focused()
{
    return c_layer::ui();
}

c_obj_ui* ui_camera(bool load)
{
    return load ? c_quorvelcam::get_ui_cam_unlocked() : c_quorvelcam::get_ui_cam();
}

c_obj_ui* application(bool)
{
    return c_app::cur;
}

c_obj_ui* render_node(bool)
{
    c_layer* l = layer_focused();
    return l ? static_cast<c_obj_ui*>(l->get_render()) : nullptr;
}

// The fog node is loaded and saved only when the layer has one already.
c_obj_ui* fog_node(bool)
{
    c_layer* l = layer_focused();
    return l ? l->fog : nullptr;
}

c_obj_ui* colour_node(bool)
{
    c_layer* l = layer_focused();
    return l ? l->get_color() : nullptr;
}

c_obj_ui* model_node(bool)
{
    c_layer* l = layer_focused();
    return l ? l->get_model() : nullptr;
}

// The lights-switch node only when it exists.
c_obj_ui* lights_switch_node(bool)
{
    c_layer* l = layer_focused();
    return l ? l->lights_switch : nullptr;
}

c_obj_ui* mapping_node(bool)
{
    c_layer* l = layer_focused();
    return l ? l->get_named_node(l->map, "mapping") : nullptr;
}

c_obj_ui* stencil_node(bool)
{
    c_layer* l = layer_focused();
    return l ? l->get_named_node(l->stencil, "stencil") : nullptr;
}

c_obj_ui* tex_video_node(bool)
{
    c_layer* l = layer_focused();
    return l ? l->get_named_node(l->tex_video, "tex_video") : nullptr;
}

c_obj_ui* deformer_node(bool)
{
    c_layer* l = layer_focused();
    return l ? l->get_def_node() : nullptr;
}

c_obj_ui* traxs_of_module(bool)
{
    return c_module::ui ? c_module::ui->get_traxs() : nullptr;
}

struct data_object_row {
    INT32 type;
    object_of_fn object;
    bool load;
    bool save;
};

// One row per data type whose file is its object's own parameter file.
constexpr data_object_row rows[] = {
    {9, &deformer_node, true, true},       {11, &ui_camera, true, true},    {12, &application, true, true},
    {13, &render_node, true, true},        {18, &fog_node, true, true},     {19, &colour_node, true, true},
    {32, &traxs_of_module, true, true},    {48, &lights_switch_node, true, true},
    {50, &model_node, true, true},         {64, &mapping_node, true, true}, {68, &stencil_node, true, true},
    {71, &tex_video_node, true, true},
};
constexpr INT32 ROW_NB = static_cast<INT32>(sizeof rows / sizeof rows[0]);
static_assert(ROW_NB == 12, "one row per data type above");

const data_object_row* row_of(INT32 type)
{
    for (const data_object_row& r : rows)
        if (r.type == type)
            return &r;
    return nullptr;
}

void object_load(INT32 type, const o_str& name, c_obj_ui*)
{
    const data_object_row* r = row_of(type);
    if (c_obj_ui* obj = r ? r->object(true) : nullptr)
        obj->load(name.c_str());
}

void object_save(INT32 type, const o_str& name, c_obj_ui*, void*)
{
    const data_object_row* r = row_of(type);
    if (c_obj_ui* obj = r ? r->object(false) : nullptr)
        obj->save(name.c_str());
}

}  // namespace

void data_type_actions_plug()
{
    for (const data_object_row& r : rows) {
        if (r.load)
            data_type_set_load(r.type, &object_load);
        if (r.save)
            data_type_set_save(r.type, &object_save);
    }
}
