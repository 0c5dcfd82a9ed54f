// Registration of the render-state classes (render_classes.h). View thread,
// once at start.
#include "render/render_classes.h"

#include "lua/lua_draw.h"
#include "render/camera.h"
#include "render/color.h"
#include "render/camera_nodes.h"
#include "render/frame_pass.h"
#include "render/lenti.h"
#include "render/lights.h"
#include "render/map.h"
#include "render/materials.h"
#include "object/root.h"
#include "render/render_state_helpers.h"

void render_classes_plug()
{
    // The colour helpers of the scripts read a colour node's own colour.
    draw_color_class.factory = &c_color::get_factory;
    draw_color_class.rgba = [](const c_obj_ui* obj, FLOAT32 out[4]) {
        const c_color* c = static_cast<const c_color*>(obj);
        out[0] = c->red, out[1] = c->green, out[2] = c->blue, out[3] = c->alpha;
    };
    c_light::get_factory();
    c_lights::get_factory();
    c_lights_switch::get_factory();
    c_material::get_factory();
    c_materials::get_factory();
    c_quorvelcam::get_factory();
    c_master_camera::get_factory();
    c_ship::get_factory();
    c_stencil::get_factory();
    c_stereo::get_factory();
    c_lenti::get_factory();
    map_plug();
    lenti_plug();
}

void render_globals_create()
{
    ship_create();
    if (c_materials::cur == nullptr) {
        // The interface table stays none until the interface layer updates.
        c_materials::cur = c_obj_ui::obj_new<c_materials>(c_root::root);
        c_materials::global = c_materials::cur;
    }
    render_node_pointers& lights = render_node_ptrs(render_node_kind::lights);
    if (lights.fallback == nullptr) {
        lights.fallback = c_obj_ui::obj_new<c_lights>(c_root::root);
        lights.current = lights.fallback;
        lights.focused = lights.fallback;
    }
    if (render_service.clear_screen_create)
        render_service.clear_screen_create();
}
