// The load and save actions of the data types whose objects live in the
// module tree, the rendering or the image banks: the parameter files of the
// user-interface camera, the application object, the focused layer's nodes
// and the focused module's traxs; the bank slots and items; the modules made
// on demand in the focused layer; the snapshot, the layer and the image
// writers. Plugged at start; the actions run on the view thread (frame
// start), the snapshot of a save request is taken there too.
#include "app/data_type_actions.h"

#include <cstring>
#include <string>

#include "app/image_banks.h"
#include "app/main_start.h"
#include "app/input/mouse.h"
#include "base/o_str.h"
#include "base/print.h"
#include "bdd/bdd.h"
#include "bdd/deformer/def_node.h"
#include "bdd/object/bdd_tri.h"
#include "bdd/object/bdd_tube.h"
#include "bdd/point/point_modules.h"
#include "draw/font_bank.h"
#include "files/env/data_dialogs.h"
#include "files/env/data_types.h"
#include "files/env/env.h"
#include "gol/tex/texturing.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "render/camera.h"
#include "render/color.h"
#include "render/fog.h"
#include "render/lights.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "render/render_state_helpers.h"
#include "render/snapshot.h"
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

// The light group in force for the focused layer (the default group when
// no group of a module was).
c_obj_ui* light_group_node(bool)
{
    const render_node_pointers& lights = render_node_ptrs(render_node_kind::lights);
    return lights.focused ? lights.focused : lights.fallback;
}

// The focused layer's own texture animation, made when missing.
c_obj_ui* tex_anim_node(bool)
{
    c_layer* l = layer_focused();
    if (l == nullptr)
        return nullptr;
    if (l->tex_anim == nullptr)
        l->tex_anim = c_obj_ui::obj_new<c_tex_anim>(l);
    return l->tex_anim;
}

// The 2D texture bank's bank object (its list of file names).
c_obj_ui* bank_2d_object(bool)
{
    return bind_img_2d ? static_cast<c_obj_ui*>(bind_img_2d->bind_ui) : nullptr;
}

// The focused layer's texture of its mapping, bound again after a load that
// may have changed its bank or its slot.
void mapping_texture_rebind()
{
    bind_tex_for_map(tex_index_for_map());
}

void mapping_texture_rebind_and_clear()
{
    mapping_texture_rebind();
    if (ui_input_service.clear_screen)
        ui_input_service.clear_screen();
}

void deformer_menu_rebuild()
{
    if (qvk_env::env_services.deformer_menu_rebuild)
        qvk_env::env_services.deformer_menu_rebuild();
}

struct data_object_row {
    INT32 type;
    object_of_fn object;
    bool load;
    bool save;
    void (*after_load)();  // null: nothing more
};

// One row per data type whose file is its object's own parameter file.
constexpr data_object_row rows[] = {
    {9, &deformer_node, true, true, &deformer_menu_rebuild},
    {10, &bank_2d_object, true, true, &mapping_texture_rebind},
    {11, &ui_camera, true, true, nullptr},
    {12, &application, true, true, &mapping_texture_rebind_and_clear},
    {13, &render_node, true, true, nullptr},
    {14, &light_group_node, true, true, nullptr},
    {18, &fog_node, true, true, nullptr},
    {19, &colour_node, true, true, nullptr},
    {25, &tex_anim_node, true, true, nullptr},
    {32, &traxs_of_module, true, true, nullptr},
    {48, &lights_switch_node, true, true, nullptr},
    {50, &model_node, true, true, nullptr},
    {64, &mapping_node, true, true, nullptr},
    {68, &stencil_node, true, true, nullptr},
    {71, &tex_video_node, true, true, nullptr},
};
constexpr INT32 ROW_NB = static_cast<INT32>(sizeof rows / sizeof rows[0]);
static_assert(ROW_NB == 15, "one row per data type above");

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
    c_obj_ui* obj = r ? r->object(true) : nullptr;
    if (obj == nullptr)
        return;
    obj->load(name.c_str());
    if (r->after_load)
        r->after_load();
}

void object_save(INT32 type, const o_str& name, c_obj_ui*, void*)
{
    const data_object_row* r = row_of(type);
    if (c_obj_ui* obj = r ? r->object(false) : nullptr)
        obj->save(name.c_str());
}

// ---------------------------------------------------------------- bank slots

// The slot the bank's interface works on (the bank's current item; slot 0
// without a bank object).
template <class T>
INT32 bank_slot_ui(c_bind_img<T>* bank)
{
    return bank->bind_ui ? bank->bind_ui->cur : 0;
}

// Type 0: the chosen image, or every chosen image (names joined by ";"),
// into the 2D bank from its current slot on.
void texture_2d_load(INT32, const o_str& name, c_obj_ui*)
{
    if (bind_img_2d == nullptr)
        return;
    INT32 slot = bank_slot_ui(bind_img_2d);
    const std::string names = name.c_str();
    size_t at = 0;
    while (at <= names.size()) {
        size_t end = names.find(';', at);
        if (end == std::string::npos)
            end = names.size();
        const std::string one = names.substr(at, end - at);
        if (!one.empty())
            bind_img_2d->load_texture(slot++, one.c_str(), false);
        at = end + 1;
    }
}

// Type 1: the chosen volume into the 3D bank's current slot.
void texture_3d_load(INT32, const o_str& name, c_obj_ui*)
{
    if (bind_img_3d)
        bind_img_3d->load_texture(bank_slot_ui(bind_img_3d), name.c_str(), false);
}

// Types 69 and 70: the chosen file names the current item of the font bank
// or of the video bank.
void font_item_load(INT32, const o_str& name, c_obj_ui*)
{
    font_bind_set_current_file(name.c_str());
}

void video_item_load(INT32, const o_str& name, c_obj_ui*)
{
    if (g_video_bind)
        g_video_bind->set_item_name(g_video_bind->cur, &name);
}

// The image writers add the extension of the format they write: the chosen
// name loses its own.
o_str base_of(const o_str& name)
{
    o_str base(name);
    base.cut_ext();
    return base;
}

// Type 60: the 2D bank's image at the bank's interface slot, as C source.
void image_cpp_save(INT32, const o_str& name, c_obj_ui*, void*)
{
    constexpr INT32 IMAGE_FILE_CPP = 6;
    if (bind_img_2d)
        bind_img_2d->save_img(bank_slot_ui(bind_img_2d), base_of(name).c_str(), IMAGE_FILE_CPP);
}

// Type 101: the 3D bank's image at the bank's interface slot.
void volume_save(INT32, const o_str& name, c_obj_ui*, void*)
{
    c_bind_img_3d* bank = bind_img_3d;
    if (bank == nullptr)
        return;
    const INT32 slot = bank_slot_ui(bank);
    if (!bank->is_index_valid(slot))
        return;
    c_img_3d* image = bank->img_at_loaded(slot);
    if (image == nullptr) {
        print_error("no image in bind %d to save as %s", slot, name.c_str());
        return;
    }
    image->write(base_of(name));
}

// ---------------------------------------------------------------- snapshot

// Type 2: the frame on screen when the save was asked for, kept in an image
// of its own until the save is done.
void* snapshot_take()
{
    constexpr UINT32 FRONT_BUFFER = 0x0404;  // GL_FRONT
    c_img_2d* frame = img_snapshot_render_area(FRONT_BUFFER);
    if (frame == nullptr)
        return nullptr;
    c_img_2d* kept = new c_img_2d();
    if (!kept->copy_from_img(frame, false, false)) {
        delete kept;
        return nullptr;
    }
    return kept;
}

void snapshot_free(void* snapshot)
{
    delete static_cast<c_img_2d*>(snapshot);
}

void snapshot_save(INT32, const o_str& name, c_obj_ui*, void* snapshot)
{
    constexpr INT32 IMAGE_FILE_DEFAULT = 10;
    if (snapshot == nullptr) {
        print_error("%s() no snapshot was taken for %s", "data_save_by_type", name.c_str());
        return;
    }
    static_cast<c_img_2d*>(snapshot)->write(base_of(name), IMAGE_FILE_DEFAULT);
}

// ---------------------------------------------------------------- layer, deformer

// Type 8: the focused layer's current deformer, alone. Its line says that a
// deformer saved alone is not yet a file the deformer list can take back.
void deformer_one_save(INT32, const o_str& name, c_obj_ui*, void*)
{
    print_error("save one deformer not implemented");
    c_layer* l = layer_focused();
    c_def_node* node = l ? l->get_def_node() : nullptr;
    if (node && node->index_cur >= 0 && node->index_cur < node->deformer_count())
        if (c_obj_ui* deformer = node->get_deformer(node->index_cur))
            deformer->save(name.c_str());
}

// Type 35: the focused layer saves itself.
void layer_save(INT32, const o_str& name, c_obj_ui*, void*)
{
    if (c_layer* l = layer_focused())
        l->save(name.c_str());
}

// ---------------------------------------------------------------- modules made on demand

// The focused layer's module of that class, made when missing; null without
// a focused layer or the class.
c_obj_ui* layer_module(C_PCHAR class_name)
{
    c_layer* l = layer_focused();
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (l == nullptr || factory == nullptr) {
        print_error("%s() no focused layer to hold a module \"%s\"", "data_load_by_type", class_name);
        return nullptr;
    }
    return l->get_sub_obj_of(factory);
}

// Type 3: the old tube reads the image into its height map.
void height_map_load(INT32, const o_str& name, c_obj_ui*)
{
    if (c_bdd_tube* tube = dynamic_cast<c_bdd_tube*>(layer_module("bdd_tube")))
        tube->height_map_load(name.c_str());
}

// Types 29 and 30 without a target: the 3D object module reads the file.
void object_module_load(INT32 type, const o_str& name, c_obj_ui*)
{
    if (c_bdd_tri* module = dynamic_cast<c_bdd_tri*>(layer_module("bdd_tri")))
        module->load_data_from_filename(name.c_str(), type == 29 ? c_bdd_tri::DATA_KIND_OBJ : c_bdd_tri::DATA_KIND_TRI);
}

// Type 41: the motion-capture module loads its parameter file.
void motion_module_load(INT32, const o_str& name, c_obj_ui*)
{
    if (c_obj_ui* module = layer_module("bdd_mocap"))
        module->load(name.c_str());
}

// Types 42 and 57 without a target: the focused layer's module reads it,
// told which of the two it is (a module that takes neither refuses it and
// keeps what it holds).
void data_object_load(INT32 type, const o_str& name, c_obj_ui*)
{
    c_layer* l = layer_focused();
    if (l == nullptr || l->bdd_sel == nullptr)
        return;
    l->bdd_sel->load_data_from_filename(name.c_str(), type);
}

// Type 43: the sound-wave module loads the wave file.
void wave_module_load(INT32, const o_str& name, c_obj_ui*)
{
    if (c_bdd* module = dynamic_cast<c_bdd*>(layer_module("bdd_snd_wave")))
        module->load_data(name.c_str());
}

// Type 83: the curve editor (its reader says it has no such file).
void curve_module_load(INT32 type, const o_str& name, c_obj_ui*)
{
    if (c_obj_ui* module = layer_module("bdd_curve_edit"))
        module->load_data_from_filename(name.c_str(), type);
}

// Type 92: the point module reads the file as its tracking file.
void point_file_load(INT32, const o_str& name, c_obj_ui*)
{
    if (c_bdd_point* module = dynamic_cast<c_bdd_point*>(layer_module("bdd_point")))
        module->load_data_from_filename(name.c_str(), 92);
}

// Type 102 without a target: the animated scene module, else the static
// one, reads the file.
void scene_module_load(INT32, const o_str& name, c_obj_ui*)
{
    c_obj_ui* module = c_factory_base::get_factory_by_name("bdd_fbx") ? layer_module("bdd_fbx") : nullptr;
    if (module == nullptr)
        module = layer_module("bdd_mesh_static");
    if (module)
        module->load_data_from_filename(name.c_str(), 102);
}

struct data_action_row {
    INT32 type;
    data_load_fn load;
    data_save_fn save;
};

// The other actions, one row per data type.
constexpr data_action_row actions[] = {
    {0, &texture_2d_load, nullptr},     {1, &texture_3d_load, nullptr},    {2, nullptr, &snapshot_save},
    {3, &height_map_load, nullptr},     {8, nullptr, &deformer_one_save},   {29, &object_module_load, nullptr}, {30, &object_module_load, nullptr},
    {35, nullptr, &layer_save},         {41, &motion_module_load, nullptr}, {42, &data_object_load, nullptr},
    {43, &wave_module_load, nullptr},   {57, &data_object_load, nullptr},   {60, nullptr, &image_cpp_save},
    {69, &font_item_load, nullptr},     {70, &video_item_load, nullptr},    {83, &curve_module_load, nullptr},
    {92, &point_file_load, nullptr},    {101, nullptr, &volume_save},       {102, &scene_module_load, nullptr},
};
constexpr INT32 ACTION_NB = static_cast<INT32>(sizeof actions / sizeof actions[0]);
static_assert(ACTION_NB == 19, "one row per data type above");

}  // namespace

void data_type_actions_plug()
{
    for (const data_object_row& r : rows) {
        if (r.load)
            data_type_set_load(r.type, &object_load);
        if (r.save)
            data_type_set_save(r.type, &object_save);
    }
    for (const data_action_row& a : actions) {
        if (a.load)
            data_type_set_load(a.type, a.load);
        if (a.save)
            data_type_set_save(a.type, a.save);
    }
    data_snapshot_take = &snapshot_take;
    data_snapshot_free = &snapshot_free;
}
