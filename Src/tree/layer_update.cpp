// The layer's frame (layer.h): update, draw, the combined operation, the
// shader path, the attribute stack and the user-interface snapshot. View
// thread only, with the GL context current.
#include <cmath>
#include <cstring>

#include "object/obj_nesting.h"
#include "object/speed.h"
#include "render/render_state_helpers.h"
#include "base/clock.h"
#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/deformer/def_node.h"
#include "bdd/object/bdd_mocap.h"
#include "draw/grid.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "gol/core/gol_start.h"
#include "gol/shader/shading.h"
#include "gol/tex/texturing.h"
#include "render/camera_nodes.h"
#include "render/clip.h"
#include "render/color.h"
#include "render/fog.h"
#include "render/frame_pass.h"
#include "gol/shader/uniforms.h"
#include "render/map.h"
#include "render/materials.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "tree/app_object.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layer_current.h"
#include "tree/update_settings.h"

namespace {

enum : INT32 { SW_CURRENT = 0, SW_NONE = 1, SW_OWNER = 2 };
enum : INT32 { BDD_CURRENT_DRAW = 0, BDD_NONE = 1, BDD_UPDATE_AND_DRAW = 2, BDD_UPDATE = 3, BDD_DRAW = 4 };

// The layer's calls that update or draw its module, in refusal lines.
C_PCHAR const FN_UPDATE = "c_layer::update";
C_PCHAR const FN_SHADER = "c_layer::update_draw_shader_bdd";

c_obj_ui*& multiple_cur()
{
    return render_node_ptrs(render_node_kind::multiple).current;
}

C_PCHAR file_name_of(const c_layer* layer)
{
    return layer->_filename.len ? layer->_filename.c_str() : "no filename";
}

// Module selection: bdd_sel for the class index bdd.
void select_module(c_layer* l)
{
    // A module a script gave that is gone since: the layer's own again.
    if (l->bdd == l->bdd_index_cur && l->bdd_sel)
        return;
    l->bdd_index_cur = l->bdd;
    l->delete_list();
    c_factory_base* f = l->bdd > 0 ? c_bdd::class_at(l->bdd) : nullptr;
    l->bdd_sel = f ? l->get_sub_obj_of(f) : c_bdd::empty;
}

// The module step shared by update and the shader path: the module in
// effect, and whether it is updated and drawn.
void module_step(c_layer* l)
{
    select_module(l);
    l->bdd_update = false;
    l->bdd_draw = false;
    switch (l->use_bdd) {
    case BDD_UPDATE_AND_DRAW:
    case BDD_UPDATE:
    case BDD_DRAW:
        if (l->bdd_sel != c_bdd::cur) {
            l->bdd_prev = c_bdd::cur;
            c_bdd::cur = l->bdd_sel;
        }
        l->bdd_update = l->use_bdd != BDD_DRAW;
        l->bdd_draw = l->use_bdd != BDD_UPDATE;
        break;
    case BDD_CURRENT_DRAW:
        if (c_bdd::cur && c_bdd::cur == c_bdd::multiple_src)
            print_error("CURRENT bdd is doing multiple with itself: skipping update in %s", file_name_of(l));
        else
            l->bdd_draw = true;
        break;
    default: break;
    }
}

// What a module's own update or draw runs (a script hook that updates or
// draws another layer) is a nested step: the currents that step sets (the
// module, the layer, the layer's nodes and deformer node, the transforms) are
// given back when it returns, so that the layer goes on with its own module
// and nodes. The modules' records of themselves (the motion capture and the
// curve editor updated last) stay as the step left them. The saved record
// is of links: what the step deleted is not made current again.
class nested_step_currents {
public:
    nested_step_currents() { layer_attrib_save(saved_); }
    ~nested_step_currents()
    {
        c_bdd_mocap* const mocap = c_bdd_mocap::cur;
        c_bdd_curve_edit* const edit = c_bdd_curve_edit::cur;
        layer_attrib_restore(saved_);
        c_bdd_mocap::cur = mocap;
        c_bdd_curve_edit::cur = edit;
    }
    nested_step_currents(const nested_step_currents&) = delete;
    nested_step_currents& operator=(const nested_step_currents&) = delete;

private:
    layer_render_state saved_;
};

// A module's own update or draw asked by its layer is counted on the module
// with every other route's (c_obj_script_depth): while one of them runs (a
// hook of its own drawing or updating this layer again), the layer's is
// refused with one line naming the module (entered_or_say).

// A module steps once a frame, in the drawing that updates; the other
// drawings of the frame (further views, later screens, the other stereo eye,
// the picking pass) only let it record itself as current.
void module_update(c_obj_ui* layer, c_obj_ui* module, C_PCHAR function_name)
{
    // What its step runs (a script hook of its own) may not delete it
    // meanwhile, also when it is another layer's.
    const c_obj_busy busy(module);
    if (!update_pass) {
        if (auto* m = dynamic_cast<c_bdd*>(module))
            m->record_current();
        return;
    }
    const c_obj_script_depth depth(module);
    if (depth.entered_or_say(function_name, "update", layer)) {
        const nested_step_currents currents;
        module->update();
    }
}

void fog_step(c_layer* l)
{
    switch (l->use_fog) {
    case SW_CURRENT: c_fog::enable_current(); break;
    case SW_NONE: c_fog::disable_current(); break;
    case SW_OWNER:
        if (c_fog* f = l->get_fog())
            f->update();
        c_fog::enable_current();
        break;
    default: break;
    }
}


// GL_STENCIL_TEST on or off, through the state shadow.
void stencil_test_set(bool on)
{
    if (GOL::state_cache.stencil_test == on)
        return;
    if (on)
        qgl::glEnable(GL_STENCIL_TEST);
    else
        qgl::glDisable(GL_STENCIL_TEST);
    GOL::state_cache.stencil_test = on;
}

// The render uniforms' texture inputs from the current mapping node, just
// before a shading's render uniforms go up; without a node they stay.
void shader_tex_inputs()
{
    if (const c_map* map = dynamic_cast<const c_map*>(render_node_ptrs(render_node_kind::map).current))
        shading_set_unit0_tex_modes(map->tex_implicit, map->tex_mode, map->tex_env_mode);
}

// The current mapping generates its coordinates from the normals: SPHERE,
// REFLECTION or NORMAL.
bool map_generates_from_normals()
{
    const c_map* map = dynamic_cast<const c_map*>(render_node_ptrs(render_node_kind::map).current);
    return map && (map->tex_mode == 2 || map->tex_mode == 3 || map->tex_mode == 4);
}

// Whether the module needs normals: for shading (coordinates generated from
// them, lighting, normal-driven drawing) and for any purpose (also the
// normals pass and the multiple node).
void normal_flags_set(c_layer* l)
{
    const c_render* r = c_render::cur;
    l->need_normal_light = map_generates_from_normals() || (r && (r->light || r->draw_using_normal));
    const c_multiple* m = c_multiple::cur();
    l->need_normal = l->need_normal_light || (r && r->normal_pass) || (m && m->prepared);
}

void logic_op_step(c_layer* l)
{
    static const GLenum ops[16] = {GL_CLEAR,  GL_AND,   GL_AND_REVERSE,  GL_COPY,        GL_AND_INVERTED, GL_NOOP,
                                   GL_XOR,    GL_OR,    GL_NOR,          GL_EQUIV,       GL_INVERT,       GL_OR_REVERSE,
                                   GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND, GL_SET};
    if (!l->use_logic_op) {
        GOL::logic_op_disable();
        return;
    }
    GOL::logic_op_enable();
    const GLenum op = ops[(l->logic_op >= 0 && l->logic_op < 16) ? l->logic_op : 3];
    if (GOL::logic_op_allow && GOL::state_cache.logic_op != op) {
        qgl::glLogicOp(op);
        GOL::state_cache.logic_op = op;
    }
}

void clip_step(c_layer* l)
{
    if (l->clip_plane == SW_NONE) {
        if (GOL::state_cache.clip_planes[0])
            c_clip::disable_plane0();
    } else if (l->clip_plane == SW_OWNER) {
        if (c_clip* c = l->get_clip())
            c->update();
    }
}

void shading_none()
{
    if (GOL::program_bound != 0)
        GOL::use_program(0);
    shading_current = nullptr;
}

// use_shading Owner: the own shading made on first use; updated and its
// program made current unless it is current already. Gives the shading whose
// uniforms the layer refreshes (null when it was current already or its
// program is not valid).
c_shading* shading_owner(c_layer* l)
{
    if (l->shading == nullptr)
        l->shading = c_obj_ui::obj_new<c_shading>(l);
    c_shading* s = l->shading;
    if (s == nullptr || s == shading_current)
        return nullptr;
    s->update();
    if (s->valid && s->render_program) {
        s->render_program->use();
        shading_current = s;
        return s;
    }
    shading_none();
    return nullptr;
}

bool picking_running();

// While profiling is on: a range for the step and one named after the
// layer's file, closed at the end of the scope.
class layer_ranges {
public:
    layer_ranges(C_PCHAR step, const c_layer* l) : on_(spy_ranges_on)
    {
        if (!on_)
            return;
        spy_range_push(step, 0xFF0080FFu);
        spy_range_push(file_name_of(l), 0xFF0080FFu);
    }
    ~layer_ranges()
    {
        if (!on_)
            return;
        spy_range_pop();
        spy_range_pop();
    }
    layer_ranges(const layer_ranges&) = delete;
    layer_ranges& operator=(const layer_ranges&) = delete;

private:
    bool on_;
};

GLenum texture_target_of(INT32 enabled)
{
    switch (enabled) {
    case GOL::TEXTURE_TARGET_1D: return GL_TEXTURE_1D;
    case GOL::TEXTURE_TARGET_2D: return GL_TEXTURE_2D;
    case GOL::TEXTURE_TARGET_3D: return GL_TEXTURE_3D;
    default: return 0;
    }
}

// use_texturing none: the units from the highest down to 1 have their
// enabled target switched off and recorded as none, unit 0 becomes active,
// and no texturing node is current.
void texture_units_clear()
{
    const INT32 last = GOL::texture_sampler_nb_max < GOL::TEXTURE_UNIT_RECORD_NB ? GOL::texture_sampler_nb_max
                                                                                 : GOL::TEXTURE_UNIT_RECORD_NB;
    for (INT32 u = last - 1; u >= 1; u--) {
        GOL::texture_unit_state& rec = GOL::texture_unit_states[u];
        const GLenum target = texture_target_of(rec.enabled);
        if (GOL::texture_unit_dim_set && target != 0) {
            GOL::activate_texture_unit(u);
            if (GOL::texture_unit_cur == &rec)
                qgl::glDisable(target);
        }
        rec.enabled = GOL::TEXTURE_TARGET_NONE;
    }
    GOL::activate_texture_unit(0);
    c_texturing::current = nullptr;
}

// A transform switch: CURRENT takes the current transform's in-effect
// flag, Owner updates the own transform (made on first use when its class
// exists) and makes it current; gives whether it transforms the matrix.
bool transfo_step(c_layer* l, INT32 sw, c_obj_ui*& own, c_obj_link<c_obj_ui>& current, C_PCHAR class_name)
{
    const layer_services& s = layer_service;
    if (sw == SW_CURRENT)
        return current && s.transfo_in_effect && s.transfo_in_effect(current);
    if (sw != SW_OWNER)
        return false;
    c_obj_ui* t = l->get_named_node(own, class_name);
    if (t == nullptr)
        return false;
    if (s.transfo_update)
        s.transfo_update(t);
    current = t;
    return s.transfo_in_effect && s.transfo_in_effect(t);
}

// The draw's product of one transform switch with the GL matrix.
void transfo_apply(INT32 sw, c_obj_ui* current)
{
    const layer_services& s = layer_service;
    if (sw != SW_NONE && current && s.transfo_in_effect && s.transfo_apply && s.transfo_in_effect(current))
        s.transfo_apply(current);
}

}  // namespace

layer_services layer_service;

// ---------------------------------------------------------------- update

void c_layer::update()
{
    const c_obj_nesting nesting(this, "c_layer::update", "updated");
    if (nesting.entered())
        update_run();
}

void c_layer::update_run()
{
    // What it runs (its module, a multiple's hook) may not delete it meanwhile.
    const c_obj_busy busy(this);
    const layer_ranges ranges("layer::update", this);
    if (meter_update)
        meter_update->start();
    if (verbose_layer)
        print_debug("update layer %s", file_name_of(this));
    layer_current_set(this, _filename.c_str());
    resolve_binds();

    multiple_suspended = nullptr;
    if (use_multiple == SW_NONE) {
        multiple_suspended = multiple_cur();
        multiple_cur() = nullptr;
        multiple_in_effect = nullptr;
    } else if (use_multiple == SW_OWNER) {
        if (c_multiple* m = get_multiple())
            m->update();
        multiple_in_effect = multiple_cur();
    } else {
        multiple_in_effect = multiple_cur();
    }
    if (use_rendering)
        if (c_render* r = get_render())
            r->apply();
    // The texture, once it runs, becomes the texture updated last itself.
    if (use_tex_video)
        if (c_obj_ui* v = get_named_node(tex_video, "tex_video"))
            v->update();
    if (use_mapping)
        if (c_obj_ui* m = get_named_node(map, "mapping")) {
            GOL::activate_texture_unit(0);
            m->update();
        }
    if (use_texturing == SW_NONE) {
        texture_units_clear();
    } else if (use_texturing == SW_OWNER) {
        if (texturing == nullptr)
            texturing = c_obj_ui::obj_new<c_texturing>(this);
        if (texturing) {
            texturing->update();
            c_texturing::current = texturing;
        }
    }
    if (use_shading == SW_NONE)
        shading_none();
    else if (use_shading == SW_OWNER)
        shading_owner(this);
    if (use_color)
        if (c_color* c = get_color())
            c->update();
    if (use_lights_switch)
        if (c_obj_ui* s = get_named_node(lights_switch, "lights_switch"))
            s->update();
    if (use_tex_anim == SW_NONE) {
        tex_anim_prev = c_tex_anim::current;
        if (c_tex_anim::global_default)
            c_tex_anim::global_default->update();
        c_tex_anim::current = c_tex_anim::global_default;
    } else if (use_tex_anim == SW_OWNER) {
        if (tex_anim == nullptr)
            tex_anim = c_obj_ui::obj_new<c_tex_anim>(this);
        if (tex_anim) {
            tex_anim->update();
            c_tex_anim::current = tex_anim;
        }
    }
    fog_step(this);
    if (use_model)
        if (c_model* m = get_model())
            m->update();
    if (use_stencil == SW_OWNER && GOL::stencil_allow) {
        if (c_obj_ui* s = get_named_node(stencil, "stencil"))
            s->update();
    } else if (use_stencil == SW_NONE && GOL::stencil_allow) {
        stencil_test_set(false);
    } else if (use_stencil == SW_CURRENT && GOL::stencil_allow && c_stencil::cur) {
        // The test follows the current stencil node.
        stencil_test_set(c_stencil::cur->stencil);
    }
    logic_op_step(this);
    clip_step(this);

    def_link = nullptr;
    if (use_deformer == SW_CURRENT) {
        if (c_def_node::cur && c_def_node::cur->ready) {
            def_link = c_def_node::cur;
            def_link->ready = false;
        }
    } else if (use_deformer == SW_OWNER) {
        if (def_node == nullptr)
            def_node = c_obj_ui::obj_new<c_def_node>(this);
        if (def_node)
            def_node->update();
    }

    model_in_effect = render_node_ptrs(render_node_kind::model).current;
    color_in_effect = c_color::cur();
    module_step(this);
    normal_flags_set(this);
    if (bdd_update && c_bdd::cur)
        module_update(this, c_bdd::cur, FN_UPDATE);

    transfo_active = camera_linked;
    transfo_active |= transfo_step(this, trs_1, transfo_trs_1, layer_service.trs_cur_1, "transfo_trs");
    transfo_active |= transfo_step(this, transfo_three, transfo_three_node, layer_service.three_cur, "transfo_three");
    transfo_active |= transfo_step(this, trs_2, transfo_trs_2, layer_service.trs_cur_2, "transfo_trs");
    mocap = nullptr;
    if (mocap_node != 0 && mocap_channel != 0) {
        mocap = c_bdd_mocap::get_channel(mocap_channel);
        transfo_active = true;
    }
    if (!transfo_active && push == pop) {
        do_push = do_pop = false;
    } else {
        do_push = push;
        do_pop = pop;
    }
    if (this == ui() && !picking_running())
        layer_ui_snapshot_run();
    if (meter_update)
        meter_update->stop();
}

// ---------------------------------------------------------------- draw

namespace {

// The mapping node's texture on the active unit, by its texture mode.
void map_texture_step(const c_layer* l)
{
    const texturing_services& t = texturing_service;
    c_obj_ui* map = t.map_current ? t.map_current() : nullptr;
    if (map == nullptr)
        return;
    switch (t.map_mode ? t.map_mode(map) : 0) {
    case GOL::TEXTURE_TARGET_1D:
        if (t.bind_colortable_1d)
            t.bind_colortable_1d(l->bind_1d_res);
        if (t.map_apply_tex_params)
            t.map_apply_tex_params(map, 1);
        break;
    case GOL::TEXTURE_TARGET_2D:
        // The feedback texture in use: the bank's current slot. Otherwise an
        // active texture animation binds its own frames.
        if (t.map_feedback_active && t.map_feedback_active(map)) {
            if (t.load_and_upload_2d)
                t.load_and_upload_2d(-1);
        } else if ((l->use_tex_anim == SW_NONE || c_tex_anim::current == nullptr ||
                    !c_tex_anim::current->_active) &&
                   t.load_and_upload_2d) {
            t.load_and_upload_2d(l->bind_2d_out);
        }
        if (t.map_apply_tex_params)
            t.map_apply_tex_params(map, 2);
        break;
    case GOL::TEXTURE_TARGET_3D:
        if (t.bind_tex_3d)
            t.bind_tex_3d(l->bind_3d_res);
        if (t.map_apply_tex_params)
            t.map_apply_tex_params(map, 3);
        break;
    default: {
        GOL::texture_unit_state* unit = GOL::texture_unit_cur;
        const GLenum target = texture_target_of(unit->enabled);
        if (GOL::texture_unit_dim_set && target != 0)
            qgl::glDisable(target);
        unit->enabled = GOL::TEXTURE_TARGET_NONE;
        break;
    }
    }
    // The mapping's target, coordinate generation and texture matrix.
    map->draw();
}

void color_material_off()
{
    GOL::disable_color_material();
}

// The materials of the current materials node, and colour material.
void materials_step(c_layer* l)
{
    static const GLenum faces[3] = {GL_BACK, GL_FRONT_AND_BACK, GL_FRONT};
    static const GLenum modes[5] = {GL_EMISSION, GL_AMBIENT, GL_AMBIENT_AND_DIFFUSE, GL_DIFFUSE, GL_SPECULAR};
    const layer_services& s = layer_service;
    c_obj_ui* materials = s.materials_cur ? s.materials_cur() : nullptr;
    if (materials == nullptr) {
        color_material_off();
        // Said every frame through the layer's own report, so the line names
        // the layer and the print layer counts each layer's repeats apart.
        l->print_debug("%s() No Materials", "c_layer::draw");
        return;
    }
    auto applied = [&](bool back) { return s.materials_applied ? s.materials_applied(materials, back) : 0; };
    l->material_front_res = l->material_front >= 0 ? l->material_front : applied(false);
    l->material_back_res = l->material_back >= 0 ? l->material_back : applied(true);
    if ((l->material_front >= 0 || l->material_back >= 0) && s.materials_apply)
        s.materials_apply(materials, l->material_front_res, l->material_back_res);
    if (!l->material_use_color) {
        color_material_off();
        return;
    }
    const GLint face = static_cast<GLint>(faces[l->material_use_color_face >= 0 && l->material_use_color_face < 3
                                                    ? l->material_use_color_face
                                                    : 1]);
    const GLint mode = static_cast<GLint>(modes[l->material_use_color_dst >= 0 && l->material_use_color_dst < 5
                                                    ? l->material_use_color_dst
                                                    : 2]);
    GOL::enable_color_material(static_cast<UINT32>(face), static_cast<UINT32>(mode));
}

// The view camera takes the transformed matrix when it changed.
void camera_step(const c_layer* l)
{
    // Without a camera the hand-over is skipped and said (the print layer
    // counts the repeats).
    c_obj_ui* camera = camera_service.current ? camera_service.current() : nullptr;
    if (camera == nullptr) {
        print_debug("%s() called with a null pointer, returning", "c_quorvelcam::after_transfo");
        return;
    }
    bool* changed = layer_service.camera_matrix_changed ? layer_service.camera_matrix_changed(camera) : nullptr;
    if (changed == nullptr)
        return;
    *changed = *changed || l->transfo_active;
    if (*changed && layer_service.camera_after_transfo)
        layer_service.camera_after_transfo(camera);
}

void restore_polygon_modes(INT32)
{
    const GLenum front = static_cast<GLenum>(GOL::c_attrib_stack::take_arg_int());
    const GLenum back = static_cast<GLenum>(GOL::c_attrib_stack::take_arg_int());
    if (front == back) {
        qgl::glPolygonMode(GL_FRONT_AND_BACK, front);
    } else {
        qgl::glPolygonMode(GL_FRONT, front);
        qgl::glPolygonMode(GL_BACK, back);
    }
    GOL::state_cache.polygon_mode_front = front;
    GOL::state_cache.polygon_mode_back = back;
}

// The user-interface layer's module outline: its bounding box in lines, in
// a colour that cycles every two seconds.
void draw_outline(c_bdd* module)
{
    // The level records and switches off lighting and the active unit's
    // texture, and records the colour.
    GOL::c_attrib_stack::push();
    FLOAT64 t = std::fmod(clock_time, 2.0);
    if (t < 0)
        t += 2.0;
    const FLOAT32 v = static_cast<FLOAT32>(t <= 1.0 ? t : 2.0 - t);
    GOL::set_color(v, 1 - v, v, 1);
    if (GOL::state_cache.polygon_mode_front != GL_LINE || GOL::state_cache.polygon_mode_back != GL_LINE) {
        GOL::c_attrib_stack::add_arg_int(static_cast<INT32>(GOL::state_cache.polygon_mode_back));
        GOL::c_attrib_stack::add_arg_int(static_cast<INT32>(GOL::state_cache.polygon_mode_front));
        GOL::c_attrib_stack::add_action(&restore_polygon_modes);
        qgl::glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        GOL::state_cache.polygon_mode_front = GOL::state_cache.polygon_mode_back = GL_LINE;
    }
    module->draw_bounding_box();
    GOL::c_attrib_stack::pop();
}

// The module's draw with the current render node's Top and Normal passes.
void module_draw(c_layer* l, c_obj_ui* m, C_PCHAR caller = "c_layer::draw")
{
    const c_obj_busy busy(m);
    const c_obj_script_depth depth(m);
    if (!depth.entered_or_say(caller, "draw", l))
        return;
    const nested_step_currents currents;
    c_bdd* module = dynamic_cast<c_bdd*>(m);
    if (GOL::bounding_box_force != 0) {
        if (module)
            module->draw_bounding_box();
        return;
    }
    if (module && GOL::bounding_box_on_current && l == c_layer::ui())
        draw_outline(module);
    if (verbose_layer)
        print_debug("\tbdd_draw %s", m->_filename.len ? m->_filename.c_str() : "no filename");
    if (module && module->draw_before_on) {
        module->draw_before();
        if (verbose_layer)
            print_debug("\tdraw_before() done");
    }
    m->draw();
    if (verbose_layer)
        print_debug("\tdraw() done");
    c_render* r = c_render::cur;
    if (r == nullptr || !r->extra_pass)
        return;
    if (r->top_line || r->top_point) {
        r->push_top_state();
        if (r->top_line) {
            r->set_top_line_mode();
            m->draw();
        }
        if (r->top_point) {
            r->set_top_point_mode();
            m->draw();
        }
        r->pop_top_state();
    }
    if (r->normal_pass) {
        r->push_normal_state();
        if (module && r->normal_point != 0)
            module->draw_normal_point(r->normal_point);
        if (module && r->normal_face != 0)
            module->draw_normal_face(r->normal_face);
        GOL::c_attrib_stack::pop();
    }
}

}  // namespace

void c_layer::delete_list()
{
    if (list_id != 0)
        qgl::glDeleteLists(list_id, 1);
    list_id = 0;
}

void c_layer::draw()
{
    const c_obj_nesting nesting(this, "c_layer::draw", "drawn");
    if (nesting.entered())
        draw_run();
}

void c_layer::draw_run()
{
    // What it runs (its module, a multiple's hook) may not delete it meanwhile.
    const c_obj_busy busy(this);
    const layer_ranges ranges("layer::draw", this);
    if (meter_draw)
        meter_draw->start();
    bool drawing = bdd_draw;
    if (use_bdd == BDD_CURRENT_DRAW && c_bdd::cur && c_bdd::cur == c_bdd::multiple_src) {
        print_error("CURRENT bdd is doing multiple with itself : skipping draw in %s", file_name_of(this));
        drawing = false;
    }
    if (do_push) {
        qgl::glPushMatrix();
        GOL::push_matrix();
    }
    if (transfo_active) {
        if (camera_linked) {
            qgl::glLoadIdentity();
            static const FLOAT32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            std::memcpy(GOL::matrix_cur, identity, sizeof identity);
        }
        transfo_apply(trs_1, layer_service.trs_cur_1);
        // The node's translation, orientation and scale of the current frame.
        if (mocap)
            mocap->mult_matrix_point(mocap_node);
        transfo_apply(transfo_three, layer_service.three_cur);
        transfo_apply(trs_2, layer_service.trs_cur_2);
    }
    camera_step(this);
    map_texture_step(this);
    if (use_texturing == SW_NONE)
        texture_units_clear();
    else if (use_texturing == SW_OWNER && texturing)
        texturing->draw();
    multitexcoord = GOL::multitexcoord_select() ? 1 : 0;
    materials_step(this);

    if (use_color && color)
        color->draw();

    if (c_app* app = c_app::cur)
        if (app->origin != 0 && (this == ui() || (app->origin == 2 && origin_draw)))
            draw_axes_with_state(app->origin_size);

    if (shader_uniform_update && shading_current) {
        shader_tex_inputs();
        shading_current->update_uniform_render();
    }

    if (drawing && c_bdd::cur) {
        if (c_picking* picking = dynamic_cast<c_picking*>(picking_current)) {
            if (picking->by_id)
                picking->set_pick_ref(_id & 0xFFFFFu);
            else if (picking_ref != 0)
                picking->set_pick_ref(picking_ref);
        }
        if (!list_in_use) {
            module_draw(this, c_bdd::cur);
        } else if (list_id != 0) {
            qgl::glCallList(list_id);
        } else {
            list_id = qgl::glGenLists(1);
            if (list_id == 0) {
                print_error("glGenLists() didn't generate list");
                module_draw(this, c_bdd::cur);
            } else {
                qgl::glNewList(list_id, GL_COMPILE_AND_EXECUTE);
                module_draw(this, c_bdd::cur);
                qgl::glEndList();
            }
        }
    }

    if (do_pop) {
        qgl::glPopMatrix();
        GOL::pop_matrix();
        if (c_obj_ui* camera = camera_service.current ? camera_service.current() : nullptr)
            if (bool* changed = layer_service.camera_matrix_changed ? layer_service.camera_matrix_changed(camera)
                                                                    : nullptr)
                *changed = true;
    }
    if (def_link)
        def_link->ready = true;
    if (use_tex_anim == SW_NONE)
        c_tex_anim::current = tex_anim_prev ? static_cast<c_tex_anim*>(tex_anim_prev.get()) : c_tex_anim::global_default;
    if (multiple_suspended)
        multiple_cur() = multiple_suspended;
    GOL::check_point("check after c_layer::draw()");
    if (meter_draw)
        meter_draw->stop();
}

void c_layer::update_and_draw()
{
    const c_obj_nesting nesting(this, "c_layer::update_and_draw", "drawn");
    if (!nesting.entered())
        return;
    if (meter_layer)
        meter_layer->start();
    if (shader_bdd_only) {
        update_draw_shader_run();
    } else {
        update_run();
        draw_run();
    }
    if (meter_layer)
        meter_layer->stop();
}

void c_layer::update_draw_shader_bdd()
{
    const c_obj_nesting nesting(this, "c_layer::update_draw_shader_bdd", "drawn");
    if (nesting.entered())
        update_draw_shader_run();
}

void c_layer::update_draw_shader_run()
{
    // What it runs (its module, a multiple's hook) may not delete it meanwhile.
    const c_obj_busy busy(this);
    const layer_ranges ranges("layer::update_draw_shader_bdd", this);
    layer_current_set(this, _filename.c_str());
    resolve_binds();
    c_shading* refreshed = shading_current;
    if (use_shading == SW_NONE) {
        shading_none();
        refreshed = nullptr;
    } else if (use_shading == SW_OWNER) {
        refreshed = shading_owner(this);
    }
    model_in_effect = render_node_ptrs(render_node_kind::model).current;
    color_in_effect = c_color::cur();
    module_step(this);
    multitexcoord = GOL::multitexcoord_select() ? 1 : 0;
    normal_flags_set(this);
    if (bdd_update && c_bdd::cur)
        module_update(this, c_bdd::cur, FN_SHADER);
    if (this == ui() && !picking_running())
        layer_ui_snapshot_run();
    bool drawing = bdd_draw;
    if (use_bdd == BDD_CURRENT_DRAW && c_bdd::cur && c_bdd::cur == c_bdd::multiple_src) {
        print_error("CURRENT bdd is doing multiple with itself : skipping draw in %s", file_name_of(this));
        drawing = false;
    }
    if (shader_uniform_update && refreshed) {
        shader_tex_inputs();
        refreshed->update_uniform_render();
    }
    // The module's draw as the plain path has it (bounding-box force, the
    // outline of the interface layer, draw_before, the render node's extra
    // passes), without a pick name or a display list.
    if (drawing && c_bdd::cur)
        module_draw(this, c_bdd::cur, FN_SHADER);
    GOL::check_point("check after c_layer::update_draw_shader_bdd()");
}

// ---------------------------------------------------------------- attribute stack

namespace {

// The saved pointers, in this order.
enum : INT32 {
    S_BDD,
    S_COLOR,
    S_FOG,
    S_LAYER,
    S_LIGHTS_SWITCH,
    S_MAP,
    S_TEXTURING,
    S_SHADING,
    S_CLIP,
    S_MODEL,
    S_TEX_ANIM,
    S_MULTIPLE,
    S_LIGHTS,
    S_RENDER,
    S_DEF_NODE,
    S_MOCAP,
    S_CURVE_EDIT,
    S_STENCIL,
    S_TEX_VIDEO,
    S_TRS_1,
    S_TRS_2,
    S_THREE,
    S_COUNT
};
static_assert(S_COUNT <= 24);

constexpr INT32 LEVEL_NB = 8;
layer_render_state levels[LEVEL_NB];
INT32 depth = 0;

bool picking_running()
{
    return picking_current != nullptr;
}

}  // namespace

void layer_attrib_save(layer_render_state& rec)
{
    rec = {};
    rec.ptr[S_BDD] = c_bdd::cur;
    rec.ptr[S_COLOR] = render_node_ptrs(render_node_kind::color).current;
    rec.ptr[S_FOG] = render_node_ptrs(render_node_kind::fog).current;
    rec.ptr[S_LAYER] = layer_current();
    rec.ptr[S_LIGHTS_SWITCH] = render_node_ptrs(render_node_kind::lights_switch).current;
    rec.ptr[S_MAP] = render_node_ptrs(render_node_kind::map).current;
    rec.ptr[S_TEXTURING] = c_texturing::current;
    rec.ptr[S_SHADING] = shading_current;
    rec.ptr[S_CLIP] = render_node_ptrs(render_node_kind::clip).current;
    rec.ptr[S_MODEL] = render_node_ptrs(render_node_kind::model).current;
    rec.ptr[S_TEX_ANIM] = c_tex_anim::current;
    rec.ptr[S_MULTIPLE] = render_node_ptrs(render_node_kind::multiple).current;
    rec.ptr[S_LIGHTS] = render_node_ptrs(render_node_kind::lights).current;
    rec.ptr[S_RENDER] = c_render::cur;
    rec.ptr[S_DEF_NODE] = c_def_node::cur;
    rec.ptr[S_MOCAP] = c_bdd_mocap::cur;
    rec.ptr[S_CURVE_EDIT] = c_bdd_curve_edit::cur;
    rec.ptr[S_STENCIL] = c_stencil::cur;
    rec.ptr[S_TEX_VIDEO] = c_layer::tex_video_cur;
    rec.ptr[S_TRS_1] = layer_service.trs_cur_1;
    rec.ptr[S_TRS_2] = layer_service.trs_cur_2;
    rec.ptr[S_THREE] = layer_service.three_cur;
}

void layer_attrib_restore_drawing(const layer_render_state& rec)
{
    render_node_ptrs(render_node_kind::color).current = rec.ptr[S_COLOR];
    render_node_ptrs(render_node_kind::fog).current = rec.ptr[S_FOG];
    render_node_ptrs(render_node_kind::lights_switch).current = rec.ptr[S_LIGHTS_SWITCH];
    render_node_ptrs(render_node_kind::map).current = rec.ptr[S_MAP];
    c_texturing::current = static_cast<c_texturing*>(rec.ptr[S_TEXTURING].get());
    shading_current = static_cast<c_shading*>(rec.ptr[S_SHADING].get());
    render_node_ptrs(render_node_kind::clip).current = rec.ptr[S_CLIP];
    render_node_ptrs(render_node_kind::model).current = rec.ptr[S_MODEL];
    c_tex_anim::current = static_cast<c_tex_anim*>(rec.ptr[S_TEX_ANIM].get());
    render_node_ptrs(render_node_kind::lights).current = rec.ptr[S_LIGHTS];
    c_render::cur = static_cast<c_render*>(rec.ptr[S_RENDER].get());
    c_stencil::cur = static_cast<c_stencil*>(rec.ptr[S_STENCIL].get());
    c_layer::tex_video_cur = rec.ptr[S_TEX_VIDEO].get();
}

void layer_attrib_restore(const layer_render_state& rec)
{
    layer_attrib_restore_drawing(rec);
    c_bdd::cur = rec.ptr[S_BDD];
    c_layer* layer = static_cast<c_layer*>(rec.ptr[S_LAYER].get());
    layer_current_set(layer, layer ? layer->_filename.c_str() : nullptr);
    render_node_ptrs(render_node_kind::multiple).current = rec.ptr[S_MULTIPLE];
    c_def_node::cur = static_cast<c_def_node*>(rec.ptr[S_DEF_NODE].get());
    c_bdd_mocap::cur = static_cast<c_bdd_mocap*>(rec.ptr[S_MOCAP].get());
    c_bdd_curve_edit::cur = static_cast<c_bdd_curve_edit*>(rec.ptr[S_CURVE_EDIT].get());
    layer_service.trs_cur_1 = rec.ptr[S_TRS_1].get();
    layer_service.trs_cur_2 = rec.ptr[S_TRS_2].get();
    layer_service.three_cur = rec.ptr[S_THREE].get();
}

bool layer_attrib_push()
{
    // A refused push still counts its level, so that its matching pop only
    // counts down and the levels below stay paired with their pops.
    ++depth;
    if (depth >= LEVEL_NB) {
        print_error("Layer attribute stack full, too much multiple with layer");
        return false;
    }
    c_bdd::multiple_src = c_bdd::cur;
    layer_attrib_save(levels[depth]);
    return true;
}

bool layer_attrib_pop()
{
    // No level: nothing was filled, nothing is restored.
    if (depth <= 0)
        return false;
    if (depth >= LEVEL_NB) {
        --depth;
        return false;
    }
    const layer_render_state& rec = levels[depth];
    --depth;
    c_def_node::prev = c_def_node::cur;
    layer_attrib_restore(rec);
    return true;
}

INT32 layer_attrib_depth()
{
    return depth;
}

void layer_ui_snapshot_run()
{
    c_bdd::ui = c_bdd::cur;
    c_render::ui = c_render::cur;
    c_def_node::ui = c_def_node::cur;
    c_bdd_mocap::ui = c_bdd_mocap::cur;
    shading_ui = shading_current;
    c_texturing::ui = c_texturing::current;
    c_tex_anim::ui = c_tex_anim::current;
    c_layer::tex_video_ui = c_layer::tex_video_cur;
    c_stencil::ui = c_stencil::cur;
    c_materials::ui = c_materials::cur;
    for (render_node_kind k : {render_node_kind::color, render_node_kind::fog, render_node_kind::model,
                               render_node_kind::multiple, render_node_kind::map, render_node_kind::lights,
                               render_node_kind::lights_switch})
        render_node_ptrs(k).focused = render_node_ptrs(k).current;
}
