// The reference grid and the origin axes (grid.h). View thread.
#include "draw/grid.h"

#include "gol/core/gl_dispatch.h"

grid_settings_rec grid_settings;

namespace {

void axes(FLOAT32 size)
{
    qgl::glBegin(GL_LINES);
    qgl::glColor3f(1.f, 0.f, 0.f);
    qgl::glVertex3f(0.f, 0.f, 0.f);
    qgl::glVertex3f(size, 0.f, 0.f);
    qgl::glColor3f(0.f, 1.f, 0.f);
    qgl::glVertex3f(0.f, 0.f, 0.f);
    qgl::glVertex3f(0.f, size, 0.f);
    qgl::glColor3f(0.f, 0.f, 1.f);
    qgl::glVertex3f(0.f, 0.f, 0.f);
    qgl::glVertex3f(0.f, 0.f, size);
    qgl::glEnd();
}

// One plane spanned by the axes a and b (0 x, 1 y, 2 z).
void plane(INT32 a, INT32 b)
{
    const FLOAT32 n = static_cast<FLOAT32>(GRID_HALF_LINES);
    qgl::glBegin(GL_LINES);
    for (INT32 i = -GRID_HALF_LINES; i <= GRID_HALF_LINES; i++) {
        const FLOAT32 t = static_cast<FLOAT32>(i);
        FLOAT32 p[4][3] = {};
        p[0][a] = t;
        p[0][b] = -n;
        p[1][a] = t;
        p[1][b] = n;
        p[2][a] = -n;
        p[2][b] = t;
        p[3][a] = n;
        p[3][b] = t;
        for (const FLOAT32* v : p)
            qgl::glVertex3fv(v);
    }
    qgl::glEnd();
}

}  // namespace

void draw_grid(UINT32 flags)
{
    if (flags == 0)
        flags = GRID_PLANE_XZ;
    qgl::glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    qgl::glDisable(GL_LIGHTING);
    qgl::glDisable(GL_TEXTURE_2D);
    qgl::glEnable(GL_DEPTH_TEST);
    qgl::glLineWidth(grid_settings.line_width_plane);
    qgl::glColor3f(0.35f, 0.35f, 0.35f);
    if (flags & GRID_PLANE_XY)
        plane(0, 1);
    if (flags & GRID_PLANE_XZ)
        plane(0, 2);
    if (flags & GRID_PLANE_YZ)
        plane(1, 2);
    qgl::glLineWidth(grid_settings.line_width);
    axes(static_cast<FLOAT32>(GRID_HALF_LINES));
    qgl::glPopAttrib();
}

void draw_origin_axes(FLOAT32 size)
{
    qgl::glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    if (grid_settings.line_smooth)
        qgl::glEnable(GL_LINE_SMOOTH);
    else
        qgl::glDisable(GL_LINE_SMOOTH);
    qgl::glLineWidth(grid_settings.line_width);
    qgl::glEnable(GL_DEPTH_TEST);
    qgl::glDepthMask(GL_TRUE);
    qgl::glDepthFunc(GL_LEQUAL);
    qgl::glDisable(GL_LIGHTING);
    qgl::glDisable(GL_BLEND);
    axes(size);
    qgl::glPopAttrib();
}
