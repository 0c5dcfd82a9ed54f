// The module tree's plugs into the frame, the start-up, the environment and
// the neighbours (tree_plug.h). Main thread at start; the hooks run on the
// view thread.
#include "tree/tree_plug.h"

#include <algorithm>

#include "bdd/bdd.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/bdd_tri.h"
#include "bdd/object/tri_mesh.h"
#include "bdd/simulation/boid_universe.h"
#include "files/env/data_dialogs.h"
#include "render/map.h"
#include "render/picking.h"
#include "files/env/data_types.h"
#include "files/env/env.h"
#include "gol/fbo/fbo_module.h"
#include "image/img_2d.h"
#include "lua/lua_trax.h"
#include "object/param_file.h"
#include "object/param_focus.h"
#include "render/frame_pass.h"
#include "tree/app_object.h"
#include "tree/cameras.h"
#include "tree/compute_master.h"
#include "tree/layer.h"
#include "tree/layer_current.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/object_links.h"
#include "tree/quandrel_plug.h"
#include "tree/trax_compute3.h"
#include "tree/trax_sources.h"
#include "tree/traxs.h"
#include "tree/viewport.h"
#include "video/stream/image_flux.h"
#include "video/texture/tex_video.h"

namespace {

// Member `member` of the 3D object of channel `module`: what 0 its centre,
// 1 its barycentre, 2 its half-size, 3 its offset, 4 its scale (on all
// three axes). False without such an object or member.
bool tri_member(INT32 module, INT32 member, INT32 what, FLOAT32 out[3])
{
    c_bdd_tri* tri = c_bdd_tri::channel_find(module);
    const tri_object* r = tri ? tri->get_object(member) : nullptr;
    if (r == nullptr || out == nullptr)
        return false;
    switch (what) {
    case 0: std::copy(r->center, r->center + 3, out); return true;
    case 1: std::copy(r->centroid, r->centroid + 3, out); return true;
    case 2: std::copy(r->half, r->half + 3, out); return true;
    case 3: std::copy(r->legend_offset, r->legend_offset + 3, out); return true;
    case 4: out[0] = out[1] = out[2] = r->legend_scale; return true;
    default: return false;
    }
}

bool* app_save_trig()
{
    return c_app::cur ? &c_app::cur->save_trig : nullptr;
}

void modules_update_and_draw()
{
    if (c_modules* list = c_modules::main) {
        list->update();
        list->draw();
    }
}

// The free values the three-component traxs read: the current layers
// group's, the current module's, the module list's.
c_obj_value* trax_values(INT32 kind)
{
    if (kind == 0)
        return c_layers::cur ? c_layers::cur->values : nullptr;
    if (kind == 1)
        return c_module::cur ? c_module::cur->values : nullptr;
    return c_modules::main ? c_modules::main->values : nullptr;
}

c_traxs* traxs_of_layers(c_obj_ui* obj)
{
    if (obj == nullptr || obj->_factory != c_layers::get_factory())
        return nullptr;
    return static_cast<c_layers*>(obj)->get_traxs();
}

c_traxs* traxs_of_module(c_obj_ui* obj)
{
    c_module* module = module_of(obj);
    return module ? module->get_traxs() : nullptr;
}

// A module whose contents were not read yet reads them now (a module bound
// to its folder without a load reads its parameter file first).
void module_deferred_load(c_module* module)
{
    if (module && !module->loaded && module->_file_location)
        c_module::load_from_dir(module, module->params_read ? c_module::LOAD_CONTENTS : c_module::LOAD_PLAIN);
}

// The save dialog's folder for a new module or group, on the view thread.
void save_module_folder(INT32, const o_str& name, c_obj_ui* obj, void*)
{
    if (obj && obj->_factory == c_modules::get_factory())
        static_cast<c_modules*>(obj)->module_set_name(name.c_str(), -1);
}

void save_layers_folder(INT32, const o_str& name, c_obj_ui* obj, void*)
{
    if (c_module* module = module_of(obj))
        module->layers_set_name(name.c_str());
}

// "Wavefront Obj file...": the user-interface layer's module writes its
// object file; nothing without such a layer.
constexpr INT32 DATA_TYPE_OBJECT_FILE = 29;
void save_object_file(INT32, const o_str& name, c_obj_ui*, void*)
{
    c_layer* layer = c_layer::ui();
    if (c_bdd* module = layer ? dynamic_cast<c_bdd*>(layer->bdd_sel.get()) : nullptr)
        module->save_obj_file(name);
}

void fbo_viewport_current(const fbo_viewport_rec& record)
{
    if (viewport_fbo)
        viewport_fbo->set_rect(record.x, record.y, record.width, record.height);
}

}  // namespace

void focus_app_and_modules()
{
    if (c_app::cur) {
        param_focus_set(c_app::cur, nullptr);
        if (c_app::cur->modules)
            param_focus_set(c_app::cur->modules, nullptr);
    }
}

void focus_modules()
{
    if (c_modules::main)
        param_focus_set(c_modules::main, nullptr);
}

void tree_plug()
{
    // The objects see the traxs, their groups and the current module.
    tree_object_links_plug();
    c_viewport::get_factory();
    c_cameras::get_factory();
    c_layers::get_factory();
    layer_plug();
    c_module::get_factory();
    c_modules::get_factory();
    c_app::get_factory();
    camera_plug();
    // A module's, a group's or a layer's file names its class and version in
    // its header: another one is said when the file is read.
    param_header_checked = [](c_obj_ui* obj) {
        c_factory_base* factory = obj ? obj->_factory : nullptr;
        return factory == c_module::get_factory() || factory == c_layers::get_factory() ||
               factory == c_layer::get_factory();
    };
    // The frame pass clears the current layer around the field and picking.
    render_app_service.layer_current_clear = [] { layer_current_set(nullptr, nullptr); };
    // A picked layer becomes its group's interface layer.
    picking_select_layer = [](UINT32 id) {
        c_obj_ui* obj = obj_table_get(id);
        auto* group = obj ? dynamic_cast<c_layers*>(obj->_root) : nullptr;
        if (group == nullptr)
            return false;
        for (INT32 i = 0; i < c_layers::LAYER_NB; i++)
            if (group->layers[i] == obj) {
                c_layers::layer_ui_set(group, i);
                return true;
            }
        return false;
    };
    // A mapping node's projector camera by index: of the current group.
    c_map::camera_by_index = [](INT32 index) -> c_obj_ui* {
        c_layers* group = c_layers::cur;
        return group && group->cameras ? group->cameras->get(index) : nullptr;
    };

    traxs_update_allowed_ref = &traxs_update_allowed;
    trax_time_ref = &trax_time;
    qvk_env::env_services.viewports_made = &viewports_adopt;
    render_service.app_save_trig = &app_save_trig;
    render_service.quit_step = &c_app::quit_step;
    render_service.compute_task_begin = &compute_master_frame_begin;
    render_service.compute_task_end = &compute_master_frame_end;
    // Each threaded frame conversion of a video stream takes a task slot.
    image_flux_service.task_begin = &compute_master_frame_begin;
    image_flux_service.task_end = &compute_master_frame_end;
    // The video texture a layer makes by class name, and the values traxs
    // read of the texture updated last.
    c_tex_video::get_factory();
    trax_source_service.video_value = [](INT32 image, INT32 what, FLOAT32 u, FLOAT32 v, double& out) {
        return tex_video_value(c_layer::tex_video_cur, image, what, u, v, out);
    };
    tex_video_forget = [](c_obj_ui* texture) {
        for (c_obj_ui** named : {&c_layer::tex_video_cur, &c_layer::tex_video_ui})
            if (*named == texture)
                *named = nullptr;
    };
    tex_video_updated_last = [](c_obj_ui* texture) {
        c_layer::tex_video_cur = texture;
        c_layer::tex_video_last = texture;
    };
    render_service.modules_update_and_draw = &modules_update_and_draw;
    // The boid sets see, through each frame, the sets of the frame before.
    render_service.boids_swap = &c_boid_universe::swap_all;
    quandrel_plug();
    layers_get_traxs = &traxs_of_layers;
    module_get_traxs = &traxs_of_module;
    trax_values_of = &trax_values;
    // The scripts, the curve editors and the motion-capture channels the
    // traxs read (the bank image is plugged by main).
    trax_source_service.lua_trax = [](c_obj_ui* t, C_PCHAR name) { return lua::do_trax(t, name); };
    // The eight input switches of a trax that the Lua walk of its connections reads.
    lua_trax_input_on = [](c_obj_ui* t, INT32 position) {
        c_trax* trax = dynamic_cast<c_trax*>(t);
        return trax == nullptr || position < 0 || position >= 8 || trax->in_active[position];
    };
    trax_source_service.curve_editor_exists = [](INT32 n) {
        return n >= 1 && n <= c_bdd_curve_edit::NUMBER_NB && c_bdd_curve_edit::get(n) != nullptr;
    };
    trax_source_service.curve_key_cur_value = [](INT32 n) { return c_bdd_curve_edit::get_key_cur_value(n); };
    // A set of the editor on a channel, by number (clamped) or by name.
    trax_source_service.curve_key_value = [](INT32 n, INT32 key, INT32 column, bool at_phase, double phase,
                                             FLOAT32& out) {
        c_bdd_curve_edit* e = c_bdd_curve_edit::get(n);
        if (e == nullptr)
            return false;
        const INT32 c = column < 0 ? 0 : column;
        out = at_phase ? e->get_key_value_at(key, static_cast<FLOAT32>(phase), c) : e->get_key_value(key, c);
        return true;
    };
    trax_source_service.curve_key_value_by_name = [](INT32 n, C_PCHAR name, FLOAT32& out) {
        c_bdd_curve_edit* e = c_bdd_curve_edit::get(n);
        if (e == nullptr)
            return false;
        out = e->get_key_value_by_name(name);
        return true;
    };
    g_trax_point_sources.curve_key_value = [](INT32 n, INT32 key, FLOAT32 out[3]) {
        c_bdd_curve_edit* e = c_bdd_curve_edit::get(n);
        if (e == nullptr)
            return false;
        for (INT32 c = 0; c < 3; c++)
            out[c] = e->get_key_value(key, c);
        return true;
    };
    g_trax_point_sources.curve_key_value_at = [](INT32 n, INT32 key, double phase, FLOAT32 out[3]) {
        c_bdd_curve_edit* e = c_bdd_curve_edit::get(n);
        if (e == nullptr)
            return false;
        for (INT32 c = 0; c < 3; c++)
            out[c] = e->get_key_value_at(key, static_cast<FLOAT32>(phase), c);
        return true;
    };
    trax_source_service.mocap_channel_exists = [](INT32 channel) {
        return c_bdd_mocap::get_channel(channel) != nullptr;
    };
    trax_source_service.mocap_point = [](INT32 channel, INT32 point, FLOAT32 xyz[3]) {
        c_bdd_mocap* m = c_bdd_mocap::get_channel(channel);
        return m != nullptr && m->get_node_point(point, xyz);
    };
    g_trax_point_sources.mocap_point_s = [](INT32 channel, INT32 element, double s, FLOAT32 out[3]) {
        const c_bdd_mocap* m = c_bdd_mocap::get_channel(channel);
        return m != nullptr && m->get_point_s(out, element, static_cast<FLOAT32>(s));
    };
    g_trax_point_sources.mocap_value2_s = [](INT32 channel, INT32 element, double s, FLOAT32 out[3]) {
        const c_bdd_mocap* m = c_bdd_mocap::get_channel(channel);
        return m != nullptr && m->get_value2_s(out, element, static_cast<FLOAT32>(s));
    };
    g_trax_point_sources.mocap_to_world = [](INT32 channel, INT32 element, const FLOAT32 in[3], FLOAT32 out[3]) {
        const c_bdd_mocap* m = c_bdd_mocap::get_channel(channel);
        return m != nullptr && m->coor_to_world(out, element, in);
    };
    g_trax_point_sources.mocap_node = [](INT32 channel, INT32 node, INT32 what, FLOAT32 out[3]) {
        const c_bdd_mocap* m = c_bdd_mocap::get_channel(channel);
        if (m == nullptr || !m->has_data)
            return false;
        if (what == 0)
            return m->get_node_point(node, out);
        if (what >= 1 && what <= 3) {
            FLOAT32 axes[3][3];
            m->get_point_axes(axes[0], axes[1], axes[2], node);
            for (INT32 k = 0; k < 3; k++)
                out[k] = axes[what - 1][k];
            return true;
        }
        if (what != 4 || m->off_sca < 0 || node < 1 || node > m->node_nb)
            return false;
        for (INT32 k = 0; k < 3; k++)
            out[k] = m->buffers[static_cast<size_t>(node - 1) * static_cast<size_t>(m->stride) +
                                static_cast<size_t>(m->off_sca + k)];
        return true;
    };
    g_trax_point_sources.mocap_point_cur = [](INT32 channel, INT32 element, FLOAT32 out[3]) {
        const c_bdd_mocap* m = c_bdd_mocap::get_channel(channel);
        return m != nullptr && m->get_point_cur(element, out);
    };
    g_trax_point_sources.mocap_set_point = [](INT32 channel, INT32 element, const FLOAT32 in[3]) {
        if (c_bdd_mocap* m = c_bdd_mocap::get_channel(channel))
            m->set_live_point(element, in);
    };
    // The video colour, the 3D objects' members and the modules' segment
    // intersection the three-component traxs read.
    g_trax_point_sources.video_color = [](INT32 image, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3]) {
        return tex_video_color(c_layer::tex_video_cur, image, u, v, clamp, out);
    };
    g_trax_point_sources.tri_member = &tri_member;
    trax_source_service.object_member_name = [](INT32 module, INT32 member) -> C_PCHAR {
        c_bdd_tri* tri = c_bdd_tri::channel_find(module);
        return tri ? tri->get_object_name(member) : nullptr;
    };
    g_trax_point_sources.intersect = [](c_obj_ui* module, const FLOAT32 a[3], const FLOAT32 b[3], FLOAT32 out[3]) {
        c_bdd* bdd = dynamic_cast<c_bdd*>(module);
        return bdd != nullptr && bdd->intersect_ray(a, b, out);
    };
    trax_layers_break = [] {
        if (c_layers::cur)
            c_layers::cur->skip_trig = true;
    };
    c_fbo::viewport_make_current = &fbo_viewport_current;
    module_load_from_dir = &module_deferred_load;
    data_type_set_save(DATA_TYPE_MODULE, &save_module_folder);
    data_type_set_save(DATA_TYPE_LAYERS, &save_layers_folder);
    data_type_set_save(DATA_TYPE_OBJECT_FILE, &save_object_file);
}
