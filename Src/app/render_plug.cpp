// The frame pass plugged into the renderer, the start and the input handling
// (app/render_plug.h), with the application's view type, overlay and window
// modes for the pass. Main thread, at start; the plugged readers run on the
// view thread.
#include "app/render_plug.h"

#include "app/thread/frame_display.h"
#include "app/main_start.h"
#include "app/input/mouse.h"
#include "app/sysutils.h"
#include "bdd/image/opencv_settings.h"
#include "bdd/point/point_modules.h"
#include "platform/system_context.h"
#include "app/thread/window_modes.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/texturing.h"
#include "tree/app_object.h"
#include "render/camera_nodes.h"
#include "render/map.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "render/picking.h"
#include "render/render_state_helpers.h"
#include "tree/trax_compute3.h"
#include "tree/trax_sources.h"
#include "ui/overlay.h"
#include "ui/overlay_hit.h"
#include "render/frame_pass.h"
#include "render/lenti.h"
#include "render/render_nodes.h"

namespace {

INT32* app_view_type()
{
    return ui_input_service.view_type ? ui_input_service.view_type() : nullptr;
}

FLOAT32 focus_panel_right()
{
    return ui_overlay.focus_x + ui_overlay.focus_width;
}

// The overlay's information panel runs along the bottom edge: its top, from
// that edge, while it is shown (0 otherwise).
FLOAT32 bottom_panel_extent()
{
    const overlay_rect& info = overlay_state.info;
    return info.shown ? static_cast<FLOAT32>(info.y + info.height) : 0.0f;
}

void camera_format_size(INT32& width, INT32& height, bool& full_screen)
{
    INT32 format = window_mode_get();
    if (format == WINDOW_MODE_FULLSCREEN)
        format = window_mode_last_windowed();
    width = window_mode_width(format);
    height = window_mode_height(format);
    full_screen = window_mode_get() == WINDOW_MODE_FULLSCREEN;
}

// The mapping node of the layer in focus: the pairs that the mouse's map
// scale and map origin drags move (its texture size and origin, u and v).
ui_map_ref focused_map()
{
    c_map* map = dynamic_cast<c_map*>(render_node_ptrs(render_node_kind::map).focused);
    if (map == nullptr)
        return {};
    return {map->tex_size, map->tex_ori};
}

// The current multiple node as the traxs read it; null when none.
const trax_multiple_node* multiple_current()
{
    const c_multiple* m = c_multiple::cur();
    if (m == nullptr)
        return nullptr;
    static trax_multiple_node node;  // view thread: read by the trax before the next call
    node.index = m->index;
    node.count = m->count;
    node.index_u = m->index_u;
    node.index_v = m->index_v;
    node.index_w = m->index_w;
    node.nb_u = m->nb_u;
    node.nb_v = m->nb_v;
    node.nb_w = m->nb_w;
    node.step_u = m->step_u;
    node.step_v = m->step_v;
    node.step_w = m->step_w;
    for (INT32 i = 0; i < c_multiple::PARAMETER_NB; ++i)
        node.params[i] = m->parameter[i];
    return &node;
}

// The current multiple node's instance position (what 0) or size (what 1);
// false when there is no node.
bool multiple_point(INT32 what, FLOAT32 out[3])
{
    const c_multiple* m = c_multiple::cur();
    if (m == nullptr)
        return false;
    const FLOAT32* from = what == 0 ? m->position : m->current_size;
    for (INT32 c = 0; c < 3; ++c)
        out[c] = from[c];
    return true;
}

// The picking node as the mouse handling sees it: a double click in edit
// mode picks while picking is allowed; the pick is one by object id at the
// position the node follows (the mouse).
class ui_picking_node : public ui_picking {
public:
    void set_active(bool on) override
    {
        if (c_picking* node = picking_get_or_create())
            node->set_active(on);
    }
    void pick(INT32, INT32) override
    {
        if (c_picking* node = picking_get_or_create())
            node->request_pick();
    }
};

ui_picking* picking_for_input()
{
    static ui_picking_node node;  // view thread
    node.double_click_picking = c_picking::allow;
    return &node;
}

}  // namespace

namespace {

// Window pixels, y from the top: inside the render area (with clean_render,
// its margin included).
bool cursor_in_render(INT32 x, INT32 y)
{
    return draw::render_area_hit(x, y) != 0;
}

}  // namespace

void cursor_probes_plug()
{
    cursor_set_probes(&dadozidi_is_in, &cursor_in_render);
}

void overlay_panel_margins(INT32 vertical[2], INT32 horizontal[2])
{
    vertical[0] = static_cast<INT32>(bottom_panel_extent());
    vertical[1] = 0;
    horizontal[0] = static_cast<INT32>(focus_panel_right());
    horizontal[1] = 0;
}

void render_plug()
{
    frame_service.render_begin = render_begin;
    frame_service.render_field = draw::render_field;
    frame_service.render_after = render_after;
    start_service.render_area_create = render_area_create;
    ui_input_service.clear_screen = draw::clear_screen;
    start_service.render_nodes_create = render_nodes_create;
    // The OpenCL runtime starts as soon as the window's context is made (it
    // shares the GL driver's compiler libraries, then loaded), beside the
    // first steps of phase 3; the image library's start at the end of the
    // render nodes waits for it.
    context_service.driver_loaded = opencv_opencl_warm_up_begin;
    start_service.stereo_create = [] { stereo_create(c_app::cur); };
    start_service.lenti_create = [] { lenti_create(c_app::cur); };
    render_app_service.view_type = app_view_type;
    render_app_service.focus_panel_right = focus_panel_right;
    render_service.bottom_panel_extent = bottom_panel_extent;
    render_app_service.camera_format = camera_format_size;
    // The frame's field clears the current texturing node after the modules.
    render_service.texturing_clear = &c_texturing::clear_current;
    // The plain state (axes, grids, gizmos) clears it too.
    GOL::c_attrib_stack::clear_texturing = &c_texturing::clear_current;
    // The double-click pick of the edit mode.
    ui_input_service.picking = &picking_for_input;
    // The application's view type, switched by the keyboard and read by the
    // scripts' pixel conversion.
    ui_input_service.view_type = []() -> INT32* { return c_app::cur ? &c_app::cur->view_type : nullptr; };
    // Mouse drags of the mapping's scale and origin.
    ui_input_service.map_node = &focused_map;
    // The traxs that read the multiple node's numbers, position and size.
    trax_source_service.multiple_current = &multiple_current;
    g_trax_point_sources.multiple_point = &multiple_point;
    // The traxs that read the dots of the current points module.
    g_trax_point_sources.dot_pos = [](INT32 slot, bool averaged, FLOAT32 out[3]) {
        out[0] = out[1] = out[2] = 0;
        c_bdd_point::get_dot_pos(out, slot, averaged);
        return true;
    };
    cursor_probes_plug();
    render_pass_plug();
}
