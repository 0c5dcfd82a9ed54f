// The GL matrix operations mirrored into the shadow matrix
// (gol_matrix_ops.h). View thread only.
#include "gol/core/gol_matrix_ops.h"

#include <cmath>

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"

namespace GOL {

// Elements are column-major, so row and column c sit at c * 4 + row. The product goes to r first
// because each sum still reads the old values of a; writing in place would corrupt the later ones.
void matrix_mult_right(FLOAT32* a, const FLOAT32* m)
{
    FLOAT32 r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            FLOAT32 s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * m[c * 4 + k];
            r[c * 4 + row] = s;
        }
    for (int i = 0; i < 16; ++i)
        a[i] = r[i];
}

void rotatef(FLOAT32 degrees, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    // A turn of exactly 0 degrees changes nothing: no GL call at all.
    if (degrees == 0)
        return;
    qgl::glRotatef(degrees, x, y, z);
    const FLOAT32 len = std::sqrt(x * x + y * y + z * z);
    // A zero-length axis would divide by zero and fill the shadow with NaN, so the shadow stays as
    // it was. With no current shadow matrix there is nothing to mirror.
    if (len == 0 || matrix_cur == nullptr)
        return;
    x /= len;
    y /= len;
    z /= len;
    const FLOAT32 a = degrees * 3.14159265358979f / 180.f;
    const FLOAT32 c = std::cos(a), s = std::sin(a), t = 1 - c;
    // Each source line is one column, so the matrix reads transposed here. For 90 degrees about z,
    // c = 0, s = 1 and t = 1: the first column is about (0, 1, 0, 0), turning x into y.
    const FLOAT32 m[16] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
                           t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
                           t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
                           0,                 0,                 0,                 1};
    matrix_mult_right(matrix_cur, m);
}

void translatef(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    qgl::glTranslatef(x, y, z);
    if (matrix_cur == nullptr)
        return;
    // The offset fills the fourth column and is scaled by what the shadow already holds: after a
    // scale of 2, a translation of x = 3 gives a[12] = 2 * 3 = 6.
    const FLOAT32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    matrix_mult_right(matrix_cur, m);
}

void scalef(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    qgl::glScalef(x, y, z);
    if (matrix_cur == nullptr)
        return;
    const FLOAT32 m[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
    matrix_mult_right(matrix_cur, m);
}

}  // namespace GOL
