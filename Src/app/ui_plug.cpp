// Plugs the user-interface objects into the program: the overlay into the
// environment set-up and the render pass, its hit tests into the input
// handling, its script table into the Lua builder, the film object and the
// multiple-screen class. Called once at program start, before any thread.
#include "app/ui_plug.h"

#include "app/main_start.h"
#include "app/image_banks.h"
#include "app/input/mouse.h"
#include "app/registrations.h"
#include "app/sysutils.h"
#include "app/thread/frame_display.h"
#include "bdd/curve/curve_modules.h"
#include "bdd/object/bdd_tube_path.h"
#include "bdd/object/text_generation.h"
#include "render/map_uv.h"
#include "tree/layer.h"
#include "gol/tex/texture.h"
#include "gol/tex/texturing.h"
#include "render/map.h"
#include "object/bind.h"
#include "app/input/param_activate.h"
#include "lua/lua_wrap.h"
#include "object/param.h"
#include "render/camera.h"
#include "ui/dialog_wrapper.h"
#include "files/env/data_dialogs.h"
#include "files/env/env.h"
#include "lua/lua_print.h"
#include "lua/lua_register.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "object/root.h"
#include "platform/monitors.h"
#include "render/frame_pass.h"
#include "ui/dadozidi.h"
#include "ui/display_info.h"
#include "files/pref/pref.h"
#include "ui/example_objects.h"
#include "ui/nvidia_cpl.h"
#include "ui/power_master.h"
#include "ui/multi_screen.h"
#include "ui/overlay.h"
#include "ui/overlay_hit.h"
#include "ui/snap.h"
#include "ui/text_generate.h"

namespace {

// What the input handling sees of the film object.
class snap_view : public ui_snapshot {
public:
    void sync()
    {
        c_snap* s = c_snap::instance;
        active = s && s->is_active_flag();
        run = s && s->run_state;
        shot_now = s && s->shooting;
    }
    void set_shoot() override
    {
        if (c_snap::instance)
            c_snap::instance->toggle_shoot();
        sync();
    }
    // The keyboard printed its switch line already. The film clock moves on
    // at the film's own update, not here.
    void state_changed() override
    {
        c_snap* s = c_snap::instance;
        if (s == nullptr)
            return;
        s->run_state = run;
        s->Run = run;
        sync();
    }
    void rewind() override
    {
        if (c_snap* s = c_snap::instance)
            s->rewind();
        sync();
    }
};
snap_view g_snap_view;

// The overlay's geometry for the input handling.
void overlay_geometry_publish()
{
    const overlay_state_rec& s = overlay_state;
    ui_overlay_rec& o = ui_overlay;
    o.focus_x = static_cast<FLOAT32>(s.focus.x);
    o.focus_y = static_cast<FLOAT32>(s.focus.y);
    o.focus_width = s.focus.shown ? static_cast<FLOAT32>(s.focus.width) : 0;
    o.focus_height = s.focus.shown ? static_cast<FLOAT32>(s.focus.height) : 0;
    o.list_x = o.focus_x;
    o.list_y = o.focus_y;
    o.list_width = o.focus_width;
    const FLOAT32 lines = 2 * s.char_height;
    o.list_height = o.focus_height > lines ? o.focus_height - lines : 0;
    // The character cell the overlay laid out with, from its preferences'
    // character_size_x and character_size_y: the mouse's list cells.
    overlay_char_width = s.char_width;
    overlay_char_height = s.char_height;
}

void overlay_frame()
{
    dadozidi_render();
    overlay_geometry_publish();
}

// The first frame's window request: the monitors read again, by the window
// modes' list and by the display information, before the mode is applied.
void monitors_enumerate_again()
{
    monitors_refresh();
    if (c_display_info* info = c_display_info::instance)
        info->refresh_screens();
}

void ui_objects_init()
{
    dadozidi_init();
}

void ui_objects_release()
{
    dialogs_close_all();
    // The data dialogs' threads end once their dialogs are closed.
    data_dialogs_release();
    generate_str_join();
    c_snap* snap = c_snap::instance;
    delete snap;
    dadozidi_release();
}

}  // namespace

void ui_plug()
{
    example_objects_plug();
    frame_service.monitors_enumerate = &monitors_enumerate_again;
    // The tube's strips: bank textures, the texture animation, ring markers.
    tube_draw_service.bound_texture = [] { return c_tex2d_base::index_cur; };
    tube_draw_service.bind_texture = [](INT32 slot) {
        if (bind_img_2d == nullptr)
            return;
        bind_img_2d->load_data_and_move_to_gpu(slot);
        if (c_map* map = c_map::cur())
            map->apply_tex_params_2d();
    };
    tube_draw_service.tex_anim_frame = [](INT32 ring, INT32* slot) {
        const c_tex_anim* anim = c_tex_anim::current;
        if (anim == nullptr || !anim->_active)
            return false;
        *slot = anim->frame_at(anim->phase + static_cast<FLOAT32>(ring) * anim->several_step);
        return true;
    };
    tube_draw_service.call_marker = [](c_obj_ui* module, C_PCHAR fn, INT32 id, INT32 ring, const FLOAT32* centre) {
        c_lua_wrap::do_fn_pass_iirrr(module, fn, id, ring, centre);
    };
    tube_draw_service.curve_module = [](INT32 channel) -> c_obj_ui* { return c_bdd_curve_3d::channel_module(channel); };
    tube_draw_service.curve_of = [](c_obj_ui* module, INT32 index) -> c_curve_3d* {
        auto* curves = dynamic_cast<c_bdd_curve_3d*>(module);
        return curves ? curves->curves.find(index) : nullptr;
    };
    tube_draw_service.uv_from_map = [](FLOAT32* out, INT32 rows, INT32 points, FLOAT32 fu, FLOAT32 fv) {
        // Without a mapping node the coordinates stay as they are. The
        // node's own flip is the expectation: the tube's u always runs from
        // the window's u end to its u start.
        const c_map* map = c_map::cur();
        if (map != nullptr)
            tube_uv_from_map(out, rows, points, false, map->settings.tex_flip_uv, fu, fv);
    };
    tube_draw_service.textured = [] {
        const c_layer* layer = c_layer::cur();
        return layer != nullptr && layer->multitexcoord != 0;
    };
    // The text modules' generations: the "generate_str" worker.
    text_generate_service.start = &generate_str_start;
    text_generate_service.busy = [] { return generate_busy.load(std::memory_order_acquire); };
    text_generate_service.result = []() -> const char* {
        return generate_done.load(std::memory_order_acquire) ? generate_str_buffer() : nullptr;
    };
    text_generate_service.taken = [] { generate_done.store(false, std::memory_order_release); };
    c_nvidia_cpl::get_factory();
    c_nvidia_cpl_screen::get_factory();
    // The NVIDIA board object the preferences link to, when one was made.
    render_service.nvidia_control_panel_update = [] {
        if (pref_links.nvidia_cpl)
            pref_links.nvidia_cpl->update();
    };
    render_service.display_info_update = [] {
        if (c_display_info::instance)
            c_display_info::instance->update();
    };
    render_service.power_master_update = [] {
        if (c_power_master::instance)
            c_power_master::instance->update();
    };
    c_snap::get_factory();
    c_multi_screen::get_factory();
    qvk_env::env_services.overlay_init = &ui_objects_init;
    qvk_env::env_services.overlay_release = &ui_objects_release;
    render_service.flatland_overlay_image = &dadozidi_draw_logo;
    render_service.flatland_render = &overlay_frame;
    // The side views' captions take the overlay's info colour.
    camera_link.caption_color = [](FLOAT32 rgba[4]) {
        for (INT32 i = 0; i < 4; i++)
            rgba[i] = overlay_pref.character_color[OVERLAY_COLOR_INFO + i];
    };
    camera_link.caption_cell = [](FLOAT32& width, FLOAT32& height) {
        width = overlay_pref.character_size_x;
        height = overlay_pref.character_size_y;
    };
    param_list_status_header = &dadozidi_status_line;
    // The input handling and the list cursor number the rows as the list
    // draws them: the status row -1, the row of the module, layers and layer
    // 0, the listed object's own row 1; the overlay counts one lower.
    ui_input_service.list_line_at = [](INT32 x, INT32 y) -> INT32 {
        if (!dadozidi_is_in_focus(x, y))
            return -1;
        return dadozidi_focus_line_at_y(y) + 1;
    };
    ui_input_service.list_contains = &dadozidi_is_in_focus;
    ui_input_service.list_hover_reset = [] { param_focus.pick_obj = nullptr; };
    lua_registrar_set("dadozidi", &dadozidi_lua_register);
    snap_plug();
    ui_input_service.snapshot = []() -> ui_snapshot* {
        if (c_snap::instance == nullptr)
            return nullptr;
        g_snap_view.sync();
        return &g_snap_view;
    };
    overlay_window_height = &window_client_height;
    overlay_cursor_set = &cursor_set;
    multi_screen_plug();
    // The parameter dialogs: opened by the edit action, written at the frame end.
    param_edit_dialog_open = [](c_param* p) {
        if (p)
            th_dialog(p->get_obj(), p, false, nullptr, false, 0, false);
    };
    lua_edit_dialog_open = [](c_obj_ui* owner, c_param* p, bool small, C_PCHAR title, INT32 lua_id, bool integer) {
        th_dialog(owner, p, small, title, true, lua_id, integer);
    };
    render_service.dialog_wrappers_update = &dialog_wrappers_update;
    dialog_lua_notify = [](INT32 id, C_PCHAR text, C_PCHAR kind, bool with_number, double number, bool integer) {
        if (!with_number)
            return c_lua_wrap::do_fn_b_pass_iss(id, text, kind);
        if (integer)
            return c_lua_wrap::do_fn_b_pass_isi(id, static_cast<INT32>(number));
        return c_lua_wrap::do_fn_b_pass_isd(id, number);
    };
    dialog_text_bank = []() -> c_bind_abstract* { return g_text_bind; };
}
