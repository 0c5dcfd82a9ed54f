// The teapot (teapot.h): the patch table mirrored into its four quarters and
// evaluated through GL's 2D evaluators. View thread, GL context current.
#include "draw/teapot.h"

#include "draw/teapot_data.h"
#include "gol/core/gl_dispatch.h"

namespace {

// Draws the teapot by placing each table patch's control points, loading them as a GL 2D map and
// evaluating a filled mesh. The table holds only part of the surface, and draw_teapot reflects it
// to get the rest. eval relies on the grid and enables that draw_teapot sets first.
void eval(const FLOAT32 grid[4][4][3], INT32 g)
{
    qgl::glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 4, 0, 1, 12, 4, &grid[0][0][0]);
    qgl::glEvalMesh2(GL_FILL, 0, g, 0, g);
}

}  // namespace

void draw_teapot(const FLOAT32* position, const FLOAT32* size, INT32 grid)
{
    if (position == nullptr || size == nullptr)
        return;
    static const FLOAT32 tex[2][2][2] = {{{1, 1}, {0, 1}}, {{1, 0}, {0, 0}}};
    qgl::glEnable(GL_AUTO_NORMAL);
    qgl::glEnable(GL_MAP2_VERTEX_3);
    qgl::glEnable(GL_MAP2_TEXTURE_COORD_2);
    qgl::glMap2f(GL_MAP2_TEXTURE_COORD_2, 0, 1, 2, 2, 0, 1, 4, 2, &tex[0][0][0]);
    // v runs from 1 down to 0, which reverses the winding of the mesh. grid must be at least 1.
    qgl::glMapGrid2f(grid, 0, 1, grid, 1, 0);
    const FLOAT32 s[3] = {size[0] / 4, size[1] / 4, size[2] / 4};
    // A data point with the given signs, placed: P + (S / 4) (x, z - 1.5, -y).
    auto place = [&](FLOAT32* out, const FLOAT32* c, FLOAT32 sx, FLOAT32 sy) {
        const FLOAT32 x = c[0] * sx, y = c[1] * sy, z = c[2];
        out[0] = position[0] + s[0] * x;
        out[1] = position[1] + s[1] * (z - 1.5f);
        out[2] = position[2] + s[2] * -y;
    };
    for (INT32 i = 0; i < TEAPOT_PATCH_NB; i++) {
        FLOAT32 a[4][4][3], b[4][4][3], c[4][4][3], d[4][4][3];
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++) {
                // One reflection turns a patch inside out, so b and c read each row backwards to
                // restore the winding; d has two, which cancel.
                const FLOAT32* straight = teapot_points[teapot_patches[i][4 * j + k]];
                const FLOAT32* mirrored = teapot_points[teapot_patches[i][4 * j + 3 - k]];
                place(a[j][k], straight, 1, 1);
                place(b[j][k], mirrored, 1, -1);
                place(c[j][k], mirrored, -1, 1);
                place(d[j][k], straight, -1, -1);
            }
        // The first six patches cover a quarter turn and need all four copies; handle and spout
        // are halves.
        if (i < 6) {
            eval(c, grid);
            eval(d, grid);
        }
        eval(a, grid);
        eval(b, grid);
    }
    qgl::glDisable(GL_AUTO_NORMAL);
    qgl::glDisable(GL_MAP2_VERTEX_3);
    qgl::glDisable(GL_MAP2_TEXTURE_COORD_2);
}
