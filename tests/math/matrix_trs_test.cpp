// Matrices from a translation, three rotation angles and a scale.
#include <gtest/gtest.h>

#include <cmath>

#include "math/matrix_trs.h"

namespace {

constexpr FLOAT32 PI_F = 3.14159265f;

void expect_column(const FLOAT32* m, int j, FLOAT32 a, FLOAT32 b, FLOAT32 c, FLOAT32 d)
{
    const FLOAT32 want[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(m[4 * j + i], want[i], 1e-6) << "column " << j << " row " << i;
}

}  // namespace

TEST(matrix_trs, TranslationAloneFillsTheLastColumnOfTheIdentity)
{
    const FLOAT32 t[3] = {1, 2, 3}, r[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    FLOAT32 m[16];
    matrix_from_trs(m, t, r, s);
    for (int k = 0; k < 16; ++k) {
        const FLOAT32 want = k == 12 ? 1.f : k == 13 ? 2.f : k == 14 ? 3.f : (k % 5 == 0 ? 1.f : 0.f);
        EXPECT_EQ(m[k], want) << k;
    }
}

TEST(matrix_trs, RotationsTurnTheAxesRightHandedAndScaleComesFirst)
{
    const FLOAT32 zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    FLOAT32 m[16];
    const FLOAT32 ry[3] = {0, PI_F / 2, 0};
    matrix_from_trs(m, zero, ry, one);
    expect_column(m, 0, 0, 0, -1, 0);  // x goes to -z about y
    const FLOAT32 rx[3] = {PI_F / 2, 0, 0};
    matrix_from_trs(m, zero, rx, one);
    expect_column(m, 1, 0, 0, 1, 0);  // y goes to z about x
    const FLOAT32 rz[3] = {0, 0, PI_F / 2};
    const FLOAT32 s[3] = {2, 1, 1};
    matrix_from_trs(m, zero, rz, s);
    expect_column(m, 0, 0, 2, 0, 0);
    expect_column(m, 1, -1, 0, 0, 0);
    expect_column(m, 3, 0, 0, 0, 1);
}

TEST(matrix_trs, DegreesGiveTheRadianMatrix)
{
    const FLOAT32 t[3] = {4, -5, 6}, s[3] = {1, 2, 3};
    const FLOAT32 rad[3] = {PI_F / 2, PI_F / 2, 0}, deg[3] = {90, 90, 0};
    FLOAT32 a[16], b[16];
    matrix_from_trs(a, t, rad, s);
    matrix_from_trs_deg(b, t, deg, s);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-5) << k;
    // Order T Ry Rx Rz S: the point (1, 0, 0) turned about x does not move,
    // then about y lands on -z, scaled by 1 and moved by t.
    EXPECT_NEAR(a[0] * 1 + a[12], 4, 1e-5);
    EXPECT_NEAR(a[2] * 1 + a[14], 5, 1e-5);
}
