#pragma once
// Gizmos: the reference grid planes with their three rulers, axis arrows at
// an origin or a scale, unit axis lines and crosses. Every batch of lines
// follows the array-or-immediate switch; colours, widths, the depth function
// and matrices go through the GL layer's cached setters and shadow matrices,
// and every gizmo leaves the model-view matrix as it found it. The y and z
// parts are reached by turning 120 degrees about (1, 1, 1). View thread, GL
// context current.
#include "base/types.h"

// The application's axe_line_smooth, axe_line_width and
// axe_line_width_plane rows are bound to these.
struct grid_settings_rec {
    bool line_smooth = false;         // line smoothing of the axis arrows
    FLOAT32 line_width = 1.0f;        // rulers and axis arrows
    FLOAT32 line_width_plane = 0.5f;  // grid planes' lines
};
extern grid_settings_rec grid_settings;

// Planes of draw_grid: bit 4 across z, 1 across x, 2 across y; 0 reads as 2.
constexpr INT32 GRID_PLANE_X = 1;
constexpr INT32 GRID_PLANE_Y = 2;
constexpr INT32 GRID_PLANE_Z = 4;

// Axis colours: dark (grid lines, RGB only) and bright (RGBA).
extern const FLOAT32 axis_color_dark[3][4];
extern const FLOAT32 axis_color_bright[3][4];

// The planes chosen by flags and the three rulers, in the plain state; the
// line width and depth function stay as set.
void draw_grid(INT32 flags);
void draw_grid_planes(INT32 flags);
// The plane across axis (0 x, 1 y, 2 z): 20 lines at +-1 .. +-5, from -5 to
// 5; nothing for another axis.
void draw_grid_plane(INT32 axis);
// For v = high, high - step, ... while v > low: the scratch lines at +v and
// -v on coordinate axis.
void draw_grid_line_pairs(INT32 axis, FLOAT32 low, FLOAT32 high, FLOAT32 step);
// A line from -6 to 6 along x with arrow-head ticks, in the current colour.
void draw_ruler();
void draw_axes_scaled(FLOAT32 scale);
void draw_axes_with_state(FLOAT32 scale);
// No matrix push at scale 1.
void draw_axes_at_scale(FLOAT32 scale);
void draw_axes_gizmo();
void draw_axes_lines();
void draw_arrow_x();
void draw_arrow_head();
void draw_segment(const FLOAT32* points);
void draw_per_axis(void (*f)());
void set_axis_color_x();
void set_axis_color_y();
void set_axis_color_z();
// Crosses of half size size / 2; a plane other than 0, 1, 2 draws nothing.
void draw_cross_2d(FLOAT32 size, INT32 plane);
void draw_cross_2d_at(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 size, INT32 plane);
void draw_cross_3d(FLOAT32 size);
void draw_cross_3d_at(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 size);
// The vertex arrays the crosses draw from: the unpositioned 2D cross of a
// plane (null for another plane), and the 3D cross, whose first four
// vertices the positioned 2D cross shares.
const FLOAT32* cross_2d_array(INT32 plane);
const FLOAT32* cross_3d_array();
