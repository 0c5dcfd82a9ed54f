// The frame pass plugged into the renderer, the start and the input handling
// (app/render_plug.h), with the application's view type, overlay and window
// modes for the pass. Main thread, at start; the plugged readers run on the
// view thread.
#include "app/render_plug.h"

#include "app/thread/frame_display.h"
#include "app/main_start.h"
#include "app/input/mouse.h"
#include "app/thread/window_modes.h"
#include "render/camera_nodes.h"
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

void camera_format_size(INT32& width, INT32& height, bool& full_screen)
{
    INT32 format = window_mode_get();
    if (format == WINDOW_MODE_FULLSCREEN)
        format = window_mode_last_windowed();
    width = window_mode_width(format);
    height = window_mode_height(format);
    full_screen = window_mode_get() == WINDOW_MODE_FULLSCREEN;
}

}  // namespace

void render_plug()
{
    frame_service.render_begin = render_begin;
    frame_service.render_field = draw::render_field;
    frame_service.render_after = render_after;
    start_service.render_area_create = render_area_create;
    ui_input_service.clear_screen = draw::clear_screen;
    start_service.render_nodes_create = render_nodes_create;
    start_service.stereo_create = stereo_create;
    start_service.lenti_create = lenti_create;
    render_app_service.view_type = app_view_type;
    render_app_service.focus_panel_right = focus_panel_right;
    render_app_service.camera_format = camera_format_size;
    render_pass_plug();
}
