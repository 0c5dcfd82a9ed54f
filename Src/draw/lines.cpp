// Line drawing and the axis-plane convention (lines.h). View thread, GL
// context current.
#include "draw/lines.h"

#include <cstring>

#include "draw/prim_base.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"

namespace {

// Turns line requests into vertices in a shared scratch buffer and draws them from there. The 2D
// and 3D helpers first ask the buffer for room and give up quietly when it refuses, then fill it
// and issue one draw for the whole batch. Functions that take an axis map their in-plane
// coordinates to space through axis_plane before they reach the 3D helper. The exception is
// draw_line_2d_pair, which draws straight from the caller's memory. As the buffers are shared, one
// drawing overwrites what the last one left.
void line2(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1)
{
    c_prim_base<2>& p = prim_scratch_2d;
    if (!p.room(2))
        return;
    const FLOAT32 v[4] = {x0, y0, x1, y1};
    std::memcpy(p.vertex, v, sizeof v);
    p.draw(GL_LINES, 2);
}

void line3(const FLOAT32* a, const FLOAT32* b)
{
    c_prim_base<3>& p = prim_scratch_3d;
    if (!p.room(2))
        return;
    std::memcpy(p.vertex, a, 3 * sizeof(FLOAT32));
    std::memcpy(p.vertex + 3, b, 3 * sizeof(FLOAT32));
    p.draw(GL_LINES, 2);
}

void lines_nb(INT32 n, FLOAT32 start, FLOAT32 step, FLOAT32 c0, FLOAT32 c1, bool vertical)
{
    // Tested before the cast: a negative n would become a huge unsigned vertex count.
    if (n <= 0)
        return;
    c_prim_base<2>& p = prim_scratch_2d;
    if (!p.room(2 * static_cast<UINT32>(n)))
        return;
    FLOAT32* v = p.vertex;
    FLOAT32 at = start;
    for (INT32 i = 0; i < n; i++) {
        // a is the slot that runs from c0 to c1, b the one held at the line's position. With start
        // 0, step 0.5, c0 = -1 and c1 = 1, the second horizontal line is (-1, 0.5) to (1, 0.5),
        // the second vertical one (0.5, -1) to (0.5, 1).
        const int a = vertical ? 1 : 0, b = vertical ? 0 : 1;
        v[a] = c0;
        v[b] = at;
        v[2 + a] = c1;
        v[2 + b] = at;
        v += 4;
        at += step;
    }
    p.draw(GL_LINES, 2 * static_cast<UINT32>(n));
}

}  // namespace

bool axis_plane(INT32 axis, FLOAT32 u, FLOAT32 v, FLOAT32 a, FLOAT32* out)
{
    // u = 1, v = 2, a = 3 gives (3, 2, 1) for axis 0, (2, 3, 1) for axis 1 and (1, 2, 3) for axis
    // 2.
    switch (axis) {
    case 0:
        out[0] = a, out[1] = v, out[2] = u;
        return true;
    case 1:
        out[0] = v, out[1] = a, out[2] = u;
        return true;
    case 2:
        out[0] = u, out[1] = v, out[2] = a;
        return true;
    default:
        return false;
    }
}

void draw_line_2d(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1)
{
    line2(x0, y0, x1, y1);
}

void draw_line_x(FLOAT32 x0, FLOAT32 x1)
{
    line2(x0, 0, x1, 0);
}

void draw_line_y(FLOAT32 y0, FLOAT32 y1)
{
    line2(0, y0, 0, y1);
}

void draw_line_2d_pair(const FLOAT32* points)
{
    if (points == nullptr)
        return;
    if (GOL::vertex_call_avoid) {
        // The vertex array must already be enabled. GL keeps this pointer after the draw, so a
        // later array draw has to set its own.
        qgl::glVertexPointer(2, GL_FLOAT, 0, points);
        qgl::glDrawArrays(GL_LINES, 0, 2);
        return;
    }
    qgl::glBegin(GL_LINES);
    qgl::glVertex2fv(points);
    qgl::glVertex2fv(points + 2);
    qgl::glEnd();
}

void draw_lines_hori_nb(INT32 n, FLOAT32 start, FLOAT32 step, FLOAT32 x0, FLOAT32 x1)
{
    lines_nb(n, start, step, x0, x1, false);
}

void draw_lines_vert_nb(INT32 n, FLOAT32 start, FLOAT32 step, FLOAT32 y0, FLOAT32 y1)
{
    lines_nb(n, start, step, y0, y1, true);
}

void draw_line_3d(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1)
{
    const FLOAT32 a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    line3(a, b);
}

void draw_line_3d_to(const FLOAT32* a, const FLOAT32* b)
{
    if (a != nullptr && b != nullptr)
        line3(a, b);
}

void draw_line_xy(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1)
{
    draw_line_3d(x0, y0, 0, x1, y1, 0);
}

void draw_line_xy_delta(FLOAT32 x, FLOAT32 y, FLOAT32 dx, FLOAT32 dy)
{
    draw_line_3d(x, y, 0, x + dx, y + dy, 0);
}

void draw_line_axis_u(FLOAT32 u, FLOAT32 v, FLOAT32 length, INT32 axis)
{
    FLOAT32 a[3], b[3];
    // The second call runs just when the first accepts the axis, so a and b are not read unset.
    // Axis 0 with u = 1, v = 2, length 3 draws (0, 2, 1) to (0, 2, 4).
    if (axis_plane(axis, u, v, 0, a) && axis_plane(axis, u + length, v, 0, b))
        line3(a, b);
}

void draw_line_axis_v(FLOAT32 u, FLOAT32 v, FLOAT32 length, INT32 axis)
{
    FLOAT32 a[3], b[3];
    if (axis_plane(axis, u, v, 0, a) && axis_plane(axis, u, v + length, 0, b))
        line3(a, b);
}

void draw_polyline_3d(const FLOAT32* points, INT32 n, bool open)
{
    if (points == nullptr || n <= 0)
        return;
    c_prim_base<3>& p = prim_scratch_3d;
    if (!p.room(static_cast<UINT32>(n)))
        return;
    std::memcpy(p.vertex, points, sizeof(FLOAT32) * 3 * static_cast<size_t>(n));
    // The loop form adds the closing segment itself, so the first point need not be repeated at
    // the end.
    p.draw(open ? GL_LINE_STRIP : GL_LINE_LOOP, static_cast<UINT32>(n));
}
