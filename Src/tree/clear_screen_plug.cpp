// The global clear-screen object plugged into the frame (clear_screen_plug.h).
// View thread only.
#include "tree/clear_screen_plug.h"

#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/gl/gl_modules.h"
#include "object/param.h"
#include "render/frame_pass.h"
#include "tree/app_object.h"
#include "tree/viewport.h"

void clear_screen_tree_plug()
{
    clear_screen_plug();
    // The UI preference colours of the modules below the GL modules.
    ui_pref_plug();
    // The cells that plain objects draw in a cell diagram.
    cell_draw_plug();
    render_service.clear_screen_create = [] {
        c_bdd_clear_screen* global = c_bdd_clear_screen::create_global();
        if (c_app::cur != nullptr)
            if (c_param* link = c_app::cur->_params.get_param_by_name("clear_screen->"))
                link->attach_obj(global);
    };
    render_service.clear_screen_update = &clear_screen_global_update;
    render_service.clear_screen_draw = &clear_screen_global_draw;
    render_service.clear_screen_color_now = &clear_screen_global_color_now;
    c_bdd_clear_screen::scissor_to_viewport = [] { c_viewport::do_scissor(c_viewport::cur); };
}
