// Matrices from a translation, a rotation and a scale (matrix_trs.h). Each
// step is skipped when it changes nothing, so a zero angle costs no sine or
// cosine. Pure functions, any thread.
#include "math/matrix_trs.h"

#include <cmath>

namespace {

// Columns a and b become c a - s b and s a + c b (all four rows, from the
// values before the step).
void turn_columns(FLOAT32 m[16], int a, int b, FLOAT32 c, FLOAT32 s)
{
    for (int i = 0; i < 4; ++i) {
        const FLOAT32 va = m[4 * a + i];
        const FLOAT32 vb = m[4 * b + i];
        m[4 * a + i] = c * va - s * vb;
        m[4 * b + i] = s * va + c * vb;
    }
}

void build(FLOAT32 m[16], const FLOAT32 t[3], const FLOAT32 r[3], const FLOAT32 sc[3], FLOAT32 angle_factor)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.f : 0.f;
    if (t[0] != 0 || t[1] != 0 || t[2] != 0) {
        m[12] = t[0];
        m[13] = t[1];
        m[14] = t[2];
    }
    if (r[1] != 0) {  // about y: column 0 = c col0 - s col2, column 2 = s col0 + c col2
        const FLOAT32 a = r[1] * angle_factor;
        turn_columns(m, 0, 2, std::cos(a), std::sin(a));
    }
    if (r[0] != 0) {  // about x: column 1 = c col1 + s col2, column 2 = -s col1 + c col2
        const FLOAT32 a = r[0] * angle_factor;
        turn_columns(m, 1, 2, std::cos(a), -std::sin(a));
    }
    if (r[2] != 0) {  // about z: column 0 = c col0 + s col1, column 1 = -s col0 + c col1
        const FLOAT32 a = r[2] * angle_factor;
        turn_columns(m, 0, 1, std::cos(a), -std::sin(a));
    }
    if (sc[0] != 1 || sc[1] != 1 || sc[2] != 1)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                m[4 * j + i] *= sc[j];
}

}  // namespace

void matrix_from_trs(FLOAT32 out[16], const FLOAT32 translation[3], const FLOAT32 rotation[3],
                     const FLOAT32 scale[3])
{
    build(out, translation, rotation, scale, 1.f);
}

void matrix_from_trs_deg(FLOAT32 out[16], const FLOAT32 translation[3], const FLOAT32 rotation_deg[3],
                         const FLOAT32 scale[3])
{
    build(out, translation, rotation_deg, scale, 0.017453292f);
}
