#pragma once
// Grid lines at multiples of a step, a square of separate cells, ellipses,
// circles and hexagon outlines. The ellipses, circles and hexagons fill
// prim_scratch_3d and follow the array-or-immediate switch; the grid
// functions draw in immediate mode. Angles in turns. View thread, GL context
// current.
#include "base/types.h"

// 2D lines from x0 to x1 (y0 to y1) at every multiple of step from the
// first at or above from up to to; a step of 0, below 0 or NaN draws nothing.
void draw_hlines_2d(FLOAT32 from, FLOAT32 step, FLOAT32 to, FLOAT32 x0, FLOAT32 x1);
void draw_vlines_2d(FLOAT32 from, FLOAT32 step, FLOAT32 to, FLOAT32 y0, FLOAT32 y1);
// n x n separate cells (inset a sixteenth of a cell) of a square of side
// size centred on the origin at z = 0, with the rendering node's primitive,
// the normal (0, 0, 1) first and, with a texture unit, each cell's corner
// coordinates. The second argument is not used.
void draw_grid_square(FLOAT32 size, FLOAT32 unused, INT32 n);
// Ellipses of width x height with n segments around centre (the origin when
// null): n + 1 rim vertices closing on the first, the centre first with
// GL_TRIANGLE_FAN. Nothing when the buffer cannot grow.
void draw_ellipse_xy(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, UINT32 mode, INT32 n);
void draw_ellipse_xz(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, UINT32 mode, INT32 n);
void draw_ellipse_yz(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, UINT32 mode, INT32 n);
void draw_ellipse_phase(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, FLOAT32 phase, UINT32 mode,
                        INT32 n);
// yz for axis 0, xz for 1, xy for 2; nothing for another axis.
void draw_ellipse_axis(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, INT32 axis, UINT32 mode, INT32 n);
// n points of a circle in XY around the origin, no closing vertex.
void draw_circle_mode(UINT32 mode, INT32 n, FLOAT32 diameter);
// Hexagon outlines around the origin (the two first arguments are not used).
void draw_hexagon_xz(FLOAT32 unused_a, FLOAT32 unused_b, FLOAT32 diameter);
void draw_hexagon_yz(FLOAT32 unused_a, FLOAT32 unused_b, FLOAT32 diameter);
