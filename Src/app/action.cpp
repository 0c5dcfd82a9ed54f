// The numbered actions.
#include "app/menu/menu_main.h"
#include "app/action.h"

#include "app/app_settings.h"
#include "app/image_banks.h"
#include "app/input/keyboard.h"
#include "app/registrations.h"
#include "app/start_settings.h"
#include "app/sysutils.h"
#include "app/thread/window_modes.h"
#include "base/box.h"
#include "base/clock.h"
#include "base/print.h"
#include "bdd/bdd.h"
#include "bdd/deformer/def_node.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/object/bdd_mocap.h"
#include "files/env/app_helpers.h"
#include "files/dir.h"
#include "files/env/env.h"
#include "files/pref/pref.h"
#include "files/pref/pref_start.h"
#include "files/env/quit.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/shader/shading.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "image/img_2d.h"
#include "lua/lua_master.h"
#include "net/midi.h"
#include "net/midi_patch.h"
#include "net/net.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/tbuf.h"
#include "render/camera.h"
#include "render/color.h"
#include "render/frame_services.h"
#include "render/map.h"
#include "render/node_render.h"
#include "render/render_state_helpers.h"
#include "render/lights.h"
#include "render/frame_pass.h"
#include "render/snapshot.h"
#include "object/param_focus.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/traxs.h"
#include "ui/dadozidi.h"
#include "ui/snap.h"

namespace {

do_action_hook current_hook;

// ------------------------------------------------------------------ forms

// The oldest live object of a class (or of a class derived from it), or null.
c_obj_ui* first_of(c_factory_base* factory)
{
    return (factory && !factory->objs.empty()) ? factory->objs.front() : nullptr;
}

c_obj_ui* first_of_class(C_PCHAR class_name)
{
    return first_of(c_factory_base::get_factory_by_name(class_name));
}

// The module tree's user-interface selection: the modules object, the
// module, layers group and layer in focus, the layer's module instance,
// motion-capture module and render-state nodes (the ones in effect for the
// layer in focus, as its last draw left them). Any of them may be null.
struct ui_selection_rec {
    c_modules* modules = nullptr;
    c_module* module = nullptr;
    c_layers* layers = nullptr;
    c_layer* layer = nullptr;
    c_obj_ui* bdd = nullptr;
    c_obj_ui* mocap = nullptr;
    c_def_node* deformer = nullptr;
    c_render* render = nullptr;
    c_map* map = nullptr;
    c_obj_ui* model = nullptr;
    c_color* color = nullptr;
    c_lights* lights = nullptr;
    c_lights_switch* lights_switch = nullptr;
    c_obj_ui* shading = nullptr;
    c_tex_anim* tex_anim = nullptr;
    c_obj_ui* tex_video = nullptr;
};

ui_selection_rec ui_selection_get()
{
    ui_selection_rec s;
    s.modules = c_modules::ui;
    s.module = c_module::ui;
    s.layers = c_layers::ui;
    s.layer = c_layer::ui();
    s.bdd = c_bdd::ui;
    s.render = c_render::ui;
    s.map = dynamic_cast<c_map*>(render_node_ptrs(render_node_kind::map).focused);
    s.model = render_node_ptrs(render_node_kind::model).focused;
    s.color = c_color::ui();
    s.lights = c_lights::ui();
    s.lights_switch = c_lights_switch::ui();
    if (s.layer) {
        s.mocap = s.layer->mocap;
        s.deformer = c_def_node::ui ? c_def_node::ui : s.layer->get_def_node();
        s.shading = s.layer->shading;
        s.tex_anim = s.layer->tex_anim;
        s.tex_video = s.layer->tex_video;
    }
    return s;
}

// Keeps the object in focus in step with the user-interface layer's module
// instance or node of the same kind.
void focus_sync()
{
    layer_bdd_focus_sync();
}

// Focus an object of the selection, then keep the focus in step.
void focus_and_sync(c_obj_ui* obj)
{
    c_obj_ui::set_focus(obj);
    focus_sync();
}

// Focus an object; the error "No %s obj to focus on" when it is missing.
void focus_or_report(c_obj_ui* obj, C_PCHAR name)
{
    if (obj == nullptr) {
        print_error("No %s obj to focus on", name);
        return;
    }
    c_obj_ui::set_focus(obj);
}

void flip(bool& flag, C_PCHAR switch_name)
{
    flag = !flag;
    print_switch_bool(switch_name, flag);
}

// The user-interface camera that the actions may move, or null after the
// camera's own error line.
c_quorvelcam* ui_cam_unlocked()
{
    return c_quorvelcam::get_ui_cam_unlocked();
}

// A camera action: on the unlocked interface camera, or, when it is missing
// or locked, the camera's line and then the action's own.
void camera_missing(C_PCHAR function, void (*operation)(c_quorvelcam*) = nullptr)
{
    c_quorvelcam* camera = ui_cam_unlocked();
    if (camera == nullptr)
        print_null_pointer(function);
    else if (operation)
        operation(camera);
}

// The application object's symbolic parameter cycled by d over its names;
// the switch line shows the new name.
void app_cycle(C_PCHAR param_name, C_PCHAR switch_name, INT32 d)
{
    static const char* const names[] = {"Invisible", "Visible Current", "Visible All"};
    constexpr INT32 n = 3;
    c_obj_ui* app = first_of_class("app");
    if (app == nullptr)
        return;
    c_param* p = app->_params.get_param_by_name(param_name);
    if (p == nullptr || p->storage() == nullptr)
        return;
    INT32 value = (p->get_value_as_int32() + d) % n;
    if (value < 0)
        value += n;
    p->set_value_num_from_double(value);
    print_switch(switch_name, "%s", names[value]);
}

// Camera edit on: the left mouse button then rotates the camera.
void left_button_rotation()
{
    move_left_type = 1;
    mouse_move_label.set("Rot");
    print_switch("Left mouse button", "%s", "Rotation");
    move_type = move_left_type;
}

void camera_edit_set(bool on)
{
    camera_edit = on;
    print_switch_bool("Camera Edit", on);
    if (on)
        left_button_rotation();
}

// The list cursor one line up (-1) or down (+1); whether a parameter stands
// on the new line.
bool list_line_step(INT32 d)
{
    return param_list_set_line(param_focus_get_line() + d);
}

// The parameter in focus moved by d places within its owner: a trax of a
// traxs container changes place with its neighbour, items of a bank exchange
// their names, a slot of a layers group, a module or the module list
// exchanges what it holds with the slot d away; other owners keep their
// order. True when it moved.
bool param_move(INT32 d)
{
    c_param* p = param_focus_get();
    if (p == nullptr)
        return false;
    c_obj_ui* owner = p->get_obj();
    if (owner == nullptr)
        return false;
    if (c_traxs* traxs = dynamic_cast<c_traxs*>(owner))
        return traxs->swap(p->get_id(), p->get_id() + d);
    if (c_bind_abstract* bank = dynamic_cast<c_bind_abstract*>(owner))
        return bank->move_item_name(p, d);
    if (c_layers* group = dynamic_cast<c_layers*>(owner))
        return group->layer_move(p, d);
    if (c_module* module = dynamic_cast<c_module*>(owner))
        return module->layers_swap(p, d);
    if (c_modules* list = dynamic_cast<c_modules*>(owner))
        return list->module_swap(p, d);
    return false;
}

// Activation of the parameter in focus with a parameter action code. The
// list's activation handles only the double click's code (16), which these
// actions never pass: the parameter's own step does the work.
bool param_activate(INT32 code)
{
    c_param* p = param_focus_get();
    if (p == nullptr)
        return false;
    return c_param::do_action(p, code);
}

// Focus moves in the tree from the object in focus.
void focus_move(void (*move)())
{
    if (param_focus_get_obj() == nullptr) {
        print_null_pointer("c_obj_ui::set_focus");
        return;
    }
    move();
}

// The user-interface image of the 2D texture bank read again from its file
// in the current default folder; a usable result puts the mapping node in
// focus in 2D. The module in focus then refreshes its group list.
void image_reload_ui(const ui_selection_rec& sel)
{
    c_bind_img_2d* bank = bind_img_2d;
    if (bank) {
        INT32 index = bank->get_index_ui();
        if (index == -1)
            index = bank->get_index_cur();
        if (index < 0 || index >= bank->size) {
            print_error_box("in C++ %s() Bug for Wux : hd_img == NULL.", "c_bind_img<class c_img_2d>::refresh_ui");
        } else {
            c_dir::change(c_dir::get_def().c_str(), false);
            c_img_2d* image = bank->reread_slot(index);
            if (image && image->no_data == 0 && sel.map)
                sel.map->set_tex_use(2);
        }
    }
    if (sel.module)
        c_module::layers_ui_refresh(sel.module);
}

// ------------------------------------------------------------------ actions

bool run_action(INT32 n)
{
    const ui_selection_rec sel = ui_selection_get();
    switch (n) {
    // --- quit
    case 1:
        stop::quit(false, true, false, force_shutdown_reboot);
        return true;
    case 2:
        stop::quit(false, false, false, force_shutdown_reboot);
        return true;
    case 3:
        // The confirmation box attaches the context menus first; while
        // another box is open it prints "dialog already used will return 2"
        // and the quit does not happen.
        stop::quit(true, false, false, force_shutdown_reboot);
        return true;

    // --- application, layer, module instance
    case 4:
        c_obj_ui::set_focus(first_of_class("app"));
        return true;
    case 5:
    case 6:
        app_cycle("axe", "Axe", n == 5 ? 1 : -1);
        return true;
    case 7:
    case 8:
        if (sel.layer)
            sel.layer->shift_bdd_index(n == 7 ? -1 : 1);
        return true;
    case 9:
        c_layer::bdd_set_focus(sel.layer);
        focus_sync();
        return true;
    case 10:
        // A simulation module sets its reset flag.
        if (sel.bdd)
            sel.bdd->reset();
        return true;
    case 11:
        focus_and_sync(sel.mocap);
        return true;
    case 12:
        image_reload_ui(sel);
        return true;

    // --- full screen
    case 13:
        fullscreen_mode_apply(WINDOW_MODE_FULLSCREEN);
        return true;
    case 14:
        fullscreen_mode_apply(window_mode_get() == WINDOW_MODE_FULLSCREEN ? camera_format_last
                                                                          : WINDOW_MODE_FULLSCREEN);
        return true;
    case 15:
        fullscreen_mode_previous();
        return true;
    case 16:
        fullscreen_mode_next();
        return true;

    // --- camera
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        if (c_quorvelcam* camera = ui_cam_unlocked())
            c_quorvelcam::align(camera, (n - 17) / 2, (n - 17) % 2 == 0);
        else
            print_null_pointer("c_quorvelcam::align");
        return true;
    case 23:
        camera_missing("c_quorvelcam::flip_perspective", &c_quorvelcam::flip_perspective);
        return true;
    case 24:
        if (c_quorvelcam* camera = ui_cam_unlocked())
            c_quorvelcam::flip_flying(camera);
        return true;
    case 25:
        c_layers::camera_ui_prev(sel.layers);
        return true;
    case 26:
        c_layers::camera_ui_next(sel.layers);
        return true;
    case 27:
        if (c_quorvelcam::ui)
            focus_and_sync(c_quorvelcam::ui);
        return true;
    case 28:
        if (c_quorvelcam* camera = ui_cam_unlocked())
            c_quorvelcam::reset(camera);
        return true;
    case 29:
        camera_missing("c_quorvelcam::reset_translation", &c_quorvelcam::reset_translation);
        return true;
    case 30:
        camera_missing("c_quorvelcam::reset_rotation", &c_quorvelcam::reset_rotation);
        return true;
    case 31:
        camera_missing("c_quorvelcam::reset_scale", &c_quorvelcam::reset_scale);
        return true;
    case 32:
        camera_missing("c_quorvelcam::flip_orbiting", &c_quorvelcam::flip_orbiting);
        return true;
    case 33:
        camera_missing("c_quorvelcam::flip_orbiting_play", &c_quorvelcam::flip_orbiting_play);
        return true;
    case 34:
        camera_edit_set(true);
        return true;
    case 35:
        camera_edit_set(false);
        return true;
    case 36:
        flip(camera_edit, "Camera Edit");
        if (camera_edit)
            left_button_rotation();
        return true;

    // --- render switches
    case 37:
        if (c_obj_ui* stereo = first_of_class("stereo"))
            stereo->set_active(!stereo->_active);
        return true;
    case 38:
        cursor_hide_in_render_flip();
        return true;
    case 39:
        cursor_hide_when_static_flip();
        return true;
    case 40:
        if (sel.deformer)
            sel.deformer->set_active(!sel.deformer->_active);
        return true;
    case 41:
        focus_and_sync(sel.deformer);
        return true;
    case 42:
        flip(GOL::depth_allow, "Depth Allow");
        return true;
    case 43:
        if (sel.render)
            sel.render->flip_depth();
        return true;
    case 44:
        focus_or_report(first_of_class("dmx"), "dmx");
        return true;
    case 45:
        flip(clean_render, "Clean Video");
        return true;
    case 46:
        qvk_env::save(nullptr);
        return true;
    case 47:
    case 48:
        if (c_bdd_clear_screen::global == nullptr)
            return true;
        if (n == 47)
            print_switch_bool("Erase", clear_screen_flip_color());
        else
            print_switch_bool("Erase Depth", clear_screen_flip_depth());
        draw::clear_screen();
        return true;
    case 49:
        if (sel.map)
            sel.map->toggle_texture_feedback();
        return true;
    case 50:
        see_bbox_on_cur_toggle();
        return true;
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
        if (sel.render == nullptr)
            return true;
        if (n == 51)  // the culling of GL_BACK's option
            sel.render->flip_culling(GL_BACK);
        else if (n == 52)
            sel.render->cull_next();
        else if (n == 53)
            sel.render->cull_prev();
        else if (n == 54)
            sel.render->back_mode_next();
        else if (n == 55)
            sel.render->back_mode_prev();
        else if (n == 56)
            sel.render->front_mode_next();
        else if (n == 57)
            sel.render->front_mode_prev();
        else
            sel.render->flip_gouraud();
        return true;
    case 59:
        if (sel.map)
            sel.map->toggle_tex_implicit();
        return true;
    case 60:
        c_bdd::toggle_ui_intercept();
        return true;

    // --- keyboard country
    case 61:
        keyboard_country_set(4);
        return true;
    case 62:
        keyboard_country_set(0);
        return true;
    case 63:
        keyboard_country_set(2);
        return true;
    case 64:
        keyboard_country_set(3);
        return true;
    case 65:
        keyboard_country_set(1);
        return true;

    // --- layers, modules
    case 66:
        focus_and_sync(sel.layer);
        return true;
    case 67:
    case 68:
        c_layers::layer_ui_set(sel.layers, sel.layers ? sel.layers->index_cur + (n == 67 ? -1 : 1) : 0);
        focus_sync();
        return true;
    case 69:
        focus_and_sync(sel.layers);
        return true;
    case 70:
        c_module::layers_ui_prev(sel.module);
        focus_sync();
        return true;
    case 71:
        c_module::layers_ui_next(sel.module);
        focus_sync();
        return true;
    case 72:
        focus_and_sync(sel.module);
        return true;
    case 73:
        c_modules::module_ui_prev(sel.modules);
        focus_sync();
        return true;
    case 74:
        c_modules::module_ui_next(sel.modules);
        focus_sync();
        return true;
    case 75:
        c_obj_ui::set_focus(sel.modules ? sel.modules : first_of_class("modules"));
        return true;

    // --- lights, mapping
    case 76:
        GOL::toggle_light_allow();
        return true;
    case 77:
    case 78:
    case 79:
        if (sel.render == nullptr)
            return true;
        if (n == 77) {
            sel.render->flip_lights();
            return true;
        }
        focus_and_sync(sel.render->lighting_on == (n == 79) ? static_cast<c_obj_ui*>(sel.color)
                                                           : static_cast<c_obj_ui*>(sel.lights));
        return true;
    case 80:
    case 81:
        focus_and_sync(sel.lights);
        if (sel.lights)
            sel.lights->scale_intensity_factor(n == 80 ? 1.05f : 0.95f);
        return true;
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
        c_lights_switch::flip(n - 82);
        return true;
    case 90:
        focus_or_report(first_of_class("magellan"), "magellan");
        return true;
    case 91:
    case 92:
        if (sel.map) {
            if (n == 91)
                sel.map->reset_tex_extent();
            else
                sel.map->reset_tex_ori();
        }
        return true;
    case 93:
        focus_and_sync(sel.map);
        return true;

    // --- menu command, MIDI, network, origin
    case 94:
        if (menu_last_callback)
            c_menu::repeat_last_command();
        return true;
    case 95:
        // Each MIDI object in turn; the last one keeps the focus.
        midi_focus_all();
        return true;
    case 96:
        midi_auto_connect_arm();
        return true;
    case 97:
        focus_and_sync(sel.model);
        return true;
    case 98:
        c_obj_ui::set_focus(c_net::instance);
        return true;
    case 99:
        if (c_net::instance)
            flip(c_net::instance->verbose_in, "Net In Verbose");
        return true;
    case 100:
        if (c_net::instance)
            flip(c_net::instance->verbose_out, "Net Out Verbose");
        return true;
    case 101:
    case 102:
    case 103: {
        c_net* net = c_net::instance;
        if (net == nullptr)
            return true;
        net->remote = n == 101 ? false : (n == 102 ? true : !net->remote);
        print_switch_bool("Net remote Send", net->remote);
        return true;
    }
    case 104:
    case 105:
        app_cycle("origin", "Origin", n == 104 ? -1 : 1);
        return true;

    // --- parameter list and focus
    case 106:
        return list_line_step(-1);
    case 107:
        return list_line_step(1);
    case 108: {
        const bool moved = param_move(-1);
        return list_line_step(-1) || moved;
    }
    case 109: {
        const bool moved = param_move(1);
        return list_line_step(1) || moved;
    }
    case 110:
        return param_activate(param_action::Default);
    case 111:
        return param_activate(param_action::Inactive);
    case 112:
        return param_activate(param_action::Min);
    case 113:
        return param_activate(param_action::Max);
    case 114:
        return param_activate(param_action::Integer);
    case 115:
        return param_activate(param_action::Sign);
    case 116:
        return param_activate(param_action::Inc);
    case 117:
        return param_activate(param_action::Dec);
    case 118:
        return param_activate(param_action::Mul);
    case 119:
        return param_activate(param_action::Div);
    case 120:
        c_fifo::next();
        return true;
    case 121:
        c_fifo::prev();
        return true;
    case 122:
        if (c_param* p = param_focus_get())
            p->flip_mark();
        return true;
    case 123:
        focus_move(param_focus_first_child);
        return true;
    case 124:
        focus_move(param_focus_parent);
        return true;
    case 125:
        focus_move(param_focus_prev_sibling);
        return true;
    case 126:
        focus_move(param_focus_next_sibling);
        return true;
    case 127:
        c_param::disconnect(param_focus_get());
        return true;
    case 128:
        // The parameter in focus and the value it had when it got the focus
        // trade places: undo, and the same again redoes.
        if (param_focus_get())
            param_focus_swap_start();
        return true;

    // --- objects, snapshots, clock, traxs
    case 129:
        focus_or_report(first_of_class("polhemus"), "polhemus");
        return true;
    case 130:
        focus_or_report(c_pref::instance, "pref");
        return true;
    case 131:
        focus_or_report(first_of(c_pref_start::get_factory()), "pref_start");
        return true;
    case 132:
        focus_and_sync(sel.render);
        return true;
    case 133:
        // Saved at the end of the next frame.
        if (render_geometry.w >= 1 && render_geometry.h >= 1)
            snapshot_request_save();
        return true;
    case 134:
        focus_and_sync(sel.shading);
        return true;
    case 135:
        slide_index = 0;
        return true;
    case 136:
        slide_index--;
        return true;
    case 137:
        slide_index++;
        return true;
    case 138:
        if (c_snap::instance)
            c_snap::instance->arm_sound_stop();
        return true;
    case 139:
        if (c_snap::instance)
            c_snap::instance->toggle_shoot();
        return true;
    case 140:
        c_obj_ui::set_focus(first_of_class("snap"));
        return true;
    case 141:
        flip_print_stat_frame_rate();
        return true;
    case 142: {
        c_tbuf_master* master = g_tbuf_master;
        if (master == nullptr)
            return true;
        // The master's own flag is flipped (its switch line); the writers'
        // switch, a saved row of the master, is left as it is.
        const bool on = !master->_active;
        master->set_active(on);
        print_switch_bool("Time buffer", on);
        return true;
    }
    case 143:
        GOL::toggle_texture_allow();
        return true;
    case 144:
    case 145:
    case 146:
    case 147:
        if (n >= 146) {
            if (sel.map == nullptr)
                return true;
            if (n == 146)
                sel.map->tex_use_prev();
            else
                sel.map->tex_use_next();
            bind_tex_for_map(tex_index_for_map());
        } else {
            bind_tex_for_map(tex_index_for_map() + (n == 144 ? 1 : -1));
        }
        return true;
    case 148:
        focus_and_sync(sel.tex_anim);
        return true;
    case 149:
        if (sel.tex_anim)
            sel.tex_anim->set_active(!sel.tex_anim->_active);
        return true;
    case 150:
        focus_and_sync(sel.tex_video);
        return true;
    case 151:
        if (sel.map)
            sel.map->toggle_blend();
        return true;
    case 152:
    case 153:
    case 154:
        if (sel.render == nullptr)
            return true;
        if (n == 152)
            sel.render->flip_line_on_top();
        else if (n == 153)
            sel.render->flip_point_on_top();
        else
            sel.render->cycle_random_color();
        return true;
    case 155:
        clock_reset();
        return true;
    case 156:
        clock_set_real_time(!time_real_time);
        return true;
    case 157:
        clock_set_real_time(true);
        return true;
    case 158:
        clock_set_real_time(false);
        return true;
    case 159:
        c_modules::traxs_set_focus(sel.modules);
        return true;
    case 160:
        c_module::traxs_set_focus(sel.module);
        return true;
    case 161:
        c_layers::traxs_set_focus(sel.layers);
        return true;
    case 162:
        c_obj_ui::set_focus(g_lua_master);
        return true;
    case 163:
        focus_or_report(first_of_class("stereo"), "stereo");
        return true;
    case 164:
        focus_or_report(first_of_class("joy"), "Joystick A");
        return true;

    // --- overlay, edit mode, clear colour
    case 165:
        Draw_Focus = !Draw_Focus;
        return true;
    case 166:
        overlay_pref.Draw_Info = !overlay_pref.Draw_Info;
        return true;
    case 167:
        flip(overlay_pref.Draw_Curve, "Viewport curve");
        return true;
    case 168:
        overlay_pref.draw_focus_lua = !overlay_pref.draw_focus_lua;
        return true;
    case 169:
        overlay_pref.draw_info_lua = !overlay_pref.draw_info_lua;
        return true;
    case 170:
        flip(edit, "Edit mode");
        return true;
    case 171:
    case 172:
        if (c_bdd_clear_screen::global == nullptr)
            return true;
        clear_screen_step_color_index(n == 171);
        return true;

    // --- window and console placement
    case 173:
        main_window_to_bottom();
        return true;
    case 174:
        main_window_to_top();
        return true;
    case 175:
        main_window_not_topmost();
        return true;
    case 176:
        main_window_topmost();
        return true;
    case 177:
        console_to_bottom();
        return true;
    case 178:
        console_to_front();
        return true;
    case 179:
        console_minimize();
        return true;
    case 180:
        console_restore();
        return true;

    // --- monitor power
    case 181:
        monitor_power_send(2);
        return true;
    case 182:
        monitor_power_send(1);
        return true;
    case 183:
        monitor_power_send(-1);
        return true;
    default:
        return false;
    }
}

}  // namespace

bool do_action(INT32 action)
{
    const bool valid = action >= ACTION_FIRST && action <= ACTION_LAST;
    if (current_hook.fn && !current_hook.fn(action, current_hook.user))
        return valid;
    if (!valid)
        return false;
    // Each switch line the action prints is said when asked.
    print_asked asked;
    return run_action(action);
}

do_action_hook do_action_hook_set(do_action_hook hook)
{
    const do_action_hook previous = current_hook;
    current_hook = hook;
    return previous;
}

// ------------------------------------------------------------------ recorder

do_action_recorder::do_action_recorder(bool run) : run_(run)
{
    previous_ = do_action_hook_set(do_action_hook{&do_action_recorder::record, this});
}

do_action_recorder::~do_action_recorder()
{
    do_action_hook_set(previous_);
}

bool do_action_recorder::record(INT32 action, void* user)
{
    auto* self = static_cast<do_action_recorder*>(user);
    self->numbers_.push_back(action);
    // An outer hook still sees the number and may take the action over.
    if (self->previous_.fn && !self->previous_.fn(action, self->previous_.user))
        return false;
    return self->run_;
}
