// The global render nodes: creation at start-up and release at teardown.
// View thread only.
#include "render/render_nodes.h"

#include "gol/shader/glsl.h"

void render_nodes_create()
{
    shader_binds_create();
}

void render_nodes_release()
{
    shader_binds_release();
}
