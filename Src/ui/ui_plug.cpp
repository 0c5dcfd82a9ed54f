// Plugs the user-interface objects into the program: the overlay into the
// environment set-up and the render pass, its hit tests into the input
// handling, its script table into the Lua builder, the film object and the
// multiple-screen class. Called once at program start, before any thread.
#include "ui/ui_plug.h"

#include "app/mouse.h"
#include "files/env.h"
#include "lua/lua_register.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "object/root.h"
#include "render/frame_pass.h"
#include "ui/dadozidi.h"
#include "ui/multi_screen.h"
#include "ui/overlay.h"
#include "ui/overlay_hit.h"
#include "ui/snap.h"

namespace {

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
}

void overlay_frame()
{
    dadozidi_render();
    overlay_geometry_publish();
}

void ui_objects_init()
{
    dadozidi_init();
    if (c_snap::instance == nullptr)
        c_obj_ui::obj_new<c_snap>(c_root::pref_node());
}

void ui_objects_release()
{
    c_snap* snap = c_snap::instance;
    delete snap;
    dadozidi_release();
}

}  // namespace

void ui_plug()
{
    c_snap::get_factory();
    c_multi_screen::get_factory();
    qvk_env::env_services.overlay_init = &ui_objects_init;
    qvk_env::env_services.overlay_release = &ui_objects_release;
    render_service.flatland_overlay_image = &dadozidi_draw_logo;
    render_service.flatland_render = &overlay_frame;
    param_list_status_header = &dadozidi_status_line;
    ui_input_service.list_line_at = &dadozidi_focus_line_at;
    ui_input_service.list_contains = &dadozidi_is_in_focus;
    ui_input_service.list_hover_reset = [] { param_focus.pick_obj = nullptr; };
    lua_registrar_set("dadozidi", &dadozidi_lua_register);
    snap_plug();
    multi_screen_plug();
}
