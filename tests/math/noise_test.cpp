// Noise sums: octave factors, the transfer curve's fixed rows, classic noise
// at lattice points and the ranges of turbulence and fractal sums.
#include <gtest/gtest.h>

#include <cmath>

#include "math/noise.h"

namespace {

TEST(Noise, OctaveFactors)
{
    noise_init();
    const struct {
        INT32 octaves;
        FLOAT32 want;
    } rows[] = {{1, 1}, {2, 0.6666667f}, {3, 0.5714286f}, {4, 0.5333334f}, {25, 0.5f}, {64, 0.5f}, {65, 0.5f}};
    for (const auto& r : rows)
        EXPECT_NEAR(get_turb_factor(r.octaves), r.want, 1e-7) << r.octaves;
}

TEST(Noise, TransferCurveFixedRows)
{
    EXPECT_NEAR(noise_curve_sample(1), 0.000244f, 1e-7);
    EXPECT_NEAR(noise_curve_sample(800), 0.195313f, 1e-7);
    EXPECT_EQ(noise_curve_sample(3125), 1.0f);
    EXPECT_EQ(noise_curve_sample(4095), 1.0f);
    for (INT32 i = 801; i < 3125; i++) {
        EXPECT_GE(noise_curve_sample(i), 0.0f);
        EXPECT_LE(noise_curve_sample(i), 1.0f);
    }
}

TEST(Noise, LatticePointsAndRanges)
{
    const FLOAT32 lattice[][3] = {{0, 0, 0}, {1, 2, 3}, {-4, 7, 100}};
    const FLOAT32 at_zero = 2 * noise_curve_sample(2048) - 1;
    for (const auto& p : lattice) {
        EXPECT_EQ(noise_classic(p[0], p[1], p[2]), 0.0f);
        EXPECT_NEAR(get_turbulence(p, 1), at_zero, 1e-6);
        EXPECT_NEAR(get_fractalsum(p, 1), 0.5f + 0.5f * std::fabs(at_zero), 1e-6);
    }
    FLOAT32 lo = 1, hi = -1;
    for (INT32 i = 0; i < 500; i++) {
        const FLOAT32 p[3] = {i * 0.173f, i * 0.071f - 3, i * 0.029f + 0.5f};
        const FLOAT32 t = get_turbulence(p, 4);
        const FLOAT32 f = get_fractalsum(p, 4);
        EXPECT_GE(t, -1.0001f);
        EXPECT_LE(t, 1.0001f);
        EXPECT_GE(f, 0.5f);
        EXPECT_LE(f, 1.0001f);
        lo = std::fmin(lo, t);
        hi = std::fmax(hi, t);
    }
    EXPECT_LT(lo, hi);  // the noise varies
}

}  // namespace
