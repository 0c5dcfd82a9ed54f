// The view camera plugged into the tree and the frame (tree_plug.h): the
// current camera, its update and switch for the layers groups, its gizmo in
// the cameras containers and the side views, the view captions, and the
// viewport it draws into. Main thread at start; the hooks run on the view
// thread.
#include "tree/tree_plug.h"

#include "bdd/transfo.h"
#include "gol/core/gol_stack.h"
#include "render/camera.h"
#include "render/frame_pass.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/trax_sources.h"
#include "tree/viewport.h"

namespace {

c_quorvelcam* as_camera(c_obj_ui* o)
{
    return dynamic_cast<c_quorvelcam*>(o);
}

// A camera's sub-viewport, made on first use without a parent (as the
// render area's), then set to the rectangle, which applies it.
c_obj_ui* sub_viewport_apply(c_obj_ui* owned, INT32 x, INT32 y, INT32 width, INT32 height)
{
    c_viewport* v = dynamic_cast<c_viewport*>(owned);
    if (v == nullptr)
        v = c_obj_ui::obj_new<c_viewport>(nullptr);
    if (v != nullptr)
        v->set_rect(x, y, width, height);
    return v;
}

bool current_viewport_rect(INT32 out[4])
{
    const c_viewport* v = c_viewport::cur;
    if (v == nullptr)
        return false;
    out[0] = v->x, out[1] = v->y, out[2] = v->valid ? v->size_x : 0, out[3] = v->valid ? v->size_y : 0;
    return true;
}

// The eye of the current view camera in world coordinates, as its last
// computed matrices give it; false without a current camera.
bool current_camera_position(FLOAT32 xyz[3])
{
    const c_quorvelcam* camera = c_quorvelcam::cur;
    if (camera == nullptr)
        return false;
    for (INT32 i = 0; i < 3; i++)
        xyz[i] = camera->block.position[i];
    return true;
}

bool fbo_bound()
{
    return c_viewport::cur != nullptr && c_viewport::cur == viewport_fbo;
}

void draw_gizmos()
{
    if (c_layers* group = c_layers::cur ? c_layers::cur : c_layers::cam_last)
        if (group->cameras)
            group->cameras->draw();
}

bool module_globals(FLOAT32 scale[3], FLOAT32 angles[3])
{
    const c_module* m = c_module::cur;
    if (m == nullptr)
        return false;
    scale[0] *= m->camera_global_scale_x, scale[1] *= m->camera_global_scale_y, scale[2] *= m->camera_global_scale_z;
    angles[0] += m->camera_global_yaw, angles[1] += m->camera_global_pitch, angles[2] += m->camera_global_roll;
    return true;
}

bool caption(C_PCHAR text)
{
    c_quorvelcam* camera = c_quorvelcam::cur;
    if (camera == nullptr)
        return false;
    camera->caption(text);
    return true;
}

}  // namespace

void camera_plug()
{
    camera_service.current = [] { return static_cast<c_obj_ui*>(c_quorvelcam::cur); };
    camera_service.set_current = [](c_obj_ui* camera) { c_quorvelcam::cur = as_camera(camera); };
    camera_service.update = [](c_obj_ui* camera, INT32 view_type) {
        if (c_quorvelcam* c = as_camera(camera))
            c->update_view(view_type);
    };
    camera_service.switch_to = [](c_obj_ui* camera) {
        if (c_quorvelcam* c = as_camera(camera))
            c->switch_to();
    };
    camera_service.axe_visible = [](c_obj_ui* camera) {
        c_quorvelcam* c = as_camera(camera);
        return c != nullptr && c->axe_visible;
    };
    camera_gizmo_draw = [](c_obj_ui* camera, INT32 index) {
        if (c_quorvelcam* c = as_camera(camera))
            c->draw_gizmo(index);
    };
    layer_service.camera_matrix_changed = [](c_obj_ui* camera) -> bool* {
        c_quorvelcam* c = as_camera(camera);
        return c ? &c->dirty : nullptr;
    };
    layer_service.camera_after_transfo = [](c_obj_ui* camera) {
        c_quorvelcam::after_transfo(as_camera(camera), false);
    };
    camera_link.viewport_rect = &current_viewport_rect;
    camera_link.viewport_apply = &c_viewport::apply_for_camera;
    camera_link.fbo_bound = &fbo_bound;
    camera_link.module_globals = &module_globals;
    camera_link.sub_viewport_apply = &sub_viewport_apply;
    camera_link.draw_reference_grid = &draw_app_grid;
    camera_link.render_viewport_current = [] { return c_viewport::cur != nullptr && c_viewport::cur == viewport_render; };
    // The render area's viewport object takes the rectangle the frame gives
    // each view, so that a camera choosing "RENDER" draws into it. A
    // multi-screen layout, when one is plugged, narrows it to its cell.
    if (render_service.multi_screen_apply_viewport == nullptr)
        render_service.multi_screen_apply_viewport = [](FLOAT32 x, FLOAT32 y, FLOAT32 w, FLOAT32 h) {
            const INT32 r[4] = {static_cast<INT32>(x), static_cast<INT32>(y), static_cast<INT32>(w),
                                static_cast<INT32>(h)};
            if (viewport_render)
                viewport_render->set_rect(r[0], r[1], r[2], r[3]);
            else
                GOL::set_viewport(r[0], r[1], r[2], r[3]);
        };
    render_service.render_viewport_set = [](INT32 x, INT32 y, INT32 width, INT32 height) {
        if (viewport_render)
            viewport_render->set_rect(x, y, width, height);
        else
            GOL::set_viewport(x, y, width > 0 ? width : 0, height > 0 ? height : 0);
    };
    render_service.cameras_draw_gizmos = &draw_gizmos;
    // The billboards and the camera-distance trax read where the eye is.
    transfo_service.camera_position = &current_camera_position;
    trax_source_service.camera_position = &current_camera_position;
    render_service.camera_caption = &caption;
}
