// The global render nodes: creation at start-up and release at teardown.
// View thread only.
#include "render/render_nodes.h"

#include "bdd/gl/gl_modules.h"
#include "bdd/image/opencv_settings.h"
#include "draw/font_ftgl.h"
#include "draw/font_stroke.h"
#include "draw/shapes.h"
#include "files/env/app_helpers.h"
#include "gol/core/gol_caps.h"
#include "gol/shader/glsl.h"
#include "object/param_focus.h"
#include "object/speed.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "render/color.h"
#include "render/node_render.h"
#include "render/render_classes.h"
#include "render/camera_nodes.h"
#include "render/materials.h"
#include "render/render_state_helpers.h"
#include "render/picking.h"
#include "render/random_color.h"
#include "render/snapshot.h"

void render_nodes_create()
{
    // The stroke font's display lists and vertex buffer first (a core
    // profile has no display lists).
    if (!GOL::is_core_profile() && !text_fonts_built())
        text_fonts_build();
    shader_binds_create();
    c_picking::get_factory();
    picking_plug();
    picking_get_or_create();
    picking_current = nullptr;
    render_globals_create();
    // The default UI colours, in the preference node, current before the
    // first frame.
    c_bdd_ui_pref::get_global();
    // The colour modifier after the global materials and lights.
    c_color_mod::create_instance();
    shape::init();
    render_meter();
    swap_meter_create();
    // The snapshot object, then the random colours' start-up; the snapshot
    // object takes the parameter list's focus.
    c_obj_ui* snap = render_service.snap_create ? render_service.snap_create() : nullptr;
    fill_random_color_tables();
    if (snap)
        param_focus_set(snap, nullptr);
    // The image library starts last, with the image master's settings.
    opencv_init();
}

void render_nodes_release()
{
    // The text bank (with "NODE_BIND" when it is the last bank), the colour
    // modifier, the two meters, the snapshot object and the cached fonts go
    // before the global nodes.
    text_bank_release();
    c_color_mod::release_instance();
    render_meter_release();
    swap_meter_release();
    if (render_service.snap_release)
        render_service.snap_release();
    c_ftfont::release_all();
    // The global lights group, materials table and ship; the references
    // that name them are cleared by their destructors.
    render_node_pointers& lights = render_node_ptrs(render_node_kind::lights);
    if (c_obj_ui* group = lights.fallback) {
        lights.fallback = nullptr;
        delete group;
    }
    render_node_pointers& map = render_node_ptrs(render_node_kind::map);
    if (c_obj_ui* node = map.fallback) {
        map.fallback = nullptr;
        delete node;
    }
    if (c_materials* table = c_materials::global)
        delete table;
    if (c_ship* ship = c_ship::instance)
        delete ship;
    picking_release();
    shader_binds_release();
    snapshot_image_release();
}
