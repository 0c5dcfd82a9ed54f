#pragma once
// The reference grid and the origin axes: line figures drawn in the current
// model-view space with immediate GL calls. View thread, GL context current.
#include "base/types.h"

// How the axis figures are drawn; the application object binds its rows
// axe_line_smooth, axe_line_width and axe_line_width_plane to them.
struct grid_settings_rec {
    bool line_smooth = false;       // line smoothing of the axes
    FLOAT32 line_width = 1.0f;      // width of the axes
    FLOAT32 line_width_plane = 0.5f;  // width of the grid planes' lines
};
extern grid_settings_rec grid_settings;

// Planes of draw_grid; 0 draws the default plane (GRID_PLANE_XZ).
constexpr UINT32 GRID_PLANE_XY = 1;
constexpr UINT32 GRID_PLANE_XZ = 2;
constexpr UINT32 GRID_PLANE_YZ = 4;
// Lines per side of a plane (21 lines from -10 to 10 each way).
constexpr INT32 GRID_HALF_LINES = 10;

// The planes chosen by the flags (one unit between lines) and the three
// axes (x red, y green, z blue, length GRID_HALF_LINES), inside a pushed GL
// attribute set: lighting and texturing off, depth test on.
void draw_grid(UINT32 flags);
// The three axes from the origin at that length, under their own attribute
// level (line smoothing and width from grid_settings, depth test on with
// writes and LEQUAL, lighting and blending off).
void draw_origin_axes(FLOAT32 size);
