#pragma once
// Line drawing through the scratch buffers (2D functions use prim_scratch_2d,
// 3D ones prim_scratch_3d), GL_LINES unless said otherwise, sent as the
// array-or-immediate switch says; and the axis-plane convention of the
// drawing functions that take an axis. A buffer that cannot give the room
// draws nothing. View thread, GL context current.
#include "base/types.h"

// Axis planes: axis 0 across x (u = z, v = y), 1 across y (u = z, v = x),
// 2 across z (u = x, v = y). Writes (u, v) and the axis coordinate a into
// out; false (nothing written) for any other axis.
bool axis_plane(INT32 axis, FLOAT32 u, FLOAT32 v, FLOAT32 a, FLOAT32* out);

void draw_line_2d(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1);
void draw_line_x(FLOAT32 x0, FLOAT32 x1);
void draw_line_y(FLOAT32 y0, FLOAT32 y1);
// The caller's two 2D points (4 floats), drawn from its array.
void draw_line_2d_pair(const FLOAT32* points);
// n lines (x0 .. x1) at start, start + step, ... (position accumulated).
void draw_lines_hori_nb(INT32 n, FLOAT32 start, FLOAT32 step, FLOAT32 x0, FLOAT32 x1);
void draw_lines_vert_nb(INT32 n, FLOAT32 start, FLOAT32 step, FLOAT32 y0, FLOAT32 y1);
void draw_line_3d(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1);
void draw_line_3d_to(const FLOAT32* a, const FLOAT32* b);
void draw_line_xy(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1);
void draw_line_xy_delta(FLOAT32 x, FLOAT32 y, FLOAT32 dx, FLOAT32 dy);
// (u, v) to (u + length, v) / (u, v + length) in the axis plane.
void draw_line_axis_u(FLOAT32 u, FLOAT32 v, FLOAT32 length, INT32 axis);
void draw_line_axis_v(FLOAT32 u, FLOAT32 v, FLOAT32 length, INT32 axis);
// n points as GL_LINE_STRIP (open) or GL_LINE_LOOP.
void draw_polyline_3d(const FLOAT32* points, INT32 n, bool open);
