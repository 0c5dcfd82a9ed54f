#pragma once
// The GL layer's steps of the environment sequence (GL start and context
// report, capabilities, swap control, debug output, error checking points,
// OpenCL start), handed to the environment's service table.

void gol_env_plug();
// The GL layer's part of the GL preferences (files/pref/gol_ui.h: gol_ui_services);
// part of gol_env_plug. (Defined in gol_ui_rows.cpp.)
void gol_ui_plug();
