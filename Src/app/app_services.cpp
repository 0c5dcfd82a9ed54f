// The application services that main plugs: screen modes, the data types'
// load and save actions, monitor changes. Main thread at start; the data
// actions run on the view thread (frame start).
#include "app/app_services.h"

#include "app/data_type_actions.h"
#include "app/main_start.h"
#include "app/input/mouse.h"
#include "base/o_str.h"
#include "base/print.h"
#include "files/env/data_dialogs.h"
#include "lua/lua_wrap.h"
#include "files/env/data_types.h"
#include "files/env/env.h"
#include "gol/tex/tex_helpers.h"
#include "app/input/lua_mouse.h"
#include "object/connex.h"
#include "object/obj_value.h"
#include "platform/display_power.h"
#include "render/frame_pass.h"

namespace {

constexpr INT32 DATA_TYPE_ENVIRONMENT = 15;

// Type 15: the environment, loaded or saved under the chosen name.
void environment_load(INT32, const o_str& name, c_obj_ui*)
{
    qvk_env::load(name.c_str());
}

void environment_save(INT32, const o_str& name, c_obj_ui*, void*)
{
    qvk_env::save(name.c_str());
}

// A connection between two object cells: one line, destination then source.
void connex_line_draw(const FLOAT32 line[6])
{
    GOL::draw_line_strip(line, 2);
}

// The view as the rendering laid it out this frame, with the window height.
view_placement view_placement_from_render()
{
    view_placement v;
    v.left = render_geometry.x;
    v.bottom = render_geometry.y;
    v.width = render_geometry.w;
    v.height = render_geometry.h;
    v.window_height = window_client_height();
    return v;
}

// The render area for the script's pixel conversion: the main view's
// origin (the centre of the four-view layout when view_type is set).
bool render_area_of_view(bool view_type_set, FLOAT64& left, FLOAT64& bottom, FLOAT64& width, FLOAT64& height)
{
    const render_area_geometry& g = render_geometry;
    if (g.w <= 0 || g.h <= 0)
        return false;
    left = view_type_set ? g.cx : g.x;
    bottom = view_type_set ? g.cy : g.y;
    width = g.w;
    height = g.h;
    return true;
}

}  // namespace

INT32 display_mode_apply_system(const display_mode_request& request)
{
    const INT32 status = system_display_mode_set(request.size ? request.width : 0, request.size ? request.height : 0,
                                                 request.bits ? request.bits_per_pixel : 0,
                                                 request.frequency ? request.hertz : 0);
    switch (status) {
    case 0:
        break;
    case -2:
        print_debug("%s() the colour depth of an X screen can't be changed (it is %d)", "display_mode_apply_system",
                    system_display_depth());
        break;
    case -3:
        print_debug("%s() the display has no mode %d x %d at %d Hz", "display_mode_apply_system", request.width,
                    request.height, request.hertz);
        break;
    case -4:
        print_debug("%s() the display server refused the mode", "display_mode_apply_system");
        break;
    default:
        print_debug("%s() no display or no XRandR", "display_mode_apply_system");
        break;
    }
    return status;
}

void display_changes_watch()
{
    if (!system_display_changes_watch())
        print_debug("%s() the display can't report monitor changes (no XRandR)", "display_changes_watch");
}

void app_services_plug()
{
    start_service.display_mode_apply = &display_mode_apply_system;
    data_type_set_load(DATA_TYPE_ENVIRONMENT, &environment_load);
    data_type_set_save(DATA_TYPE_ENVIRONMENT, &environment_save);
    data_type_actions_plug();
    // The script wrapper's load dialog.
    lua_load_dialog_begin = &dialog_load_by_value_begin;
    connex_draw_line = &connex_line_draw;
    view_placement_current = &view_placement_from_render;
    lua_mouse_set_render_area(&render_area_of_view);
}
