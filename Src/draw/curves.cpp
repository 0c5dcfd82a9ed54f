// Grid lines, the cell square, ellipses, circles and hexagons (curves.h).
// View thread, GL context current.
#include "draw/curves.h"

#include <cmath>

#include "draw/draw_context.h"
#include "draw/prim_base.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"

namespace {

// The first multiple of step at or above from.
FLOAT32 first_multiple(FLOAT32 from, FLOAT32 step)
{
    // trunc rounds towards zero, which is already upwards for negative quotients, so only positive
    // ones are raised. With step 1, from 2.5 gives 3 and from -2.5 gives -2.
    const FLOAT32 q = from / step;
    FLOAT32 i = std::trunc(q);
    if (q != i && q >= 0)
        i += 1;
    return i * step;
}

void grid_lines(FLOAT32 from, FLOAT32 step, FLOAT32 to, FLOAT32 a0, FLOAT32 a1, bool vertical)
{
    // Written as a negation so that NaN, which fails every comparison, is turned away too.
    if (!(step > 0))
        return;
    FLOAT32 p = first_multiple(from, step);
    qgl::glBegin(GL_LINES);
    // The end is included: from -2.5 to 2 with step 1 draws lines at -2, -1, 0, 1 and 2.
    while (p <= to) {
        if (vertical) {
            qgl::glVertex2f(p, a0);
            qgl::glVertex2f(p, a1);
        } else {
            qgl::glVertex2f(a0, p);
            qgl::glVertex2f(a1, p);
        }
        const FLOAT32 next = p + step;
        if (next == p)
            break;  // a step below the float spacing would never reach to
        p = next;
    }
    qgl::glEnd();
}

// plane: 0 XY, 1 XZ, 2 YZ.
void ellipse(INT32 plane, const FLOAT32* centre, FLOAT32 width, FLOAT32 height, FLOAT32 phase, UINT32 mode,
             INT32 n)
{
    // Room for the largest case, a fan: the centre and n + 1 rim vertices, so 6 for n = 4.
    if (n <= 0 || !prim_scratch_3d.room(static_cast<UINT32>(n) + 2))
        return;
    const FLOAT32 c[3] = {centre ? centre[0] : 0.0f, centre ? centre[1] : 0.0f, centre ? centre[2] : 0.0f};
    const FLOAT32 a = width / 2, b = height / 2;
    // Taken only after room(), which may have had to grow the buffer.
    FLOAT32* v = prim_scratch_3d.vertex;
    UINT32 count = 0;
    if (mode == GL_TRIANGLE_FAN) {
        v[0] = c[0], v[1] = c[1], v[2] = c[2];
        v += 3;
        count++;
    }
    const FLOAT32 step = 1.0f / static_cast<FLOAT32>(n);
    // phase moves the vertices along the rim without turning the ellipse, since width and height
    // stay on their axes. A phase of 0.25 starts at the end of the height axis.
    FLOAT32 t = phase;
    for (INT32 k = 0; k <= n; k++) {
        const INT32 i = turn_index(t);
        const FLOAT32 cs = cos_index(i), sn = sin_index(i);
        // Width goes with the cosine and height with the sine, but the axes they fall on depend on
        // the plane. In XZ the width runs along z and the height along x: with width 4 and height
        // 2, angle 0 lies at z + 2 and a quarter turn at x + 1.
        if (plane == 0)
            v[0] = c[0] + a * cs, v[1] = c[1] + b * sn, v[2] = c[2];
        else if (plane == 1)
            v[0] = c[0] + b * sn, v[1] = c[1], v[2] = c[2] + a * cs;
        else
            v[0] = c[0], v[1] = c[1] + a * cs, v[2] = c[2] + b * sn;
        v += 3;
        count++;
        t += step;
    }
    prim_scratch_3d.draw(mode, count);
}

// The six hexagon angles, in turns.
const FLOAT32 hexagon_turns[6] = {0.0f, 1.0f / 6, 1.0f / 3, 0.5f, 2.0f / 3, 5.0f / 6};

// The diameter is measured from corner to opposite corner. The first corner lies on +y in the YZ
// plane and on +z in the XZ plane.
void hexagon(bool yz, FLOAT32 diameter)
{
    if (!prim_scratch_3d.room(6))
        return;
    const FLOAT32 r = diameter / 2;
    for (int k = 0; k < 6; k++) {
        const INT32 i = turn_index(hexagon_turns[k]);
        FLOAT32* v = prim_scratch_3d.at(k);
        if (yz)
            v[0] = 0, v[1] = r * cos_index(i), v[2] = r * sin_index(i);
        else
            v[0] = r * sin_index(i), v[1] = 0, v[2] = r * cos_index(i);
    }
    prim_scratch_3d.draw(GL_LINE_LOOP, 6);
}

}  // namespace

void draw_hlines_2d(FLOAT32 from, FLOAT32 step, FLOAT32 to, FLOAT32 x0, FLOAT32 x1)
{
    grid_lines(from, step, to, x0, x1, false);
}

void draw_vlines_2d(FLOAT32 from, FLOAT32 step, FLOAT32 to, FLOAT32 y0, FLOAT32 y1)
{
    grid_lines(from, step, to, y0, y1, true);
}

void draw_grid_square(FLOAT32 size, FLOAT32 unused, INT32 n)
{
    (void)unused;
    static const FLOAT32 up[3] = {0, 0, 1};
    // Sent before the test of n, so the current normal changes even when no cell is drawn.
    qgl::glNormal3fv(up);
    if (n <= 0)
        return;
    const bool tex = draw_has_tex_unit();
    // Filled and read only with a texture unit; both places test the same tex.
    FLOAT32 corners[8];
    if (tex)
        draw_corners_current(corners);
    // Corner 1, 3, 0, 2 for the four vertices: the whole texture upright.
    static const int order[4] = {1, 3, 0, 2};
    const UINT32 mode = draw_primitive();
    const FLOAT32 cell = size / static_cast<FLOAT32>(n);
    // The inset applies on every side, so neighbouring cells are two insets apart: size 2 with n =
    // 2 has cells of 1, an inset of 0.0625 and gaps of 0.125.
    const FLOAT32 d = cell * 0.0625f;
    FLOAT32 top = size / 2;
    // Rows run from the top down and columns from left to right; each cell starts where the
    // previous one ended.
    for (INT32 row = 0; row < n; row++) {
        const FLOAT32 bottom = top - cell;
        FLOAT32 left = -size / 2;
        for (INT32 col = 0; col < n; col++) {
            const FLOAT32 right = left + cell;
            // The vertices go bottom left, bottom right, top left, top right, the zigzag order a
            // triangle strip takes. The order table above must match it.
            const FLOAT32 v[4][2] = {
                {left + d, bottom + d}, {right - d, bottom + d}, {left + d, top - d}, {right - d, top - d}};
            // Each cell has its own begin and end, so a strip primitive can't join one cell to the
            // next.
            qgl::glBegin(mode);
            for (int k = 0; k < 4; k++) {
                if (tex)
                    GOL::tex_coord_2fv(corners + 2 * order[k]);
                qgl::glVertex3f(v[k][0], v[k][1], 0.0f);
            }
            qgl::glEnd();
            left = right;
        }
        top = bottom;
    }
}

void draw_ellipse_xy(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, UINT32 mode, INT32 n)
{
    ellipse(0, centre, width, height, 0, mode, n);
}

void draw_ellipse_xz(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, UINT32 mode, INT32 n)
{
    ellipse(1, centre, width, height, 0, mode, n);
}

void draw_ellipse_yz(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, UINT32 mode, INT32 n)
{
    ellipse(2, centre, width, height, 0, mode, n);
}

void draw_ellipse_phase(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, FLOAT32 phase, UINT32 mode, INT32 n)
{
    ellipse(0, centre, width, height, phase, mode, n);
}

// axis is the one perpendicular to the ellipse's plane.
void draw_ellipse_axis(const FLOAT32* centre, FLOAT32 width, FLOAT32 height, INT32 axis, UINT32 mode, INT32 n)
{
    if (axis == 0)
        draw_ellipse_yz(centre, width, height, mode, n);
    else if (axis == 1)
        draw_ellipse_xz(centre, width, height, mode, n);
    else if (axis == 2)
        draw_ellipse_xy(centre, width, height, mode, n);
}

// With n = 4 the points lie at 0, 0.25, 0.5 and 0.75 turns. GL_LINE_LOOP closes the circle by
// itself, while GL_LINE_STRIP leaves the last segment open.
void draw_circle_mode(UINT32 mode, INT32 n, FLOAT32 diameter)
{
    if (n <= 0 || !prim_scratch_3d.room(static_cast<UINT32>(n)))
        return;
    const FLOAT32 r = diameter / 2;
    const FLOAT32 step = static_cast<FLOAT32>(1.0 / n);
    FLOAT32 t = 0;
    for (INT32 k = 0; k < n; k++) {
        const INT32 i = turn_index(t);
        FLOAT32* v = prim_scratch_3d.at(static_cast<UINT32>(k));
        v[0] = r * cos_index(i), v[1] = r * sin_index(i), v[2] = 0;
        t += step;
    }
    // Exactly n vertices are drawn, the number room() was asked for.
    prim_scratch_3d.draw(mode, static_cast<UINT32>(n));
}

void draw_hexagon_xz(FLOAT32 unused_a, FLOAT32 unused_b, FLOAT32 diameter)
{
    (void)unused_a, (void)unused_b;
    hexagon(false, diameter);
}

void draw_hexagon_yz(FLOAT32 unused_a, FLOAT32 unused_b, FLOAT32 diameter)
{
    (void)unused_a, (void)unused_b;
    hexagon(true, diameter);
}
