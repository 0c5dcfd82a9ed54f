// The layer (layer.h): its factory, parameter rows, construction and
// destruction with the process-wide defaults, module selection, bind
// resolution and the small operations. View thread only.
#include "tree/layer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "object/speed.h"
#include "render/render_state_helpers.h"
#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/deformer/def_node.h"
#include "bdd/hardware/bdd_layer_selector.h"
#include "base/box.h"
#include "base/fname_stack.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/env/app_helpers.h"
#include "files/file_io.h"
#include "tree/tree_settings.h"
#include "lua/lua_obj.h"
#include "bdd/image/bdd_img.h"
#include "files/dir.h"
#include "files/file.h"
#include "gol/core/fbo.h"
#include "gol/shader/shading.h"
#include "gol/tex/texturing.h"
#include "image/bank_settings.h"
#include "image/bind_img.h"
#include "object/factory.h"
#include "object/obj_lookup_hidden.h"
#include "object/param.h"
#include "render/camera_nodes.h"
#include "render/clip.h"
#include "render/color.h"
#include "render/fog.h"
#include "render/lights.h"
#include "render/map.h"
#include "render/materials.h"
#include "render/random_color.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "render/node_rows.h"
#include "tree/app_object.h"
#include "tree/bdd_plug.h"
#include "tree/layer_current.h"
#include "tree/layers.h"

// The values in force for rows left at CURRENT (-1). resolve_binds reads them for a negative row
// and overwrites them with a row of 0 or more, so the order in which layers are resolved matters.
INT32 c_layer::bind_1d_cur = 0;
INT32 c_layer::bind_2d_cur = 0;
INT32 c_layer::bank_2d_cur = 0;
INT32 c_layer::bind_3d_cur = 0;
// Layers constructed and not yet destroyed. The step from 0 to 1 makes the default nodes, the step
// back to 0 deletes them.
INT32 c_layer::live = 0;
c_obj_ui* c_layer::tex_video_cur = nullptr;
c_obj_ui* c_layer::tex_video_ui = nullptr;
c_obj_link<c_obj_ui> c_layer::tex_video_last;

// Supplies the flat 2D index that set_bind_2d_from_index uses for the value -1; while it is null,
// -1 is treated as an index too low.
INT32 (*layer_bank_2d_index_cur)() = nullptr;

namespace {

constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr INT32 OUT = PARAM_TYPE_LOCKED;
constexpr FLOAT32 I_MIN = NODE_I_MIN;
constexpr FLOAT32 I_MAX = NODE_I_MAX;
// This is 2^32: single precision cannot hold 4294967295, which would round up to this value
// anyway.
constexpr FLOAT32 U_MAX = 4294967296.f;

const char* const empty_texts[] = {"", ""};
// In these lists the position of a name is the value of the row. With two names 0 is CURRENT and 1
// is Owner; with three, 0 is CURRENT, 1 is none and 2 is Owner, which is why the code tests
// use_deformer against 2.
const char* const cur_owner[] = {"CURRENT", "Owner"};
const char* const cur_none_owner[] = {"CURRENT", "none", "Owner"};
// Values 2 to 4 are the modes in which the layer runs a module picked by its own "bdd" row;
// load_from_existing_file tests use_bdd >= 2 for them.
const char* const use_bdd_names[] = {"CURRENT_draw", "none", "update_and_draw", "update", "draw"};
// The single name stands for -1, the lowest value of the rows that use it; values from 0 up are
// plain indices.
const char* const current_name[] = {"CURRENT"};
const char* const face_names[] = {"BACK", "FRONT_AND_BACK", "FRONT"};
const char* const dst_names[] = {"Emission", "Ambient", "Ambient and diffuse", "Diffuse", "Specular"};
const char* const logic_names[] = {"CLEAR", "AND",  "AND_REVERSE", "COPY",          "AND_INVERTED", "NOOP",
                                   "XOR",   "OR",   "NOR",         "EQUIV",         "INVERT",       "OR_REVERSE",
                                   "COPY_INVERTED", "OR_INVERTED", "NAND",          "SET"};

// Type, name, Inactive, Default, Min, Max, options, member.
const node_row<c_layer> layer_rows[] = {
    {param_type::Bool, "active", 0, 1, 0, 1, nullptr, NODE_AT(_active)},
    {param_type::Symbolic, "use_bdd", 1, 0, 0, 4, use_bdd_names, NODE_AT(use_bdd)},
    {param_type::Class_branch, "bdd", 8, 0, 0, U_MAX, nullptr, NODE_AT(bdd)},
    {param_type::Bool, "use_model", 0, 1, 0, 1, cur_owner, NODE_AT(use_model)},
    {param_type::Symbolic, "use_deformer", 1, 0, 0, 2, cur_none_owner, NODE_AT(use_deformer)},
    {param_type::Symbolic, "use_multiple", 1, 0, 0, 2, cur_none_owner, NODE_AT(use_multiple)},
    {param_type::Bool, "use_rendering", 0, 1, 0, 1, cur_owner, NODE_AT(use_rendering)},
    {param_type::Bool, "use_color", 0, 1, 0, 1, cur_owner, NODE_AT(use_color)},
    {param_type::Symbolic, "use_shading", 1, 1, 0, 2, cur_none_owner, NODE_AT(use_shading)},
    {param_type::Group | NS, "Texture...", 0, 10, 0, 0, nullptr, nullptr},
    {param_type::Bool, "use_mapping", 0, 1, 0, 1, cur_owner, NODE_AT(use_mapping)},
    {param_type::Symbolic, "use_texturing", 1, 0, 0, 2, cur_none_owner, NODE_AT(use_texturing)},
    {param_type::Symbolic, "use_tex_anim", 1, 0, 0, 2, cur_none_owner, NODE_AT(use_tex_anim)},
    {param_type::Symbolic_negative, "bind_1d", 0, 1, -1, 12, current_name, NODE_AT(bind_1d)},
    {param_type::Symbolic_negative, "bank_2d", 0, 1, -1, I_MAX, current_name, NODE_AT(bank_2d)},
    {param_type::Symbolic_negative, "bind_2d", 0, 1, -1, I_MAX, current_name, NODE_AT(bind_2d)},
    {param_type::Int32, "bind_2d_offset", 0, 1, I_MIN, I_MAX, nullptr, NODE_AT(bind_2d_offset)},
    {param_type::Int32 | OUT, "bind_2d_out", 0, 0, I_MIN, I_MAX, nullptr, NODE_AT(bind_2d_out)},
    {param_type::Symbolic_negative, "bind_3d", 0, 1, -1, I_MAX, current_name, NODE_AT(bind_3d)},
    {param_type::Bool, "use_tex_video", 0, 1, 0, 1, nullptr, NODE_AT(use_tex_video)},
    {param_type::Group_closed | NS, "Lights...", 0, 6, 0, 0, nullptr, nullptr},
    {param_type::Bool, "use_lights_switch", 0, 1, 0, 1, cur_owner, NODE_AT(use_lights_switch)},
    {param_type::Bool, "material_use_color", 0, 1, 0, 1, nullptr, NODE_AT(material_use_color)},
    {param_type::Symbolic, "material_use_color_face", 1, 0, 0, 2, face_names, NODE_AT(material_use_color_face)},
    {param_type::Symbolic, "material_use_color_dst", 2, 1, 0, 4, dst_names, NODE_AT(material_use_color_dst)},
    {param_type::Symbolic_negative, "material_front", -1, 8, -1, 127, current_name, NODE_AT(material_front)},
    {param_type::Symbolic_negative, "material_back", -1, 8, -1, 127, current_name, NODE_AT(material_back)},
    {param_type::Group_closed | NS, "Transfo...", 0, 8, 0, 0, nullptr, nullptr},
    {param_type::Bool, "push", 1, 0, 0, 1, nullptr, NODE_AT(push)},
    {param_type::Bool, "camera_linked", 0, 1, 0, 1, nullptr, NODE_AT(camera_linked)},
    {param_type::Symbolic, "trs_1", 1, 0, 0, 2, cur_none_owner, NODE_AT(trs_1)},
    {param_type::Symbolic, "transfo_three", 1, 0, 0, 2, cur_none_owner, NODE_AT(transfo_three)},
    {param_type::Int32, "mocap_channel", 0, 1, 0, 128, nullptr, NODE_AT(mocap_channel)},
    {param_type::Int32, "mocap_node", 0, 1, 0, 128, nullptr, NODE_AT(mocap_node)},
    {param_type::Symbolic, "trs_2", 1, 0, 0, 2, cur_none_owner, NODE_AT(trs_2)},
    {param_type::Bool, "pop", 1, 0, 0, 1, nullptr, NODE_AT(pop)},
    {param_type::Group_closed | NS, "Misc...", 0, 5, 0, 0, nullptr, nullptr},
    {param_type::Symbolic, "use_fog", 1, 0, 0, 2, cur_none_owner, NODE_AT(use_fog)},
    {param_type::Bool, "use_logic_op", 0, 1, 0, 1, nullptr, NODE_AT(use_logic_op)},
    {param_type::Symbolic, "logic_op", 3, 0, 0, 15, logic_names, NODE_AT(logic_op)},
    {param_type::Symbolic, "clip_plane", 0, 1, 0, 2, cur_none_owner, NODE_AT(clip_plane)},
    {param_type::Symbolic, "use_stencil", 1, 0, 0, 2, cur_none_owner, NODE_AT(use_stencil)},
    {param_type::Group_closed | NS, "TEK...", 0, 13, 0, 0, nullptr, nullptr},
    {param_type::Reference, "name_symbo", 0, 0, 0, 0, empty_texts, NODE_AT(_name_symbo)},
    {param_type::String, "comment", 0, 0, 0, 0, empty_texts, NODE_AT(comment)},
    {param_type::Group_closed | NS, "timing...", 0, 3, 0, 0, nullptr, nullptr},
    {param_type::None | NS, "timing_layer->", 0, 0, 0, 0, nullptr, nullptr},
    {param_type::None | NS, "timing_update->", 0, 0, 0, 0, nullptr, nullptr},
    {param_type::None | NS, "timing_draw->", 0, 0, 0, 0, nullptr, nullptr},
    {param_type::Bool, "shader_uniform_update", 1, 0, 0, 1, nullptr, NODE_AT(shader_uniform_update)},
    {param_type::Bool, "shader_bdd_only", 0, 1, 0, 1, nullptr, NODE_AT(shader_bdd_only)},
    {param_type::Bool, "origin_draw", 1, 0, 0, 1, nullptr, NODE_AT(origin_draw)},
    {param_type::Bool, "use_list", 0, 1, 0, 1, nullptr, NODE_AT(use_list)},
    {param_type::UInt32, "picking_ref", 0, 1, 0, U_MAX, nullptr, NODE_AT(picking_ref)},
    {param_type::Bool, "debug_break", 0, 1, 0, 1, nullptr, NODE_AT(debug_break_on)},
    {param_type::Int32 | OUT, "layer_id_local", 0, 0, I_MIN, I_MAX, nullptr, NODE_AT(layer_id_local)},
};
// A new row touches more than ROW_NB. The second number of a group row is how many rows lie under
// it, nested groups included: "Transfo..." has 8, from "push" to "pop", and "TEK..." has 13,
// counting "timing..." and its three rows. The constructor also reaches rows 2, 14 and 15 by
// position.
static_assert(std::size(layer_rows) == c_layer::ROW_NB);

// Brings an index into 0 .. m - 1, going round at both ends. The C++ remainder keeps the sign of
// n, hence the correction: with m = 5, 5 gives 0 and -1 gives -1 + 5 = 4. An empty range gives 0.
INT32 wrap(INT32 n, INT32 m)
{
    if (m <= 0)
        return 0;
    const INT32 r = n % m;
    return r < 0 ? r + m : r;
}

// The bank of the previous frame buffer's textures.
constexpr INT32 BANK_PREV_FBO = 6;

// The default nodes, made with the first layer: each is the default,
// current and user-interface node of its kind.
c_model* model_def = nullptr;
c_multiple* multiple_def = nullptr;
// The video texture's class is known by name only (the video folder plugs
// it): made when it is registered.
c_obj_ui* tex_video_def = nullptr;
// The defaults of the classes whose default slot lives with the class; made
// here only when the slot is empty, and then deleted with the last layer.
c_texturing* texturing_def = nullptr;
c_tex_anim* tex_anim_def = nullptr;
c_bdd_mocap* mocap_def = nullptr;

// The result is null when the allocation fails, so the callers that use the node at once test it
// first.
template <class T>
T* make_default()
{
    T* node = new (std::nothrow) T();
    if (node == nullptr)
        print_error("%s() can't allocate object", "c_obj_ui::obj_new");
    // In force while no layer has its own, but no answer to a user's lookup.
    obj_lookup_hide(node);
    return node;
}

// A default and the objects it made under itself (a video texture's camera
// settings) are no answer to a user's lookup.
void lookup_hide_subtree(const c_obj_ui* node)
{
    c_obj_ui::first_down(node, nullptr, [](const c_obj_ui* obj) {
        obj_lookup_hide(obj);
        return false;
    });
}

// An unregistered or abstract class gives null without a message, since it is an expected case;
// the error line is for a class that exists but yields no object.
c_obj_ui* make_default_by_name(C_PCHAR class_name)
{
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (factory == nullptr || !factory->is_concrete())
        return nullptr;
    c_obj_ui* node = factory->create_obj();
    if (node == nullptr)
        print_error("%s() can't allocate object", "c_obj_ui::obj_new");
    lookup_hide_subtree(node);
    return node;
}

// Run by the first layer's constructor, which reads c_bdd::empty right after it, so the module
// base has to be ready first. A node added here also belongs in defaults_delete and defaults_kept.
void defaults_create()
{
    c_bdd::ensure_base();
    if ((c_render::def = make_default<c_render>()))
        c_render::def->apply();
    c_render::ui = c_render::def;
    multiple_def = make_default<c_multiple>();
    render_node_ptrs(render_node_kind::multiple).current = multiple_def;
    render_node_ptrs(render_node_kind::multiple).focused = multiple_def;
    // The default mapping: also what the current mapping falls back to when
    // its node goes.
    render_node_pointers& map = render_node_ptrs(render_node_kind::map);
    // A fallback that already exists is reused. Whichever node stands there becomes both the
    // current and the focused mapping.
    if (map.fallback == nullptr)
        map.fallback = make_default<c_map>();
    if (c_map* m = static_cast<c_map*>(map.fallback))
        map.current = map.focused = m;
    // The second half of the condition runs only when the class has no default yet. Otherwise
    // texturing_def stays null, and defaults_delete, which deletes through that pointer, leaves
    // the existing default alone. The texture animation below works the same way.
    if (c_texturing::global_default == nullptr && (texturing_def = make_default<c_texturing>()))
        c_texturing::global_default = c_texturing::current = texturing_def;
    if ((shading_default = make_default<c_shading>()))
        shading_current = shading_ui = shading_default;
    if ((c_stencil::def = make_default<c_stencil>()))
        c_stencil::cur = c_stencil::ui = c_stencil::def;
    if ((tex_video_def = make_default_by_name("tex_video")))
        c_layer::tex_video_cur = c_layer::tex_video_ui = tex_video_def;
    if (c_tex_anim::global_default == nullptr && (tex_anim_def = make_default<c_tex_anim>()))
        c_tex_anim::global_default = c_tex_anim::current = tex_anim_def;
    if ((model_def = make_default<c_model>()))
        model_def->update();
    render_node_ptrs(render_node_kind::model).focused = model_def;
    if ((c_color::def = make_default<c_color>()))
        c_color::def->update();
    // Set outside the test, so that after a failed allocation the current and interface colours
    // become null and do not keep an earlier value.
    c_color::set_cur(c_color::def);
    c_color::set_ui(c_color::def);
    if ((mocap_def = make_default<c_bdd_mocap>()))
        c_bdd_mocap::cur = mocap_def;
}

// Deletes in the exact reverse of the order in defaults_create. Each pointer is set to null as
// well, because a later first layer may skip making a node whose class already has a default, and
// a stale pointer would then be deleted a second time.
void defaults_delete()
{
    delete mocap_def;
    mocap_def = nullptr;
    delete c_color::def;
    c_color::def = nullptr;
    delete model_def;
    model_def = nullptr;
    delete tex_anim_def;
    tex_anim_def = nullptr;
    if (tex_video_def) {
        // The current and interface video textures are static members of c_layer, so they are
        // cleared here, and only when they name the default.
        for (c_obj_ui** p : {&c_layer::tex_video_cur, &c_layer::tex_video_ui})
            if (*p == tex_video_def)
                *p = nullptr;
        delete tex_video_def;
        tex_video_def = nullptr;
    }
    // Each destructor clears the pointers of its kind that name it.
    delete c_stencil::def;
    c_stencil::def = nullptr;
    delete shading_default;
    shading_default = nullptr;
    delete texturing_def;
    texturing_def = nullptr;
    if (c_obj_ui* m = render_node_ptrs(render_node_kind::map).fallback)
        delete m;
    delete multiple_def;
    multiple_def = nullptr;
    delete c_render::def;
    c_render::def = nullptr;
}

// The defaults that defaults_delete deletes, those that exist.
std::vector<c_obj_ui*> defaults_kept()
{
    // Lists texturing_def and tex_anim_def, not the global defaults of those classes, so a default
    // made elsewhere is not held on behalf of the layers.
    c_obj_ui* const nodes[] = {c_render::def,
                               multiple_def,
                               render_node_ptrs(render_node_kind::map).fallback,
                               texturing_def,
                               shading_default,
                               c_stencil::def,
                               tex_video_def,
                               tex_anim_def,
                               model_def,
                               c_color::def,
                               mocap_def};
    std::vector<c_obj_ui*> kept;
    // Entries are null where an allocation failed, a class is not registered or its default came
    // from elsewhere.
    for (c_obj_ui* node : nodes)
        if (node)
            kept.push_back(node);
    return kept;
}

// The layers keep the defaults and the last one deletes them: a live layer
// holds them, so that a script's delete or move of one is refused. So it
// holds the module base's empty module, which a layer without module keeps
// as its module (the teardown deletes it with the modules once the last
// layer, going, released it). A layer that goes while others live hands
// them to the oldest other one.
void defaults_hold(c_layer* holder)
{
    if (holder == nullptr)
        return;
    for (c_obj_ui* node : defaults_kept())
        holder->hold(node);
    holder->hold(c_bdd::empty);
}

void defaults_hand_on(const c_layer* gone)
{
    // Runs for each layer that goes while others live, whether or not it was the one holding the
    // defaults. The first other layer in the factory's list takes them and the search ends there.
    for (c_obj_ui* obj : c_layer::get_factory()->objs) {
        auto* layer = dynamic_cast<c_layer*>(obj);
        if (layer && layer != gone) {
            defaults_hold(layer);
            return;
        }
    }
}

}  // namespace

c_factory_base* c_layer::get_factory()
{
    static c_factory<c_layer> factory("layer", c_obj_ui::get_factory(), "Layer", "layer", nullptr);
    return &factory;
}

c_layer::c_layer(c_factory_base* factory) : c_obj_ui(factory)
{
    // The defaults have to exist before the rest of the constructor: c_bdd::empty is read just
    // below. Layers after the first find them already made.
    if (++live == 1) {
        print_debug("c_layer size %d", static_cast<INT32>(sizeof(c_layer)));
        defaults_create();
        defaults_hold(this);
    }
    bdd_sel = c_bdd::empty;
    _depth_own = true;
    param_init_with(node_defs(layer_rows), ROW_NB);
    // The module row names the module classes, as many as there are.
    if (_params.nb >= ROW_NB) {
        // Positions in layer_rows counted from 0: 2 is "bdd", 14 is "bank_2d" and 15 is "bind_2d".
        // A row inserted above one of them shifts these numbers.
        c_param* row = _params.get_param(2);
        if (row && row->data && param_class_branch_modules) {
            row->data->options = param_class_branch_modules;
            // The highest choice is the last class: 40 classes give a maximum of 39. With no class
            // known yet the table's wide limit stays.
            if (c_bdd::class_count() > 0)
                row->data->max = static_cast<FLOAT32>(c_bdd::class_count() - 1);
        }
        // The bank sizes are settings known only at run time. A size of 0 leaves the table's limit
        // in place, where the subtraction would have made the maximum -1.
        if (bank_2d_nb > 0 && _params.get_param(14)->data)
            _params.get_param(14)->data->max = static_cast<FLOAT32>(bank_2d_nb - 1);
        if (bank_2d_size > 0 && _params.get_param(15)->data)
            _params.get_param(15)->data->max = static_cast<FLOAT32>(bank_2d_size - 1);
    }
}

c_layer::~c_layer()
{
    // The layer leaves the current and interface slots before its nodes go, so neither names a
    // layer that is partly taken down.
    if (layer_current() == this)
        layer_current_set(nullptr, nullptr);
    if (c_layers::layer_ui == this)
        c_layers::layer_ui = nullptr;
    // The own nodes, in this order: the deformer node; the render, multiple,
    // mapping, texturing, shading, stencil, video texture, colour, texture
    // animation and model nodes (not the defaults of their kinds); the
    // lights switch; then the fog, the clip and the transforms.
    delete def_node;
    def_node = nullptr;
    // A slot may name the shared default of its kind, which belongs to defaults_delete. The
    // multiple, colour and model slots are tested for the same reason.
    if (render != c_render::def)
        delete render;
    render = nullptr;
    if (multiple != multiple_def)
        delete multiple;
    multiple = nullptr;
    // For slots held by base pointer. If the node is the current or interface video texture, that
    // pointer is cleared before the node is deleted; the slot itself ends as null.
    auto delete_node = [](c_obj_ui** p) {
        for (c_obj_ui** named : {&tex_video_cur, &tex_video_ui})
            if (*p && *named == *p)
                *named = nullptr;
        delete *p;
        *p = nullptr;
    };
    delete_node(&map);
    delete texturing;
    texturing = nullptr;
    delete shading;
    shading = nullptr;
    delete_node(&stencil);
    delete_node(&tex_video);
    if (color != c_color::def)
        delete color;
    color = nullptr;
    delete tex_anim;
    tex_anim = nullptr;
    if (model != model_def)
        delete model;
    model = nullptr;
    delete_node(&lights_switch);
    delete fog;
    fog = nullptr;
    delete clip;
    clip = nullptr;
    for (c_obj_ui** slot : {&transfo_three_node, &transfo_trs_1, &transfo_trs_2}) {
        if (*slot == nullptr)
            continue;
        delete *slot;
        *slot = nullptr;
    }
    for (auto& [name, module] : bdd_by_class) {
        c_obj_ui* const obj = module.obj;
        // The entry is emptied before the module is deleted, so the table does not name an object
        // whose destructor is running.
        module.obj = nullptr;
        delete obj;
    }
    bdd_by_class.clear();
    // Each view drops its pointer to a meter and is deleted before the meters themselves go, so no
    // view outlives the meter it shows.
    for (c_speed_ui** view : {&meter_layer_view, &meter_update_view, &meter_draw_view}) {
        if (*view)
            (*view)->speed = nullptr;
        delete *view;
        *view = nullptr;
    }
    delete meter_layer;
    delete meter_update;
    delete meter_draw;
    meter_layer = meter_update = meter_draw = nullptr;
    // An id of 0 means that the layer has no list.
    if (list_id != 0)
        delete_list();
    // This has to stay last. The tests above compare slots with the shared defaults; were those
    // already deleted and set to null, a slot naming one would look like an own node and be
    // deleted again.
    if (--live == 0)
        defaults_delete();
    else
        defaults_hand_on(this);
}

void c_layer::param_bind()
{
    node_bind(*this, layer_rows);
}

c_layer* c_layer::cur()
{
    return layer_current();
}

c_layer* c_layer::ui()
{
    // Null both when no layer is selected in the interface and when the link names an object that
    // is not a layer.
    return dynamic_cast<c_layer*>(c_layers::layer_ui.get());
}

// Finds a row by a name as a script may spell it and gives its position in layer_rows, or -1. Rows
// are tried in table order and the first match wins.
INT32 c_layer::find_row(C_PCHAR name)
{
    for (INT32 r = 0; r < ROW_NB; ++r) {
        C_PCHAR t = layer_rows[r].name;
        C_PCHAR s = name;
        bool match = true;
        size_t i = 0;
        for (; s[i]; ++i) {
            const char a = s[i], b = t[i];
            // Besides equal characters, three differences pass: the case of the first letter, a
            // lower-case letter for an upper-case one in the row, and "_" for a space in the row.
            // A row shorter than the name fails at its closing zero, so nothing past it is read.
            bool same = a == b || (i == 0 && (a | 0x20) == (b | 0x20) && a >= 'A') ||
                        (a >= 'a' && a <= 'z' && b == a - 32) || (a == '_' && b == ' ');
            if (!same) {
                match = false;
                break;
            }
        }
        // The rest of the row's name may only be empty, "..." or "->". So "texture" finds
        // "Texture..." and "timing_draw" finds "timing_draw->", while "bind_2d" does not stop at
        // "bind_2d_offset".
        if (match && (t[i] == 0 || std::strcmp(t + i, "...") == 0 || std::strcmp(t + i, "->") == 0))
            return r;
    }
    return -1;
}

void c_layer::set_layer_id(INT32 p)
{
    layer_id_local = p;
    char label[16];
    // Ids count from 1: 64 + 1 is 'A', so layer 1 is "Layer_A" and layer 3 is "Layer_C".
    std::snprintf(label, sizeof label, "Layer_%c", static_cast<char>(64 + p));
    set_name_ui(label);
    // The header name is rebuilt only once there are parameters to carry it.
    if (_params.data)
        make_param_header_name();
}

// Gives the layer's one instance of a module class, made on first request and kept in bdd_by_class
// under the class name, so switching modules back and forth returns to the same object and its
// rows.
c_obj_ui* c_layer::get_sub_obj_of(c_factory_base* factory)
{
    if (factory == nullptr)
        return nullptr;
    auto found = bdd_by_class.find(factory->class_name.c_str());
    // An entry with id 0 records a creation that failed; it answers null without another try. An
    // entry whose object is null but whose id is not 0 falls through, and the module is made
    // again.
    if (found != bdd_by_class.end() && (found->second.obj != nullptr || found->second.id == 0))
        return found->second.obj;
    c_obj_ui* obj = factory->create();
    if (obj == nullptr)
        print_error("%s() can't allocate object", "c_obj_ui::obj_get");
    else
        obj->place_under(this);
    bdd_by_class[factory->class_name.c_str()] = {obj, obj ? obj->_id : 0};
    return obj;
}

namespace {

// Makes the node under the layer on the first request and keeps it in the slot, passed by
// reference, so later calls return the same node. The get_ methods below differ only in the slot
// they pass.
template <class T>
T* own_node(T*& slot, c_obj_ui* layer)
{
    if (slot == nullptr)
        slot = c_obj_ui::obj_new<T>(layer);
    return slot;
}

}  // namespace

c_color* c_layer::get_color()
{
    return own_node(color, this);
}

c_fog* c_layer::get_fog()
{
    return own_node(fog, this);
}

c_clip* c_layer::get_clip()
{
    return own_node(clip, this);
}

c_model* c_layer::get_model()
{
    return own_node(model, this);
}

c_render* c_layer::get_render()
{
    return own_node(render, this);
}

c_multiple* c_layer::get_multiple()
{
    return own_node(multiple, this);
}

// Does what own_node does for classes known here only by name. While the class is not registered
// the slot stays null, so a later call tries again.
c_obj_ui* c_layer::get_named_node(c_obj_ui*& slot, C_PCHAR class_name)
{
    if (slot)
        return slot;
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (factory == nullptr || !factory->is_concrete())
        return nullptr;
    slot = factory->create_obj();
    if (slot)
        slot->place_under(this);
    return slot;
}

C_PCHAR c_layer::logic_op_name(INT32 op)
{
    // A value outside 0 .. 15 is answered with entry 3, "COPY", the inactive value of the
    // "logic_op" row.
    return op >= 0 && op < static_cast<INT32>(std::size(logic_names)) ? logic_names[op] : logic_names[3];
}

void c_layer::set_bdd_index(INT32 i)
{
    // Changes the row only; the selected module and bdd_index_cur stay as they are. Without any
    // class the index is 0.
    bdd = wrap(i, c_bdd::class_count());
}

void c_layer::shift_bdd_index(INT32 step)
{
    // Counts from the module in effect, not from the row. With 10 classes, one step up from 9
    // gives 0; after reset_bdd, where the index in effect is -1, one step up also gives 0.
    bdd = wrap(bdd_index_cur + step, c_bdd::class_count());
}

// Selects a module object directly, leaving the "bdd" row alone. The list is dropped because it
// belongs to the module being replaced.
void c_layer::set_bdd(c_obj_ui* module)
{
    bdd_index_cur = 0;
    delete_list();
    bdd_sel = module;
}

void c_layer::reset_bdd()
{
    bdd_sel = c_bdd::empty;
    list_in_use = false;
    delete_list();
    // No valid index equals -1, so a later comparison of the row with bdd_index_cur sees a change
    // and selects the module again. The instances in bdd_by_class are kept.
    bdd_index_cur = -1;
    material_front_res = material_back_res = 0;
    model_in_effect = nullptr;
    color_in_effect = nullptr;
    multiple_in_effect = nullptr;
    bdd_prev = nullptr;
    layer_id_local = 0;
    need_normal_light = need_normal = false;
}

namespace {

// Looks a material up through the layer_service hooks, so this code needs no knowledge of the
// table's class. Every hook may be null; without a count the table is taken as empty and each
// index is refused.
c_obj_ui* material_of(c_layer::material_table table, INT32 index)
{
    const layer_services& s = layer_service;
    c_obj_ui* materials = nullptr;
    if (table == c_layer::material_table::current) {
        materials = s.materials_cur ? s.materials_cur() : nullptr;
        // A missing current table is reported, because drawing counts on one; for the interface
        // table below, having none is an ordinary state and gives null quietly.
        if (materials == nullptr) {
            print_error("%s() trying to use a null c_materials", "c_materials::get_from_index");
            return nullptr;
        }
    } else {
        materials = s.materials_ui ? s.materials_ui() : nullptr;
        if (materials == nullptr)
            return nullptr;
    }
    const INT32 count = s.materials_count ? s.materials_count(materials) : 0;
    if (index < 0 || index >= count) {
        print_error("Index out of range, can't get material %d", index);
        return nullptr;
    }
    return s.material_at ? s.material_at(materials, index) : nullptr;
}

}  // namespace

c_obj_ui* c_layer::get_material_front(material_table table)
{
    // Uses the resolved index, not the row, which may be -1 for CURRENT and would be refused as
    // out of range.
    return material_of(table, material_front_res);
}

c_obj_ui* c_layer::get_material_back(material_table table)
{
    return material_of(table, material_back_res);
}

namespace {

// A slot index computed from rows of any value: past the 32-bit range it
// stays at its end, an index that the banks refuse as too high or too low.
INT32 index_clamped(INT64 index)
{
    return static_cast<INT32>(std::clamp<INT64>(index, INT32_MIN, INT32_MAX));
}

}  // namespace

INT32 c_layer::flat_2d_index(INT32 bank, INT32 slot)
{
    // Banks lie one after the other: with 100 slots a bank, bank 2 and slot 3 give 203. The
    // product is formed in 64 bits, since both rows may hold values whose product exceeds an
    // INT32.
    const INT32 plain = index_clamped(static_cast<INT64>(slot) + static_cast<INT64>(bank) * bank_2d_size);
    if (bank != BANK_PREV_FBO)
        return plain;
    // In this bank only slots below 8 and slots 16 and 17 are looked up among the outputs of the
    // frame buffer; the others keep their plain index.
    if ((slot >= 8 && slot <= 15) || slot >= 18)
        return plain;
    const INT32 entry = GOL::fbo_output_lookup(slot);
    // A negative answer means that the lookup has no entry for the slot, and the plain index is
    // used.
    return entry < 0 ? plain : entry;
}

// Turns the bind rows into the indices in effect. If one layer has bind_2d 5 and the next one
// resolved has -1, the second also gets 5. A layer resolved on its own therefore depends on
// whatever was resolved before it.
void c_layer::resolve_binds()
{
    auto take = [](INT32 value, INT32& cur) {
        if (value < 0)
            return cur;
        cur = value;
        return value;
    };
    bind_1d_res = take(bind_1d, bind_1d_cur);
    const INT32 slot = take(bind_2d, bind_2d_cur);
    const INT32 bank = take(bank_2d, bank_2d_cur);
    bind_3d_res = take(bind_3d, bind_3d_cur);
    // The offset is added after the flat index is found and is not carried into the current
    // values, so a following CURRENT layer does not inherit it. With 100 slots a bank, bank 1,
    // slot 5 and offset -2 give 103.
    bind_2d_out = index_clamped(static_cast<INT64>(flat_2d_index(bank, slot)) + bind_2d_offset);
}

// The reverse of resolve_binds: splits a flat index into bank and slot. With 8 banks of 100 slots
// and offset 3, x = 253 gives 250, so bank 2, slot 50, and bind_2d_out is 253 again.
void c_layer::set_bind_2d_from_index(INT32 x)
{
    INT64 d = static_cast<INT64>(x) - bind_2d_offset;
    const INT64 total = static_cast<INT64>(bank_2d_nb) * bank_2d_size;
    // The test comes after the offset is taken off: with offset 3 it is x = 2 that asks for the
    // current index. The index from the hook still passes the range tests below.
    if (d == -1 && layer_bank_2d_index_cur)
        d = layer_bank_2d_index_cur();
    // Both kinds of bad index are reported and replaced by 0. When there are no banks the total is
    // 0, so even index 0 is reported as too high.
    if (d >= total || d > INT32_MAX) {
        print_error("in C++ %s( %lld )index too high, maximum is %lld", "c_bind_img<class c_img_2d>::get_index_valid",
                    static_cast<long long>(d), static_cast<long long>(total - 1));
        d = 0;
    } else if (d < 0) {
        print_error("in C++ %s( %lld ) index too low, start at 0", "c_bind_img<class c_img_2d>::get_index_valid",
                    static_cast<long long>(d));
        d = 0;
    }
    const INT32 index = static_cast<INT32>(d);
    // The test for a size above 0 avoids a division by zero when no banks are set up; the slot is
    // then the index itself.
    bank_2d = bank_2d_size > 0 ? index / bank_2d_size : 0;
    bind_2d = index - bank_2d * bank_2d_size;
    // Computed afresh and not copied from x, because x may have been refused, or the bank may be
    // the one whose slots go through the frame buffer lookup.
    bind_2d_out = index_clamped(static_cast<INT64>(flat_2d_index(bank_2d, bind_2d)) + bind_2d_offset);
}

// ---------------------------------------------------------------- files

namespace {

// The name without its last extension.
void cut_ext(o_str& name)
{
    // Searches from the end, so only the last extension goes: "set/a.1.layer" becomes "set/a.1". A
    // separator met first ends the search, which keeps a dot in a folder name: "v1.2/a" is
    // unchanged.
    for (INT32 i = name.len - 1; i >= 0; i--) {
        const char c = name.data[i];
        if (c == '/' || c == '\\')
            return;
        if (c == '.') {
            // The text is cut in place in the string's own buffer, so the length and line count
            // are set by hand to match.
            name.data[i] = 0;
            name.len = i;
            name.line_count = -1;
            return;
        }
    }
}

// Null for a class that is not registered or is abstract; the callers then skip that node's file
// altogether.
c_factory_base* concrete_factory(C_PCHAR name)
{
    c_factory_base* f = c_factory_base::get_factory_by_name(name);
    return f && f->is_concrete() ? f : nullptr;
}

bool same_no_case(const std::string& a, const o_str& b)
{
    if (a.size() != static_cast<size_t>(b.len))
        return false;
    // The characters go through unsigned char because tolower is undefined for negative values,
    // which a plain char above 127 may have.
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b.data[i])))
            return false;
    return true;
}

// Whether the parameter file names a row that the object does not have:
// one name per line after the opening "{" (the bundle's copy in bundle
// mode). A render file of version 0 that does is of the older layout,
// which kept the mapping rows in it; the render files written since, and
// those written by hand with render rows only, are read as they are.
bool file_has_foreign_rows(const o_str& path, const c_obj_ui* obj)
{
    c_file_io reader;
    // A file that cannot be read counts as having no foreign rows, so the caller goes on with the
    // present layout.
    if (reader.read_file(path) != 0 || reader.data == nullptr)
        return false;
    const std::string text(reader.data, static_cast<size_t>(reader.length));
    size_t at = text.find('{');
    if (at == std::string::npos)
        return false;
    // The search begins at the opening brace, so only the lines after it are examined; anything
    // before it, such as a header, is not taken for a row name.
    while ((at = text.find('\n', at)) != std::string::npos) {
        ++at;
        size_t b = at;
        while (b < text.size() && (text[b] == ' ' || text[b] == '\t'))
            ++b;
        size_t e = b;
        // A name ends at a blank, a control character or "=", so "size = 2" and "size=2" both give
        // "size".
        while (e < text.size() && static_cast<unsigned char>(text[e]) > 32 && text[e] != '=')
            ++e;
        const std::string name = text.substr(b, e - b);
        if (name.empty() || name[0] == '}')
            continue;
        bool known = false;
        // Parameter rows are stored from position 1 to nb in the array, so position 0 is skipped.
        for (INT32 i = 1; i <= obj->_params.nb && !known; i++) {
            const c_param* p = obj->_params.data + i;
            known = p->data && same_no_case(name, p->data->name);
        }
        if (!known)
            return true;
    }
    return false;
}

// The set's base name: the file name relative to the default folder (as
// given while there is none), without its extension, on the name stack.
o_str* push_relative_base(C_PCHAR fname)
{
    // Leaves one entry on the name stack, and the caller has to pop it once the set is read or
    // written. With the default folder "data/", the file "data/set/a.layer" gives the base
    // "set/a", to which each node's extension is added.
    const o_str& folder = c_dir::get_def();
    o_str* base = fname_stack_push_empty();
    if (folder.len > 0)
        base->set_fname_relative(fname, folder);
    else
        base->set(fname);
    cut_ext(*base);
    return base;
}

// load_sub_obj takes the address of a base pointer, which a typed slot is not, so the value goes
// through a local and is written back. The cast back relies on the factory of T making objects of
// type T.
template <class T>
void load_node(c_layer* layer, T*& slot, C_PCHAR base)
{
    c_obj_ui* obj = slot;
    layer->load_sub_obj(&obj, T::get_factory(), base);
    slot = static_cast<T*>(obj);
}

}  // namespace

INT32 c_layer::load_from_existing_file(C_PCHAR fname)
{
    // The layer's own rows are read first, since the rest of the function depends on them: which
    // module is chosen, which nodes are the layer's own and whether data is preloaded.
    c_obj_ui::load_from_existing_file(fname);
    o_str* base = push_relative_base(fname);
    if (bdd < 0) {
        print_warning_box("On layer %d the bdd %d don't exists, update this layer", layer_id_local, bdd);
        bdd = 0;
    }
    // A copy of the list, so the loop does not depend on the branch's own vector staying unchanged
    // while modules are loaded.
    const std::vector<c_factory_base*> listed =
        c_bdd::g.branch ? c_bdd::g.branch->factories : std::vector<c_factory_base*>{};
    // Two nested timing ranges are opened here and closed by the two pops after the loop. A return
    // added in between would leave them open.
    PUSH_RANGE_DIRECT("load bdd", 0xFF0080FF);
    PUSH_RANGE_DIRECT(_filename.len ? _filename.c_str() : "no filename", 0xFF0080FF);
    for (c_factory_base* f : listed) {
        // The empty module is one shared object, c_bdd::empty, and not an instance per layer, so
        // it has no file in the set.
        if (f == nullptr || f == c_bdd_empty::get_factory())
            continue;
        // Each file is read into a new instance: one that fails to load goes
        // again and the instance the layer held stays, with its rows and its
        // file name as they were. While the new one loads, the held one leaves
        // the file's entry of the registry to it.
        auto held = bdd_by_class.find(f->class_name.c_str());
        // The held pointer is used only if the object table still has that object under the stored
        // id. The table is compared before _id is read, so a module deleted elsewhere is not
        // touched through its old pointer.
        c_obj_ui* const old = held != bdd_by_class.end() && held->second.obj &&
                                      obj_table_get(held->second.id & OBJ_INDEX_MASK) == held->second.obj &&
                                      held->second.obj->_id == held->second.id
                                  ? held->second.obj
                                  : nullptr;
        // The name is copied because the next step clears it in the object; the copy puts it back
        // when the new instance fails to load.
        const o_str old_name(old ? old->_filename.c_str() : "");
        if (old && old_name.len > 0)
            old->set_fname(nullptr);
        c_obj_ui* fresh = nullptr;
        load_sub_obj(&fresh, f, base->c_str());
        if (fresh == nullptr) {
            if (old && old_name.len > 0)
                old->set_fname(old_name.c_str());
            continue;
        }
        // The entry names the new instance before the old one is deleted, so get_sub_obj_of below
        // finds the module just read.
        bdd_by_class[f->class_name.c_str()] = {fresh, fresh->_id};
        if (old == nullptr)
            continue;
        // The selection moves to the instance just read; the one it replaces
        // goes: at once, or once the step that runs it ends (c_obj_step),
        // unless another owner holds it now.
        if (bdd_sel.get() == old)
            bdd_index_cur = -1;
        if (!old->is_held_by_other(this))
            delete old;
    }
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    // A file may name a class number beyond those registered here: 12 with 10 classes becomes 2.
    bdd = wrap(bdd, c_bdd::class_count());
    // After the wrap the row is 0 or more, so the -1 set in the loop always counts as a change and
    // the replaced module is selected afresh. In modes 0 and 1 the selection is not renewed here.
    if (use_bdd >= 2 && bdd != bdd_index_cur) {
        bdd_index_cur = bdd;
        delete_list();
        // Class 0 stands for the empty module, as does a number for which no class is found.
        c_factory_base* f = bdd > 0 ? c_bdd::class_at(bdd) : nullptr;
        bdd_sel = f ? get_sub_obj_of(f) : c_bdd::empty;
    }
    // The empty module has no data of its own.
    if (preload_data && bdd_sel && bdd_sel != c_bdd::empty)
        if (c_bdd* module = dynamic_cast<c_bdd*>(bdd_sel.get()))
            module->load_data(module->_filename.c_str());
    // An own deformer node read again starts without its deformers.
    if (use_deformer == 2 && def_node)
        def_node->delete_deformers();
    load_node(this, def_node, base->c_str());
    load_node(this, tex_anim, base->c_str());
    load_node(this, multiple, base->c_str());
    load_node(this, render, base->c_str());
    // Handled after the render node because the version and rows of that node decide which file
    // the mapping is read from.
    if (c_factory_base* f = concrete_factory("mapping")) {
        o_str ren(base->c_str());
        ren.add(".ren");
        // The tests run from cheap to costly: the render file is read as text only when the node
        // exists, its version is 0 and the file is there.
        if (render && render->_file_version == 0 && c_file::is_exist(ren.c_str()) &&
            file_has_foreign_rows(ren, render)) {
            // The older layout kept the mapping rows in the render file.
            ::print_error("we should not pass here with > 2010 files, render version shopuld be >=1");
            load_sub_obj_from(&map, f, ren.c_str());
            // The mapping came out of the render file, so it takes over that node's choice between
            // CURRENT and Owner.
            use_mapping = use_rendering;
        } else {
            load_sub_obj(&map, f, base->c_str());
        }
    }
    load_node(this, texturing, base->c_str());
    load_node(this, shading, base->c_str());
    if (c_factory_base* f = concrete_factory("stencil"))
        load_sub_obj(&stencil, f, base->c_str());
    load_node(this, model, base->c_str());
    load_node(this, color, base->c_str());
    if (c_factory_base* f = concrete_factory("lights_switch"))
        load_sub_obj(&lights_switch, f, base->c_str());
    load_node(this, fog, base->c_str());
    load_node(this, clip, base->c_str());
    if (c_factory_base* f = concrete_factory("tex_video"))
        load_sub_obj(&tex_video, f, base->c_str());
    // Two of the three transforms share the class "transfo_trs", so the class alone cannot tell
    // their files apart. Each slot has its own suffix: the base "set/a" gives "set/a.transfo_trs1"
    // and "set/a.transfo_trs2". save_to_this_file has to use the same ones.
    for (auto [slot, suffix, name] :
         {std::tuple<c_obj_ui**, C_PCHAR, C_PCHAR>{&transfo_trs_1, ".transfo_trs1", "transfo_trs"},
          {&transfo_three_node, ".transfo_three", "transfo_three"},
          {&transfo_trs_2, ".transfo_trs2", "transfo_trs"}}) {
        c_factory_base* f = c_factory_base::get_factory_by_name(name);
        if (f == nullptr || !f->is_concrete())
            continue;
        o_str path(base->c_str());
        path.add(suffix);
        load_sub_obj_from(slot, f, path.c_str());
        // The transform's own file location names its file in the layer's set.
        if (*slot)
            obj_set_file_name_only(*slot, &path);
    }
    // A row set to Owner needs a node even when the set has no file for it. This comes after the
    // loads, so a new node with default rows appears only where none was read.
    if (use_model && model == nullptr)
        get_model();
    if (use_color && color == nullptr)
        get_color();
    if (use_rendering && render == nullptr)
        get_render();
    if (preload_data) {
        // bind_2d_out is worked out from the other rows, so it has to be resolved before the bank
        // is asked for that image. Resolving also moves the shared current values, which layers
        // loaded later with CURRENT rows then follow.
        resolve_binds();
        if (bdd_img_bank)
            bdd_img_bank->load_data_and_move_to_gpu(bind_2d_out);
    }
    // Takes off the entry made by push_relative_base. An empty stack is reported and not popped;
    // the result is 0 either way.
    if (fname_stack_depth() <= 0) {
        ::print_error("stack of filename underflowed");
        return 0;
    }
    fname_stack_pop();
    return 0;
}

INT32 c_layer::save_to_this_file(C_PCHAR fname)
{
    // Without a name there is no base for the other files of the set, so none of them is written
    // and the base class alone handles the call.
    if (fname == nullptr || fname[0] == 0)
        return c_obj_ui::save_to_this_file(fname);
    // Names are made relative to the default folder, which is made the
    // working folder (never created here).
    c_dir::change(c_dir::get_def().c_str(), false);
    o_str* base = push_relative_base(fname);
    // A copy of its own, so the file names built below do not depend on the stack entry while the
    // nodes are being saved.
    const o_str b(base->c_str());
    for (auto& [name, module] : bdd_by_class) {
        // Modules deleted elsewhere are recognised by their id, compared through the object table
        // before the object itself is read. Skipping them keeps one stale entry from stopping the
        // rest of the set.
        if (module.obj == nullptr || obj_table_get(module.id & OBJ_INDEX_MASK) != module.obj ||
            module.obj->_id != module.id || module.obj == c_bdd::empty)
            continue;
        save_to_class_file(module.obj, b.c_str());
    }
    for (c_obj_ui* node : {static_cast<c_obj_ui*>(def_node), static_cast<c_obj_ui*>(tex_anim),
                           static_cast<c_obj_ui*>(render), static_cast<c_obj_ui*>(multiple), map,
                           static_cast<c_obj_ui*>(texturing), static_cast<c_obj_ui*>(shading), stencil,
                           static_cast<c_obj_ui*>(model), static_cast<c_obj_ui*>(color), lights_switch,
                           static_cast<c_obj_ui*>(fog), static_cast<c_obj_ui*>(clip), tex_video})
        if (node)
            save_to_class_file(node, b.c_str());
    // The extensions are given explicitly because the first and last transforms share a class.
    // They match the suffixes in load_from_existing_file, written here without the leading dot.
    for (auto [node, ext] : {std::pair<c_obj_ui*, C_PCHAR>{transfo_trs_1, "transfo_trs1"},
                             {transfo_three_node, "transfo_three"},
                             {transfo_trs_2, "transfo_trs2"}})
        if (node)
            save_to_file(node, b.c_str(), ext);
    // The layer's own file is written last, and its result alone is what the caller gets.
    const INT32 r = c_obj_ui::save_to_this_file(fname);
    if (fname_stack_depth() <= 0) {
        ::print_error("stack of filename underflowed");
        return r;
    }
    fname_stack_pop();
    return r;
}

// ---------------------------------------------------------------- plugging

namespace {

c_multiple* multiple_of_ui()
{
    // Makes the multiple node if the interface layer has none yet, so null here means that there
    // is no such layer.
    c_layer* layer = c_layer::ui();
    return layer ? layer->get_multiple() : nullptr;
}

}  // namespace

void layer_plug()
{
    // Run once at start, before layers are made. The factory results below are dropped on purpose:
    // the first call constructs the class's static factory, and that is what lets the class be
    // found by name when files are loaded.
    bdd_plug();
    c_layer::get_factory();
    c_bdd_empty::get_factory();
    c_bdd_mocap::get_factory();
    c_bdd_curve_edit::get_factory();
    c_bdd_layer_selector::get_factory();
    c_def_node::get_factory();
    c_color::get_factory();
    c_fog::get_factory();
    c_clip::get_factory();
    c_model::get_factory();
    c_multiple::get_factory();
    c_render::get_factory();
    // From here on, function pointers declared by lower modules are filled in, so those modules
    // can reach layers, materials and the application without including the tree's headers.
    layer_ui_snapshot = &layer_ui_snapshot_run;
    lua_obj_layers_reload = &c_layers::reload;
    c_render::multiple_of_ui_layer = &multiple_of_ui;
    c_lights::material_slot = [](INT32 side, c_obj_ui** holder, c_obj_ui** material) -> INT32* {
        c_layer* layer = c_layer::ui();
        if (layer == nullptr)
            return nullptr;
        // Side 0 is the front, any other value the back. The material shown comes from the
        // resolved index, while the pointer returned is to the row itself, which may hold -1 for
        // CURRENT.
        const INT32 resolved = side ? layer->material_back_res : layer->material_front_res;
        if (holder)
            *holder = layer;
        if (material)
            *material = resolved < 0 ? nullptr
                        : side ? layer->get_material_back(c_layer::material_table::ui)
                               : layer->get_material_front(c_layer::material_table::ui);
        return side ? &layer->material_back : &layer->material_front;
    };
    // Per-vertex random colours of the current render node; a run starts
    // at counter 0.
    bdd_layer_service.random_colors = [] { return c_render::cur && c_render::cur->random_on_color > 0; };
    bdd_layer_service.random_color = [](INT32 counter) {
        // The colour function is fetched at the start of each run, and also in mid-run if none has
        // been fetched yet.
        if (counter == 0 || random_color_fn == nullptr)
            get_random_color_fn();
        random_color_at(static_cast<UINT32>(counter));
    };
    layer_service.materials_cur = [] { return static_cast<c_obj_ui*>(c_materials::cur); };
    layer_service.materials_ui = [] { return static_cast<c_obj_ui*>(c_materials::ui); };
    // The hooks that take a table cast it without a check, so callers may pass only a non-null
    // object obtained from materials_cur or materials_ui.
    layer_service.materials_applied = [](c_obj_ui* m, bool back) {
        auto* t = static_cast<c_materials*>(m);
        return back ? t->applied_back : t->applied_front;
    };
    layer_service.materials_apply = [](c_obj_ui* m, INT32 front, INT32 back) {
        static_cast<c_materials*>(m)->use(front, back);
    };
    // The argument is ignored because every table has the same fixed number of materials.
    layer_service.materials_count = [](c_obj_ui*) { return c_materials::BANK_NB; };
    layer_service.material_at = [](c_obj_ui* m, INT32 index) -> c_obj_ui* {
        // Makes the material if its place is empty, so looking one up can create it. material_of
        // checks the index against the count before it calls this.
        return static_cast<c_materials*>(m)->get_or_create_at(index);
    };
    c_bdd_layer_selector::run_layer = [](c_obj_ui* obj) {
        // A null object or one that is not a layer is passed over.
        if (c_layer* layer = dynamic_cast<c_layer*>(obj))
            layer->update_and_draw();
    };
    // Without an application object the factor is 1, which leaves sizes unscaled.
    app_global_size_factor = [] { return c_app::cur ? c_app::cur->global_size_factor : 1.f; };
}
