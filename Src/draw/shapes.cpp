// Solid shapes (shapes.h): the box and the flat triangle. View thread, GL
// context current.
#include "draw/shapes.h"

#include <cmath>

#include "gol/core/gl_dispatch.h"

void draw_box(const FLOAT32* a, const FLOAT32* b)
{
    const FLOAT32 x0 = a[0] < b[0] ? a[0] : b[0], x1 = a[0] < b[0] ? b[0] : a[0];
    const FLOAT32 y0 = a[1] < b[1] ? a[1] : b[1], y1 = a[1] < b[1] ? b[1] : a[1];
    const FLOAT32 z0 = a[2] < b[2] ? a[2] : b[2], z1 = a[2] < b[2] ? b[2] : a[2];
    // Each face: its normal and its four corners, counter-clockwise seen
    // from outside.
    const FLOAT32 faces[6][15] = {
        {1, 0, 0, x1, y0, z0, x1, y1, z0, x1, y1, z1, x1, y0, z1},
        {-1, 0, 0, x0, y0, z1, x0, y1, z1, x0, y1, z0, x0, y0, z0},
        {0, 1, 0, x0, y1, z0, x0, y1, z1, x1, y1, z1, x1, y1, z0},
        {0, -1, 0, x0, y0, z0, x1, y0, z0, x1, y0, z1, x0, y0, z1},
        {0, 0, 1, x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1},
        {0, 0, -1, x1, y0, z0, x0, y0, z0, x0, y1, z0, x1, y1, z0},
    };
    static const FLOAT32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    qgl::glBegin(GL_QUADS);
    for (const auto& f : faces) {
        qgl::glNormal3f(f[0], f[1], f[2]);
        for (int k = 0; k < 4; ++k) {
            qgl::glTexCoord2f(uv[k][0], uv[k][1]);
            qgl::glVertex3f(f[3 + 3 * k], f[4 + 3 * k], f[5 + 3 * k]);
        }
    }
    qgl::glEnd();
}

void draw_flat_triangle(const FLOAT32* a, const FLOAT32* b, const FLOAT32* c)
{
    const FLOAT32 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const FLOAT32 v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    FLOAT32 n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const FLOAT32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
        for (FLOAT32& x : n)
            x /= len;
    qgl::glBegin(GL_TRIANGLES);
    qgl::glNormal3fv(n);
    qgl::glVertex3fv(a);
    qgl::glVertex3fv(b);
    qgl::glVertex3fv(c);
    qgl::glEnd();
}
