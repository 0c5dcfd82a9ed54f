// The direction frames: the two kernels' pairs, the scalar and SSE paths
// agreeing bit for bit, aligned and unaligned, and the bases' special axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/vec.h"
#include "math/perpendicular.h"

namespace {

// For a nonzero v, the rows expect a to be the axis picked by z_axis (Z when true, Y when false)
// and b to be v x a at unit length, so the operand order fixes b's sign.
struct pair_case {
    const char* name;
    FLOAT32 v[3];
    bool z_axis;
    FLOAT32 a[3], b[3];
};

// A zero v gives two zero vectors, not NaNs. The last row shows that v's length drops out: (0, 0,
// 2) x (0, 1, 0) = (-2, 0, 0), expected as (-1, 0, 0).
const pair_case pair_cases[] = {
    {"x with Y", {1, 0, 0}, false, {0, 1, 0}, {0, 0, 1}},
    {"x with Z", {1, 0, 0}, true, {0, 0, 1}, {0, -1, 0}},
    {"zero with Y", {0, 0, 0}, false, {0, 0, 0}, {0, 0, 0}},
    {"zero with Z", {0, 0, 0}, true, {0, 0, 0}, {0, 0, 0}},
    {"z with Y", {0, 0, 2}, false, {0, 1, 0}, {-1, 0, 0}},
};

TEST(Perpendicular, PairsOfTheTwoKernels)
{
    for (const pair_case& c : pair_cases) {
        alignas(16) FLOAT32 v[4] = {c.v[0], c.v[1], c.v[2], 0};
        alignas(16) FLOAT32 a[4], b[4];
        const __m128 lanes = c.z_axis ? perpendicular_pair_z_sse(v, a, b) : perpendicular_pair_y_sse(v, a, b);
        alignas(16) FLOAT32 back[4];
        _mm_store_ps(back, lanes);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(a[k], c.a[k]) << c.name << " a" << k;
            EXPECT_EQ(b[k], c.b[k]) << c.name << " b" << k;
            EXPECT_EQ(back[k], a[k]) << c.name << " returned lanes";
        }
        FLOAT32 sa[3], sb[3];
        if (c.z_axis)
            perpendicular_pair_z(v, sa, sb);
        else
            perpendicular_pair_y(v, sa, sb);
        // Comparing 12 bytes is stricter than the EXPECT_EQ above: it tells 0 from -0, so the
        // scalar and SSE kernels must agree even in the sign of a zero.
        EXPECT_EQ(std::memcmp(sa, a, 12), 0) << c.name << " scalar a";
        EXPECT_EQ(std::memcmp(sb, b, 12), 0) << c.name << " scalar b";
    }
}

TEST(Perpendicular, ScalarSseAlignedAndUnalignedAgreeAndAreOrthonormal)
{
    const FLOAT32 dirs[][3] = {{0.3f, -1.7f, 2.2f}, {-5, 0.01f, 3}, {1e-3f, 7, -2e-3f}, {12, 13, 14}};
    for (const auto& d : dirs)
        for (int axis = 0; axis < 2; axis++) {
            alignas(16) FLOAT32 buf[16];
            // The offset of one float puts v 4 bytes past the boundary, and buf still has room
            // behind it for a four-lane load.
            FLOAT32* v = buf + 1;  // not 16-byte aligned
            std::memcpy(v, d, 12);
            FLOAT32 a1[3], b1[3], a2[3], b2[3], a3[3], b3[3];
            alignas(16) FLOAT32 va[4] = {d[0], d[1], d[2], 0}, aa[4], ba[4];
            if (axis == 0) {
                perpendicular_pair_y(d, a1, b1);
                perpendicular_pair_y_sse(v, a2, b2);
                perpendicular_pair_y_sse(va, aa, ba);
            } else {
                perpendicular_pair_z(d, a1, b1);
                perpendicular_pair_z_sse(v, a2, b2);
                perpendicular_pair_z_sse(va, aa, ba);
            }
            std::memcpy(a3, aa, 12);
            std::memcpy(b3, ba, 12);
            EXPECT_EQ(std::memcmp(a1, a2, 12), 0) << d[0] << " axis " << axis;
            EXPECT_EQ(std::memcmp(b1, b2, 12), 0) << d[0] << " axis " << axis;
            EXPECT_EQ(std::memcmp(a1, a3, 12), 0) << d[0] << " axis " << axis;
            EXPECT_EQ(std::memcmp(b1, b3, 12), 0) << d[0] << " axis " << axis;
            auto dot = [](const FLOAT32* p, const FLOAT32* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
            EXPECT_NEAR(dot(a1, a1), 1, 1e-5);
            EXPECT_NEAR(dot(b1, b1), 1, 1e-5);
            EXPECT_NEAR(dot(a1, b1), 0, 1e-5);
            // d is not unit length, so the rounding error of the dot product grows with |d| and
            // the limit is scaled to match: for (12, 13, 14), |d| is about 22.6 and the limit
            // about 0.0023.
            EXPECT_NEAR(dot(a1, d), 0, 1e-4 * std::sqrt(dot(d, d)));
            EXPECT_NEAR(dot(b1, d), 0, 1e-4 * std::sqrt(dot(d, d)));
        }
}

TEST(Perpendicular, InfiniteLengthGivesNans)
{
    // 3e38 fits a float (the largest is about 3.4e38) but its square does not, so the squared
    // length overflows to infinity. All of b must then be NaN, unlike the zeros of a zero vector.
    alignas(16) FLOAT32 v[4] = {3e38f, 0, 3e38f, 0};
    alignas(16) FLOAT32 a[4], b[4];
    perpendicular_pair_y_sse(v, a, b);
    EXPECT_TRUE(std::isnan(b[0]) && std::isnan(b[1]) && std::isnan(b[2]));
}

struct basis_case {
    FLOAT32 d[3];
    bool z_axis;
    FLOAT32 u[3], v[3];
};

// When d is zero or parallel to the chosen axis, the cross product vanishes and a fixed pair is
// expected instead: Z and X for the Y axis. (0, -1, 0) gets the same pair as (0, 1, 0), so there u
// x v is -d.
const basis_case basis_cases[] = {
    {{0, 1, 0}, false, {0, 0, 1}, {1, 0, 0}},
    {{0, -1, 0}, false, {0, 0, 1}, {1, 0, 0}},
    {{0, 0, 0}, false, {0, 0, 1}, {1, 0, 0}},
    {{1, 0, 0}, false, {0, 1, 0}, {0, 0, 1}},
    {{0, 0, 3}, true, {1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, true, {0, 0, 1}, {0, -1, 0}},
};

TEST(Perpendicular, BasesOnBothPathsAndTheirAxisCase)
{
    // This global outlives the test, so it is put back at the end. A failing EXPECT carries on to
    // that line; an ASSERT in the loops would return before it.
    const INT32 saved = vector_lib;
    for (INT32 path : {VECTOR_LIB_NONE, VECTOR_LIB_SIMD}) {
        vector_lib = path;
        for (const basis_case& c : basis_cases) {
            FLOAT32 u[3], v[3];
            if (c.z_axis)
                perpendicular_basis_z(c.d, u, v);
            else
                perpendicular_basis(c.d, u, v);
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(u[k], c.u[k]) << "path " << path << " d " << c.d[0] << c.d[1] << c.d[2];
                EXPECT_EQ(v[k], c.v[k]) << "path " << path << " d " << c.d[0] << c.d[1] << c.d[2];
            }
        }
    }
    vector_lib = saved;
}

}  // namespace
