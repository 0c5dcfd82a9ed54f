// The window-to-render conversions (frame_pass.h, namespace draw): whether
// a window point falls in the render area or the main view, and its place
// in the render area. View thread only.
#include "app/app_settings.h"
#include "app/mouse.h"
#include "render/camera.h"
#include "render/frame_pass.h"

namespace {

bool between(FLOAT32 v, FLOAT32 a, FLOAT32 b)
{
    return (v >= a && v <= b) || (v >= b && v <= a);
}

INT32 view_type_of_app()
{
    INT32* view_type = ui_input_service.view_type ? ui_input_service.view_type() : nullptr;
    return view_type ? *view_type : VIEW_TYPE_ONE;
}

// A user-interface camera that exists, is not locked and is active.
bool ui_camera_usable()
{
    const c_quorvelcam* ui = c_quorvelcam::ui;
    return ui != nullptr && !ui->ui_lock && ui->_active;
}

}  // namespace

namespace draw {

INT32 render_area_hit(INT32 x, INT32 y)
{
    const render_area_geometry& g = render_geometry;
    const FLOAT32 fx = static_cast<FLOAT32>(x);
    const FLOAT32 yb = g.window_h - static_cast<FLOAT32>(y);
    if (clean_render &&
        (!between(fx, g.x - 10, g.window_w + 10) || !between(yb, g.y - 10, g.window_h + 10)))
        return 0;
    if (!ui_camera_usable())
        return 2;
    if (view_type_of_app() != VIEW_TYPE_FOUR)
        return 1;
    return between(fx, g.cx, g.window_w) && between(yb, g.cy, g.window_h) ? 1 : 2;
}

bool is_in_main_view(INT32 x, INT32 y)
{
    if (!ui_camera_usable())
        return false;
    if (view_type_of_app() != VIEW_TYPE_FOUR)
        return true;
    const render_area_geometry& g = render_geometry;
    return between(static_cast<FLOAT32>(x), g.cx, g.window_w) && between(static_cast<FLOAT32>(y), g.cy, g.window_h);
}

void window_to_render_xy(double* u, double* v, INT32 x, INT32 y)
{
    const render_area_geometry& g = render_geometry;
    const bool four = view_type_of_app() == VIEW_TYPE_FOUR;
    const INT32 ox = static_cast<INT32>(four ? g.cx : g.x);
    const INT32 oy = static_cast<INT32>(four ? g.cy : g.y);
    *u = g.w > 0 ? (x - ox) / static_cast<double>(g.w) : 0.0;
    *v = g.h > 0 ? (static_cast<double>(g.window_h) - oy - y) / g.h : 0.0;
}

}  // namespace draw
