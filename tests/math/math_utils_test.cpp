// Maths utilities: Hilbert conversions, vector normals, the step integral,
// the floor and modulo helpers through the self-test's printed lines.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/print_probe.h"
#include "math/math_utils.h"

namespace {

TEST(Hilbert, XyToDInvertsDToXy)
{
    for (INT32 n : {2, 4, 8, 16, 64}) {
        std::set<std::pair<INT32, INT32>> cells;
        INT32 px = 0, py = 0;
        for (INT32 d = 0; d < n * n; d++) {
            INT32 x = -1, y = -1;
            hilbert_d_to_xy(n, d, &x, &y);
            ASSERT_GE(x, 0);
            ASSERT_LT(x, n);
            ASSERT_GE(y, 0);
            ASSERT_LT(y, n);
            EXPECT_EQ(hilbert_xy_to_d(n, x, y), d) << "n " << n << " d " << d;
            if (d > 0) {  // consecutive cells are neighbours
                EXPECT_EQ(std::abs(x - px) + std::abs(y - py), 1) << "n " << n << " d " << d;
            }
            cells.insert({x, y});
            px = x;
            py = y;
        }
        EXPECT_EQ(cells.size(), static_cast<size_t>(n * n));
    }
    const INT32 order[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (INT32 d = 0; d < 4; d++) {
        INT32 x, y;
        hilbert_d_to_xy(2, d, &x, &y);
        EXPECT_EQ(x, order[d][0]) << d;
        EXPECT_EQ(y, order[d][1]) << d;
    }
    INT32 x = 5, y = 5;
    hilbert_d_to_xy(1, 3, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(hilbert_xy_to_d(1, 0, 0), 0);
}

// A point outside the square has no distance (-1). Before, the
// rotations overflowed at -2^31 and the plain build answered with the
// distance of the cell of the point's low bits, a cell the script never
// named: each row gives that number.
TEST(Hilbert, PointsOutsideTheSquareHaveNoDistance)
{
    const struct {
        INT32 n, x, y;
        INT32 plain_build_gave;  // the distance of another cell
    } cases[] = {
        {256, INT32_MIN, INT32_MIN, 0},       // (0, 0)
        {256, INT32_MIN, 0, 0},               // (0, 0)
        {256, 0, INT32_MIN, 0},               // (0, 0)
        {256, INT32_MIN, 1, 3},               // (0, 1)
        {256, 1, INT32_MIN, 1},               // (1, 0)
        {2, 1, INT32_MIN, 3},                 // (1, 0)
        {32768, INT32_MIN, 1, 1},             // (0, 1)
        {256, -1, 0, 65535},                  // (255, 0)
        {256, 256, 0, 0},                     // (0, 0)
        {256, INT32_MAX, INT32_MAX, 43690},   // (255, 255)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hilbert_xy_to_d(c.n, c.x, c.y), -1) << c.n << " " << c.x << " " << c.y;
        // The cell whose distance it was is still answered.
        const INT32 low_x = static_cast<INT32>(static_cast<UINT32>(c.x) & static_cast<UINT32>(c.n - 1));
        const INT32 low_y = static_cast<INT32>(static_cast<UINT32>(c.y) & static_cast<UINT32>(c.n - 1));
        EXPECT_EQ(hilbert_xy_to_d(c.n, low_x, low_y), c.plain_build_gave) << c.n << " " << c.x << " " << c.y;
    }
    // The edges of the square have theirs.
    EXPECT_EQ(hilbert_xy_to_d(256, 255, 0), 65535);
    EXPECT_EQ(hilbert_xy_to_d(256, 0, 255), 21845);
}

// The quadrant rotation at any 32-bit point: modulo 2^32, no overflow.
TEST(Hilbert, RotationAtTheEndsOfTheRange)
{
    INT32 x = 0, y = INT32_MIN;
    hilbert_rotate(128, &x, &y, 1, 0);
    EXPECT_EQ(x, INT32_MIN + 127);
    EXPECT_EQ(y, 127);
    x = INT32_MAX;
    y = 0;
    hilbert_rotate(1, &x, &y, 1, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, INT32_MIN + 1);
}

TEST(Vectors, NormalsAndLengths)
{
    FLOAT32 out[3];
    vec3_normalize(3, 0, 4, 25, out);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    EXPECT_FLOAT_EQ(out[2], 0.8f);
    vec3_normalize(1, 2, 3, 0, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    vec3_set_length(3, 0, 4, 25, 10, out);
    EXPECT_FLOAT_EQ(out[0], 6.0f);
    EXPECT_FLOAT_EQ(out[2], 8.0f);
    const FLOAT32 a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 3, 0};
    triangle_normal(a, b, c, out);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    triangle_normal(a, b, b, out);
    EXPECT_EQ(out[0] * out[0] + out[1] * out[1] + out[2] * out[2], 0.0f);
    const FLOAT32 y[3] = {0, 1, 0}, z[3] = {0, 0, 5};
    cross_normal(y, z, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(StepIntegral, Rows)
{
    const FLOAT32 p[] = {1, 2, 3, 4};
    const struct {
        FLOAT32 a, b, want;
    } rows[] = {{0.5f, 2.25f, 3.25f}, {1.25f, 1.75f, 1.0f}, {0, 4, 10}, {2, 2, 0}, {0, 1, 1}, {0.5f, 1, 0.5f}};
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(step_integral(p, r.a, r.b), r.want) << r.a << " .. " << r.b;
}

TEST(MathSelfTest, PrintsConversions)
{
    print_probe probe;
    math_module_test();
    const char* lines[] = {
        "Test of Math module",
        "f is -2.500000, (INT32)f is -2",
        "f is -2.500000, F_FLOOR(f) is -3.000000",
        "f is -2.000000, F_FLOOR(f) is -2.000000",
        "f is -0.500000, I_FLOOR(f) is -1",
        "f is 1.500000, I_FLOOR(f) is 1",
        "f is -2.250000, FMOD(f,1) 0.750000",
        "f is 1.750000, FMOD(f,1) 0.750000",
        "i is -4, i is -1, IMOD(i,3) is 2",
        "i is 4, i is 1, IMOD(i,3) is 1",
        "nb\tc modulo %\tIMOD",
        " -8\t\t -2\t1",
        " 12\t\t  0\t0",
    };
    for (const char* l : lines)
        EXPECT_EQ(probe.count(l), 1) << l;
    EXPECT_EQ(probe.count("(INT32)f is"), 9);
    EXPECT_EQ(probe.count("FMOD(f,1)"), 18);
    EXPECT_EQ(probe.count("IMOD(i,3) is"), 9);
}

}  // namespace

// Sides past the largest one whose distances fit 32 bits give 0 at once
// (the doubling step would overflow and never end); the largest still
// converts both ways.
TEST(Hilbert, SidesPastTheLargestGiveZeroAndEnd)
{
    for (const INT32 n : {HILBERT_SIDE_MAX + 1, 1 << 30, (1 << 30) + 1, 2147483647}) {
        INT32 x = 7, y = 7;
        hilbert_d_to_xy(n, 5, &x, &y);
        EXPECT_EQ(x, 0) << n;
        EXPECT_EQ(y, 0) << n;
        EXPECT_EQ(hilbert_xy_to_d(n, 3, 4), 0) << n;
    }
    const INT32 n = HILBERT_SIDE_MAX;
    for (const INT32 d : {0, 1, 12345, n / 2 * n, n * n - 1}) {
        INT32 x = 0, y = 0;
        hilbert_d_to_xy(n, d, &x, &y);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, n);
        EXPECT_GE(y, 0);
        EXPECT_LT(y, n);
        EXPECT_EQ(hilbert_xy_to_d(n, x, y), d) << d;
    }
}
