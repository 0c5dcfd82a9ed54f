#pragma once
// The global render nodes: the process-wide objects the render pass relies
// on from the view thread's start-up to the environment teardown. Made and
// released on the view thread with the GL context current.

// Builds the global render nodes (start-up phase 3, once, after the image
// banks exist): the four shader banks, the colour modifier and the random
// colours, the picking node, the ship, the global materials table and lights
// group, the swap meter; then the snapshot object, which takes the
// parameter list's focus.
void render_nodes_create();
// Releases them (environment teardown): the colour modifier, the swap
// meter, the lights group, the materials table, the ship, the picking node,
// the shader banks (compute, fragment, geometry, vertex), the snapshot image.
void render_nodes_release();
