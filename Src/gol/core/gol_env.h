#pragma once
// The GL layer's steps of the environment sequence (GL start and context
// report, capabilities, swap control, debug output, error checking points,
// OpenCL start), handed to the environment's service table.

void gol_env_plug();
