// The route of the mouse and the keys to the modules (edit_plug.h). View
// thread, except the plugging itself (program start).
#include "app/edit_plug.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "app/input/mouse.h"
#include "app/sysutils.h"
#include "bdd/bdd.h"
#include "bdd/point/point_modules.h"
#include "device/wacom.h"
#include "render/node_render.h"
#include "render/camera.h"
#include "render/frame_pass.h"
#include "tree/viewport.h"

namespace {

// A module seen by the input handling: each call goes to the module's own
// editing operation.
class module_edit final : public ui_edit_module {
public:
    explicit module_edit(c_bdd* module) : module_(module) {}
    bool do_key(INT32 key, bool special, INT32 modifiers, INT32 x, INT32 y) override
    {
        return module_->do_key(key, special ? 1 : 0, modifiers, x, y);
    }
    // Nothing is under the mouse between a resize and the frame drawn at
    // the new size: a grab then would map the mouse through the old view.
    bool is_mouse_over(INT32, INT32) override { return draw::frame_fits_window() && module_->ui_is_over(); }
    bool drag_start(double* x0, double* y0) override { return module_->ui_mouse_down(*x0, *y0); }
    void drag_move(double, double) override { module_->ui_mouse_move(); }
    void drag_end(double x0, double y0) override { module_->ui_mouse_up(x0, y0); }
    bool wheel(double w) override { return module_->ui_mouse_wheel(w); }

private:
    c_bdd* module_;
};

// Kept for the whole run: a module destroyed during the program's own
// teardown still finds the table.
std::map<c_bdd*, std::unique_ptr<module_edit>>& edit_modules()
{
    static auto* modules = new std::map<c_bdd*, std::unique_ptr<module_edit>>();
    return *modules;
}

void module_registered(c_bdd* module)
{
    ui_edit_modules().push_back(edit_route_module(module));
}

// A destroyed module leaves the list, the drag and the table at once.
void module_gone(c_bdd* module)
{
    auto it = edit_modules().find(module);
    if (it == edit_modules().end())
        return;
    ui_edit_module* edit = it->second.get();
    std::erase(ui_edit_modules(), edit);
    if (mouse_drag.module == edit)
        mouse_drag.module = nullptr;
    edit_modules().erase(it);
}

bool mouse_position(INT32* x, INT32* y, INT32* window_height)
{
    *x = mouse_state.x;
    *y = mouse_state.y;
    *window_height = window_client_height();
    return true;
}

bool current_viewport(INT32 rect[4])
{
    const c_viewport* v = c_viewport::cur ? c_viewport::cur : viewport_window;
    if (v == nullptr)
        return false;
    rect[0] = v->x;
    rect[1] = v->y;
    rect[2] = v->size_x;
    rect[3] = v->size_y;
    return true;
}

// The camera's axes and position are the columns of its camera-to-world
// matrix; its world width is measured at the depth of the world origin
// (the plane the flat controls lie in for a camera facing it).
bool ui_camera_view(bdd_ui_view* out)
{
    const c_quorvelcam* cam = c_quorvelcam::get_ui_cam();
    if (cam == nullptr)
        return false;
    const camera_block& b = cam->block;
    for (INT32 k = 0; k < 3; k++) {
        out->right[k] = b.view_inv[k];
        out->up[k] = b.view_inv[4 + k];
        out->position[k] = b.view_inv[12 + k];
    }
    if (b.proj[0] == 0)
        return false;
    // Column-major: proj[11] is -1 for a perspective projection, 0 for an
    // orthographic one; view[14] is the depth of the world origin.
    const FLOAT32 depth = std::fabs(b.view[14]);
    out->scale = b.proj[11] != 0 ? 2 * depth / b.proj[0] : 2 / b.proj[0];
    out->sub_viewport = cam->sub_viewport;
    out->sub_left = cam->sub_viewport_left;
    out->sub_right = cam->sub_viewport_right;
    out->sub_bottom = cam->sub_viewport_bottom;
    out->sub_top = cam->sub_viewport_top;
    return true;
}

// The camera an object id names, or null (a camera gone since gives null).
c_quorvelcam* camera_of(UINT32 id)
{
    return dynamic_cast<c_quorvelcam*>(obj_table_get_id(id));
}

bool view_camera(UINT32* id)
{
    if (c_quorvelcam::cur == nullptr)
        return false;
    *id = c_quorvelcam::cur->_id;
    return true;
}

// The world point under the mouse at the depth of `world`, through the
// camera's own fresh matrices (not those of its last draw).
bool mouse_to_world(UINT32 camera_id, const FLOAT32 world[3], FLOAT32 out[3])
{
    c_quorvelcam* cam = camera_of(camera_id);
    if (cam == nullptr)
        return false;
    return cam->mouse_to_world(world, mouse_state.x, mouse_state.y, window_client_height(), out);
}

bool camera_center(UINT32 camera_id, const FLOAT32 point[3])
{
    c_quorvelcam* cam = camera_of(camera_id);
    if (cam == nullptr)
        return false;
    for (INT32 k = 0; k < 3; k++)
        cam->center[k] = point[k];
    cam->tra[0] = cam->tra[1] = 0;
    return true;
}

}  // namespace

ui_edit_module* edit_route_module(c_bdd* module)
{
    if (module == nullptr)
        return nullptr;
    std::unique_ptr<module_edit>& slot = edit_modules()[module];
    if (!slot)
        slot = std::make_unique<module_edit>(module);
    return slot.get();
}

void edit_route_plug()
{
    bdd_edit_services& s = bdd_edit_service;
    s.registered = &module_registered;
    s.gone = &module_gone;
    s.mouse = &mouse_position;
    s.viewport = &current_viewport;
    s.ui_view = &ui_camera_view;
    s.view_camera = &view_camera;
    s.mouse_to_world = &mouse_to_world;
    s.camera_center = &camera_center;
    s.module_drag = [] { return mouse_drag.module != nullptr; };
    // Every field starts with no module registered for mouse and key editing.
    render_service.edit_modules_clear = [] {
        c_bdd::clear_ui_edit();
        ui_edit_modules().clear();
    };
    // The module of the layer in focus takes the keys the registered ones
    // leave.
    ui_input_service.focus_module = []() -> ui_edit_module* {
        return edit_route_module(dynamic_cast<c_bdd*>(c_bdd::ui.get()));
    };
    // What the stroke module reads of the tablet, the keys and the render
    // node.
    bdd_stroke_services& t = bdd_stroke_service;
    t.samples = [](INT32* nb) -> const st_tablet_point* {
        const c_wacom* w = wacom_current;
        if (w == nullptr || w->read->points.empty()) {
            *nb = 0;
            return nullptr;
        }
        *nb = static_cast<INT32>(w->read->points.size());
        return w->read->points.data();
    };
    t.pen = [](FLOAT32 xy[2]) {
        if (wacom_current == nullptr)
            return false;
        xy[0] = wacom_current->x;
        xy[1] = wacom_current->y;
        return true;
    };
    t.area = [](FLOAT64* width, FLOAT64* height) {
        if (wacom_current == nullptr)
            return false;
        *width = wacom_current->aspect_x;
        *height = wacom_current->aspect_y;
        return true;
    };
    t.ctrl_down = &is_ctrl_down;
    t.top_push = [] {
        if (c_render::cur)
            c_render::cur->push_top_state();
    };
    t.top_pop = [] {
        if (c_render::cur)
            c_render::cur->pop_top_state();
    };
    // The array module's torus faces the current view camera.
    bdd_array_service.view_pitch = []() -> FLOAT32 { return c_quorvelcam::cur ? c_quorvelcam::cur->pitch : 0; };
}
