// The layer's frame (layer.h): update, draw, the combined operation, the
// shader path, the attribute stack and the user-interface snapshot. View
// thread only, with the GL context current.
#include <cstring>

#include "app/render_state_helpers.h"
#include "base/print.h"
#include "bdd/bdd.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/deformer/def_node.h"
#include "bdd/object/bdd_mocap.h"
#include "gol/gl_dispatch.h"
#include "gol/glsl.h"
#include "gol/gol_settings.h"
#include "gol/gol_shader.h"
#include "gol/gol_stack.h"
#include "gol/gol_start.h"
#include "gol/shading.h"
#include "gol/texturing.h"
#include "render/clip.h"
#include "render/color.h"
#include "render/fog.h"
#include "render/frame_pass.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "tree/layer.h"
#include "tree/layer_current.h"
#include "tree/update_settings.h"

namespace {

enum : INT32 { SW_CURRENT = 0, SW_NONE = 1, SW_OWNER = 2 };
enum : INT32 { BDD_CURRENT_DRAW = 0, BDD_NONE = 1, BDD_UPDATE_AND_DRAW = 2, BDD_UPDATE = 3, BDD_DRAW = 4 };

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
    if (l->bdd == l->bdd_index_cur)
        return;
    l->bdd_index_cur = l->bdd;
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

}  // namespace

// ---------------------------------------------------------------- update

void c_layer::update()
{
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
    if (use_tex_video)
        if (c_obj_ui* v = get_named_node(tex_video, "tex_video"))
            v->update();
    if (use_mapping)
        if (c_obj_ui* m = get_named_node(map, "mapping"))
            m->update();
    if (use_texturing == SW_NONE) {
        c_texturing::current = nullptr;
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
    if (use_stencil == SW_OWNER && GOL::stencil_allow)
        if (c_obj_ui* s = get_named_node(stencil, "stencil"))
            s->update();
    logic_op_step(this);
    clip_step(this);

    def_link = nullptr;
    if (use_deformer == SW_CURRENT) {
        if (c_def_node::cur && c_def_node::cur->in_effect) {
            def_link = c_def_node::cur;
            def_link->in_effect = false;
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
    const c_render* r = c_render::cur;
    need_normal_light = r && (r->light || r->draw_using_normal);
    const c_multiple* m = c_multiple::cur();
    need_normal = need_normal_light || (r && r->normal_pass) || (m && m->prepared);
    if (bdd_update && c_bdd::cur)
        c_bdd::cur->update();

    transfo_active = camera_linked;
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
}

// ---------------------------------------------------------------- draw

void c_layer::draw()
{
    bool drawing = bdd_draw;
    if (use_bdd == BDD_CURRENT_DRAW && c_bdd::cur && c_bdd::cur == c_bdd::multiple_src) {
        print_error("CURRENT bdd is doing multiple with itself : skipping draw in %s", file_name_of(this));
        drawing = false;
    }
    if (do_push) {
        qgl::glPushMatrix();
        GOL::push_matrix();
    }
    if (transfo_active && camera_linked) {
        qgl::glLoadIdentity();
        static const FLOAT32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(GOL::matrix_cur, identity, sizeof identity);
    }
    if (use_texturing == SW_NONE)
        c_texturing::current = nullptr;
    else if (use_texturing == SW_OWNER && texturing)
        texturing->draw();

    // No materials node exists to apply: colour material off, said once
    // until the layer meets materials again.
    if (GOL::state_cache.color_material_on) {
        qgl::glDisable(GL_COLOR_MATERIAL);
        GOL::state_cache.color_material_on = false;
    }
    if (!no_materials_told) {
        print_debug("%s() No Materials", "c_layer::draw");
        no_materials_told = true;
    }

    if (use_color && color)
        color->draw();

    if (shader_uniform_update && shading_current)
        shading_current->update_uniform_render();

    if (drawing && c_bdd::cur) {
        if (verbose_layer)
            print_debug("\tbdd_draw %s", c_bdd::cur->_filename.len ? c_bdd::cur->_filename.c_str() : "no filename");
        c_bdd::cur->draw();
        if (verbose_layer)
            print_debug("\tdraw() done");
    }

    if (do_pop) {
        qgl::glPopMatrix();
        GOL::pop_matrix();
    }
    if (def_link)
        def_link->in_effect = true;
    if (use_tex_anim == SW_NONE)
        c_tex_anim::current = tex_anim_prev ? static_cast<c_tex_anim*>(tex_anim_prev) : c_tex_anim::global_default;
    if (multiple_suspended)
        multiple_cur() = multiple_suspended;
}

void c_layer::update_and_draw()
{
    if (shader_bdd_only) {
        update_draw_shader_bdd();
        return;
    }
    update();
    draw();
}

void c_layer::update_draw_shader_bdd()
{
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
    if (bdd_update && c_bdd::cur)
        c_bdd::cur->update();
    if (this == ui() && !picking_running())
        layer_ui_snapshot_run();
    bool drawing = bdd_draw;
    if (use_bdd == BDD_CURRENT_DRAW && c_bdd::cur && c_bdd::cur == c_bdd::multiple_src) {
        print_error("CURRENT bdd is doing multiple with itself : skipping draw in %s", file_name_of(this));
        drawing = false;
    }
    if (shader_uniform_update && refreshed)
        refreshed->update_uniform_render();
    if (drawing && c_bdd::cur)
        c_bdd::cur->draw();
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
    S_COUNT
};
static_assert(S_COUNT <= 21);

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
}

void layer_attrib_restore(const layer_render_state& rec)
{
    c_bdd::cur = rec.ptr[S_BDD];
    render_node_ptrs(render_node_kind::color).current = rec.ptr[S_COLOR];
    render_node_ptrs(render_node_kind::fog).current = rec.ptr[S_FOG];
    c_layer* layer = static_cast<c_layer*>(rec.ptr[S_LAYER]);
    layer_current_set(layer, layer ? layer->_filename.c_str() : nullptr);
    render_node_ptrs(render_node_kind::lights_switch).current = rec.ptr[S_LIGHTS_SWITCH];
    render_node_ptrs(render_node_kind::map).current = rec.ptr[S_MAP];
    c_texturing::current = static_cast<c_texturing*>(rec.ptr[S_TEXTURING]);
    shading_current = static_cast<c_shading*>(rec.ptr[S_SHADING]);
    render_node_ptrs(render_node_kind::clip).current = rec.ptr[S_CLIP];
    render_node_ptrs(render_node_kind::model).current = rec.ptr[S_MODEL];
    c_tex_anim::current = static_cast<c_tex_anim*>(rec.ptr[S_TEX_ANIM]);
    render_node_ptrs(render_node_kind::multiple).current = rec.ptr[S_MULTIPLE];
    render_node_ptrs(render_node_kind::lights).current = rec.ptr[S_LIGHTS];
    c_render::cur = static_cast<c_render*>(rec.ptr[S_RENDER]);
    c_def_node::cur = static_cast<c_def_node*>(rec.ptr[S_DEF_NODE]);
    c_bdd_mocap::cur = static_cast<c_bdd_mocap*>(rec.ptr[S_MOCAP]);
    c_bdd_curve_edit::cur = static_cast<c_bdd_curve_edit*>(rec.ptr[S_CURVE_EDIT]);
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
    for (render_node_kind k : {render_node_kind::color, render_node_kind::fog, render_node_kind::model,
                               render_node_kind::multiple, render_node_kind::map, render_node_kind::lights,
                               render_node_kind::lights_switch})
        render_node_ptrs(k).focused = render_node_ptrs(k).current;
}
