#pragma once
// The GL layer's steps of the environment sequence (GL start and context
// report, capabilities, swap control, debug output, error checking points,
// OpenCL start), handed to the environment's service table.

// Plugs them, with the GL layer's part of the GL preferences (gol_ui_plug).
void gol_env_plug();
