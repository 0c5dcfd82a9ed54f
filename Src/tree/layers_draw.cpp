// Drawing of a layers group (layers.h, section "drawing"): screen and stereo
// tests, script, Local Traxs, frame buffer object and camera, transform, the
// layers in slot order, and the restore of what the draw changed. View
// thread, GL context current.
#include <algorithm>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd.h"
#include "gol/fbo/fbo_module.h"
#include "gol/fbo/fbo_readback.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "lua/lua_wrap.h"
#include "object/obj_nesting.h"
#include "object/obj_ref.h"
#include "object/tbuf.h"
#include "render/frame_pass.h"
#include "tree/app_object.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/traxs.h"
#include "tree/tree_settings.h"
#include "tree/tree_state.h"
#include "tree/update_settings.h"
#include "tree/viewport.h"

namespace {

// A group drawn while another one draws (by a script or a hook of the
// outer group's layers) is a nested step: the outer group is the current
// group again when it returns, as a link (null if the nested step deleted
// it). A group drawn at the top level stays current after its draw.
class nested_group_draw {
public:
    nested_group_draw() : nested_(depth_ > 0)
    {
        if (nested_)
            outer_ = c_layers::cur;
        ++depth_;
    }
    ~nested_group_draw()
    {
        --depth_;
        if (nested_)
            c_layers::cur = outer_.get();
    }
    nested_group_draw(const nested_group_draw&) = delete;
    nested_group_draw& operator=(const nested_group_draw&) = delete;

private:
    static inline INT32 depth_ = 0;  // group draws in progress (view thread)
    bool nested_;
    c_obj_link<c_layers> outer_;
};

constexpr UINT32 RANGE_COLOR_LAYERS = 0xFF008040;

bool stereo_update_pass()
{
    stereo_frame_state* stereo = render_service.stereo ? render_service.stereo() : nullptr;
    return stereo == nullptr || stereo->field_for_update;
}

// The stereo test: field_all always; field_update only in the update pass;
// field_not_update only in the others.
bool stereo_pass_ok(INT32 stereo)
{
    if (stereo == 1)
        return true;
    return (stereo == 0) == stereo_update_pass();
}

c_obj_ui* current_camera()
{
    return camera_service.current ? camera_service.current() : nullptr;
}

void unbind_current_fbo()
{
    if (c_fbo::current == nullptr)
        return;
    fbo::leave();
    c_fbo::previous = c_fbo::current;
    c_fbo::current = nullptr;
    GOL::bind_framebuffer(0);
}

// The Lua step: the wrapper made when missing, run; its skip_rest asks to
// skip the draw.
void run_script(c_layers* group)
{
    if (!group->lua)
        return;
    if (group->lua_wrap == nullptr)
        group->lua_wrap = c_obj_ui::obj_new<c_lua_wrap>(group);
    if (group->lua_wrap == nullptr)
        return;
    // The script may replace the group's wrapper (a load of the group):
    // the one that ran lasts till the step ends and answers.
    c_lua_wrap* const wrap = group->lua_wrap;
    wrap->update();
    if (wrap->skip_rest)
        group->skip_draw = true;
}

// Groups being drawn, outermost first: one drawn inside a layer's draw (a
// multiple node, a script) is not the outermost.
INT32 group_nesting = 0;

// What a group's layers set ends with the group: the drawing nodes current
// when it began are current again, and the outermost group leaves the GL
// state that every drawing starts from (no program, no texture unit on, no
// lighting, white, ...). The camera and the frame buffer stay as the group
// leaves them ("Owner" hands them on).
class group_state_scope {
public:
    group_state_scope() : outermost_(group_nesting++ == 0) { layer_attrib_save(saved_); }
    ~group_state_scope()
    {
        --group_nesting;
        layer_attrib_restore_drawing(saved_);
        if (outermost_)
            GOL::reset_draw_state();
    }
    group_state_scope(const group_state_scope&) = delete;
    group_state_scope& operator=(const group_state_scope&) = delete;

private:
    layer_render_state saved_;
    bool outermost_;
};

// The draw's body: script, the layers unless skipped, the finish.
// Every draw of a group comes here, whatever asked for it (its module, a
// multiple node, a script), and counts its depth: one drawn inside itself
// nests 16 deep and no further.
void draw_body(c_layers* group)
{
    const c_obj_nesting nesting(group, "c_layers::draw", "drawn");
    if (!nesting.entered())
        return;
    // Its script and its layers' may not delete or reload it meanwhile.
    const c_obj_busy busy(group);
    const group_state_scope scope;
    run_script(group);
    if (group->skip_draw) {
        group->skip_draw = false;
    } else {
        if (group->draw_prepare())
            group->draw_layers();
        group->draw_end();
    }
    if (group->do_gl_finish_at_end && GOL::finish_allow)
        GOL::finish();
}

}  // namespace

void c_layers::draw()
{
    if (!_active || multiple_only)
        return;
    draw_single_low("layers");
}

void c_layers::draw_single_low(C_PCHAR label)
{
    const nested_group_draw nested;
    if (meter)
        meter->start();
    const bool mark = time_buffer_use && tbuf_active;
    if (mark)
        tbuf_add_value(6, time_buffer_value, label, this);

    bool drawn = true;
    c_obj_ui* screen = multi_screen_service.current ? multi_screen_service.current() : nullptr;
    INT32 columns = 1;
    INT32 rows_nb = 1;
    if (screen == nullptr) {
        // Said at each draw (the print layer counts the repeats); the groups
        // then draw as on one screen.
        this->print_debug("%s() No c_multi_screen::cur", "c_layers::draw_single_low");
        draw_primary_pass = true;
    } else if (!multi_screen_service.cells || !multi_screen_service.cells(screen, columns, rows_nb) ||
               columns * rows_nb <= 1) {
        draw_primary_pass = true;
    } else {
        const INT32 index = multi_screen_service.cell_index ? multi_screen_service.cell_index(screen) : 0;
        switch (viewport) {
        case 0:
        case 2: draw_primary_pass = index == 0; break;
        case 1:
            drawn = index == 0;
            draw_primary_pass = true;
            break;
        case 3:
            drawn = index == 1;
            draw_primary_pass = true;
            break;
        default: drawn = false; break;
        }
    }

    if (drawn && stereo_pass_ok(stereo)) {
        cur = this;
        // Modules step in one drawing of the frame only.
        const bool outer_update_pass = update_pass;
        update_pass = draw_primary_pass && traxs_update_allowed && stereo_update_pass() && picking_current == nullptr;
        PUSH_RANGE_DIRECT("layers::draw", RANGE_COLOR_LAYERS);
        PUSH_RANGE_DIRECT(_name.c_str(), RANGE_COLOR_LAYERS);
        draw_body(this);
        POP_RANGE_DIRECT();
        POP_RANGE_DIRECT();
        update_pass = outer_update_pass;
    }
    if (mark)
        tbuf_add_value(6, 0, nullptr, this);
    if (meter)
        meter->stop();
}

bool c_layers::draw_by_lua()
{
    if (!_active)
        return true;
    const c_obj_script_depth depth(this);
    if (!depth.entered()) {
        lua_ref_error_set("layers recursion max allowed is 16");
        return false;
    }
    draw_single_low("layers by lua");
    return true;
}

void c_layers::draw_step_alone(draw_step step)
{
    static constexpr C_PCHAR names[] = {"c_layers::draw_prepare", "c_layers::draw_fbo_and_cam",
                                        "c_layers::draw_layers", "c_layers::draw_end"};
    const c_obj_nesting nesting(this, names[static_cast<int>(step)], "drawn");
    if (!nesting.entered())
        return;
    const c_obj_busy busy(this);
    switch (step) {
    case draw_step::prepare: draw_prepare(); break;
    case draw_step::fbo_and_cam: draw_fbo_and_cam(); break;
    case draw_step::layers: draw_layers(); break;
    case draw_step::end: draw_end(); break;
    }
}

void c_layers::draw_in_multiple()
{
    if (!stereo_pass_ok(stereo))
        return;
    const nested_group_draw nested;
    cur = this;
    PUSH_RANGE_DIRECT("layers::draw", RANGE_COLOR_LAYERS);
    draw_body(this);
    POP_RANGE_DIRECT();
}

bool c_layers::draw_prepare()
{
    fbo_mark = false;
    // The Local Traxs read MIDI with the group's channel and control offsets.
    if (traxs_on && traxs && traxs_layers_update && traxs_update_allowed)
        traxs->update(traxs_channel_offset, traxs_control_offset);
    if (skip_trig) {
        skip_trig = false;
        return false;
    }
    draw_fbo_and_cam();
    if (ui == this) {
        cam_ui = cam_last;
        // The group in the interface hands its interface camera to the keys.
        if (c_obj_ui* camera = cameras ? cameras->find(camera_index_ui) : nullptr)
            camera->become_ui();
    }
    if (c_viewport::cur && !c_viewport::cur->valid)
        return false;
    if (c_viewport::camera_cur && c_viewport::camera_cur != viewport_render && c_viewport::camera_cur != viewport_fbo) {
        c_obj_ui* screen = multi_screen_service.current ? multi_screen_service.current() : nullptr;
        if (screen && multi_screen_service.cell_index && multi_screen_service.cell_index(screen) != 0)
            return false;
    }
    if (!transfo)
        return true;
    if (trs == nullptr)
        trs = tree_obj_new("transfo_trs", this);
    if (trs == nullptr)
        return true;
    trs->update();
    if (trs->_active) {
        qgl::glPushMatrix();
        GOL::push_matrix();
        trs->draw();
        matrix_pushed = true;
    }
    return true;
}

void c_layers::draw_fbo_and_cam()
{
    bool force_camera = false;
    if (fbo::usable()) {
        c_fbo* target = nullptr;
        switch (fbo_mode) {
        case 0: target = c_fbo::current; break;
        case 1: break;
        case 2:
        case 3:
            if (fbo == nullptr)
                fbo = c_obj_ui::obj_new<c_fbo>(this);
            target = fbo && fbo->_active ? fbo : nullptr;
            break;
        default: ::print_error("%s() fbo type unknown : %d", "c_layers::draw_fbo_and_cam", fbo_mode); break;
        }
        if (target == nullptr) {
            unbind_current_fbo();
        } else {
            if (time_buffer_use && tbuf_active) {
                tbuf_add_value(21, 1, "FBO", this);
                fbo_mark = true;
            }
            if (target != c_fbo::current) {
                fbo::update(target);
                if (target->drawable) {
                    target->draw();
                    force_camera = true;
                    if (target->_active && target->clear_screen) {
                        target->clear_screen->update();
                        target->clear_screen->draw();
                    }
                }
            }
        }
    }

    c_obj_ui* camera = nullptr;
    c_module* module = c_module::cur;
    switch (use_camera) {
    case 0:
        camera = current_camera();
        if (camera == nullptr && module)
            camera = module->camera;
        break;
    case 1:
        camera_saved = current_camera();
        camera_saved_set = true;
        [[fallthrough]];
    case 2:
        if (cameras)
            camera = cameras->get(camera_lock_view_to_ui ? camera_index_ui : camera_index_view);
        break;
    case 3: camera = module ? module->camera : nullptr; break;
    default: break;
    }
    if (camera && (force_camera || camera != current_camera())) {
        cam_last = this;
        if (camera_service.update)
            camera_service.update(camera, view_type_cur);
        const bool axe_visible = camera_service.axe_visible && camera_service.axe_visible(camera);
        const INT32 axe = c_app::cur ? c_app::cur->axe : 0;
        if (axe_visible && (axe == 2 || (axe == 1 && cam_ui == this)))
            draw_app_grid();
    }
    camera_last = camera;
}

void c_layers::draw_layers()
{
    const INT32 last = std::min(index_end, highest);
    for (INT32 i = std::max(lowest, 0); i <= last; i++) {
        if (!layer_on[i])
            continue;
        c_obj_ui* layer = layers[i];
        if (layer && layer->_active) {
            // A layer's own sequence: update then draw, or its shader path.
            layer->update_then_draw();
        } else if (layer == layer_ui && picking_current == nullptr && layer_ui_snapshot) {
            layer_ui_snapshot();
        }
    }
}

void c_layers::draw_end()
{
    if (matrix_pushed) {
        qgl::glPopMatrix();
        GOL::pop_matrix();
        matrix_pushed = false;
    }
    if (camera_saved_set) {
        if (camera_saved && camera_service.switch_to)
            camera_service.switch_to(camera_saved);
        camera_saved = nullptr;
        camera_saved_set = false;
    }
    if (fbo::usable() && fbo_mode == 3 && c_fbo::current != c_fbo::previous) {
        if (c_fbo::current)
            fbo::leave();
        std::swap(c_fbo::current, c_fbo::previous);
        if (c_fbo::current == nullptr)
            GOL::bind_framebuffer(0);
    }
    if (fbo_mark) {
        tbuf_add_value(21, 0, nullptr, this);
        fbo_mark = false;
    }
}
