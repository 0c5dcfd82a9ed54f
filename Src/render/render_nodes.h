#pragma once
// The global render nodes: the process-wide objects the render pass relies
// on from the view thread's start-up to the environment teardown. Made and
// released on the view thread with the GL context current.

// Builds the global render nodes (start-up phase 3, once, after the image
// banks exist): the four shader banks and the colour modifier.
void render_nodes_create();
// Releases them (environment teardown): the shader banks in the order
// compute, fragment, geometry, vertex.
void render_nodes_release();
