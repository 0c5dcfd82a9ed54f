// The global render nodes: creation at start-up and release at teardown.
// View thread only.
#include "render/render_nodes.h"

#include "draw/shapes.h"
#include "gol/shader/glsl.h"
#include "render/frame_pass.h"
#include "render/color.h"
#include "render/node_render.h"
#include "render/render_classes.h"
#include "render/picking.h"
#include "render/random_color.h"
#include "render/snapshot.h"

void render_nodes_create()
{
    shader_binds_create();
    c_color_mod::create_instance();
    fill_random_color_tables();
    c_picking::get_factory();
    picking_plug();
    picking_get_or_create();
    picking_current = nullptr;
    render_globals_create();
    shape::init();
}

void render_nodes_release()
{
    c_color_mod::release_instance();
    shader_binds_release();
    snapshot_image_release();
    picking_release();
}
