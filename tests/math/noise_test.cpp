// Noise: the built tables (octave factors, permutations, gradients, the
// wavelet tile), the shipped transfer curve's listed rows, the values of the
// three kinds at lattice points and known points, and the octave sums'
// factors, limits and periods.
#include <gtest/gtest.h>

#include <cmath>

#include "base/print_probe.h"
#include "math/noise.h"

namespace {

class Noise : public ::testing::Test {
protected:
    void SetUp() override { noise_env_init(); }
};

TEST_F(Noise, OctaveFactors)
{
    const noise_tables_view t = noise_tables();
    const struct {
        INT32 k;
        FLOAT32 want;
    } rows[] = {{0, 1}, {1, 0.6666667f}, {2, 0.5714286f}, {3, 0.5333334f}, {24, 0.5f}, {63, 0.5f}};
    for (const auto& r : rows) {
        EXPECT_FLOAT_EQ(t.octave_factor[r.k], r.want) << r.k;
        EXPECT_EQ(get_turb_factor(r.k + 1), t.octave_factor[r.k]) << r.k;
    }
    for (INT32 k = 24; k < 64; k++)
        EXPECT_EQ(t.octave_factor[k], 0.5f) << k;
    EXPECT_EQ(get_turb_factor(0), 0.0f);
    EXPECT_EQ(get_turb_factor(-3), 0.0f);
}

TEST_F(Noise, ClassicTablesFromTheRuntimeGenerator)
{
    const noise_tables_view t = noise_tables();
    EXPECT_EQ(t.classic_perm[1], 228);
    EXPECT_EQ(t.classic_perm[2], 551);
    EXPECT_EQ(t.classic_perm[3], 619);
    std::vector<int> seen(768, 0);
    for (INT32 i = 0; i < 768; i++) {
        ASSERT_GE(t.classic_perm[i], 0);
        ASSERT_LT(t.classic_perm[i], 768);
        seen[static_cast<size_t>(t.classic_perm[i])]++;
        const FLOAT32* g = t.classic_grad[i];
        EXPECT_GE(g[0], 0.0f);
        EXPECT_GE(g[1], 0.0f);
        EXPECT_GE(g[2], 0.0f);
        EXPECT_NEAR(g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 1.0f, 1e-5f) << i;
    }
    for (INT32 i = 0; i < 768; i++)
        EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << i;
    for (INT32 i = 0; i < 770; i++) {
        EXPECT_EQ(t.classic_perm[768 + i], t.classic_perm[i]);
        EXPECT_EQ(t.classic_grad[768 + i][2], t.classic_grad[i][2]);
    }
    EXPECT_EQ(t.improved_perm[0], 151);
    EXPECT_EQ(t.improved_perm[5], 15);
    for (INT32 i = 0; i < 256; i++)
        EXPECT_EQ(t.improved_perm[256 + i], t.improved_perm[i]);
}

TEST_F(Noise, ShippedTransferCurveRows)
{
    const struct {
        INT32 i;
        FLOAT32 want;
    } rows[] = {{0, 0.0f},         {1, 0.000244f},     {800, 0.195313f},  {801, 0.000089f},
                {1024, 0.001011f}, {1200, 0.008329f},  {1500, 0.07581f},  {1800, 0.262971f},
                {2000, 0.450641f}, {2048, 0.498659f},  {2100, 0.550754f}, {2500, 0.880449f},
                {3000, 0.997743f}, {3072, 0.999106f}};
    for (const auto& r : rows)
        EXPECT_EQ(noise_curve_sample(r.i), r.want) << r.i;
    for (INT32 i = 0; i <= 800; i++)
        EXPECT_NEAR(noise_curve_sample(i), i / 4096.0, 6e-7) << i;  // six decimals, halves up
    for (INT32 i = 3125; i < 4096; i++)
        EXPECT_EQ(noise_curve_sample(i), 1.0f) << i;
}

TEST_F(Noise, LatticePointsAndKnownValues)
{
    const FLOAT32 lattice[][3] = {{0, 0, 0}, {1, 2, 3}, {-4, 7, 100}, {255, -256, 511}};
    for (const auto& p : lattice) {
        EXPECT_EQ(noise_classic(p[0], p[1], p[2]), 0.0f);
        EXPECT_FLOAT_EQ(get_turbulence(p, 1), -0.0026819706f);
        EXPECT_FLOAT_EQ(get_fractalsum(p, 1), 0.50134099f);
        EXPECT_EQ(improved_noise(p[0], p[1], p[2]), 0.0f);
        EXPECT_EQ(get_turbulence_improved(p, 1), 0.0f);
        EXPECT_EQ(get_fractalsum_improved(p, 1), 0.5f);
    }
    EXPECT_NEAR(improved_noise(3.14f, 42, 7), 0.13692f, 1e-5f);
}

// N octaves weigh octave k at 2^k p by F[N - 1] x 0.5^k.
TEST_F(Noise, OctaveSumsWeighDoubledPoints)
{
    const FLOAT32 p[3] = {0.3f, 1.7f, -2.2f};
    const FLOAT32 q[3] = {0.6f, 3.4f, -4.4f};
    const FLOAT32 o1 = get_turbulence(p, 1), o2 = get_turbulence(q, 1);
    EXPECT_NEAR(get_turbulence(p, 2), 0.6666667f * o1 + 0.3333333f * o2, 1e-6);
    EXPECT_NEAR(get_fractalsum(p, 2), 0.5f + 0.5f * (0.6666667f * std::fabs(o1) + 0.3333333f * std::fabs(o2)), 1e-6);
    const FLOAT32 w1 = wavelet_noise(p), w2 = wavelet_noise(q);
    EXPECT_NEAR(get_turbulence_wavelet(p, 2), 0.6666667f * w1 + 0.3333333f * w2, 1e-6);
    EXPECT_NEAR(get_fractalsum_wavelet(p, 1), 0.5f + 0.5f * std::fabs(w1), 1e-6);
    const FLOAT32 i1 = improved_noise(p[0], p[1], p[2]), i2 = improved_noise(q[0], q[1], q[2]);
    EXPECT_NEAR(get_turbulence_improved(p, 2), 0.6666667f * i1 + 0.3333333f * i2, 1e-6);
    for (INT32 n : {0, -1}) {
        EXPECT_EQ(get_turbulence(p, n), 0.0f);
        EXPECT_EQ(get_fractalsum(p, n), 0.0f);
        EXPECT_EQ(get_turbulence_improved(p, n), 0.0f);
        EXPECT_EQ(get_fractalsum_wavelet(p, n), 0.0f);
    }
}

TEST_F(Noise, SixtyFiveOctavesPrintOnceAndSumAll)
{
    const FLOAT32 p[3] = {0.41f, 0.17f, 0.93f};
    print_probe probe;
    const FLOAT32 t65 = get_turbulence_improved(p, 65);
    EXPECT_EQ(probe.count("scaling factor handle only up to 64, asking 65 here "), 1);
    // Octave 64 is weighed by 0.5 x 0.5^64: far below float resolution of
    // the sum, so the 65-octave sum equals the 64-octave one with factor 0.5.
    EXPECT_NEAR(t65, get_turbulence_improved(p, 64), 1e-6);
    EXPECT_EQ(get_turb_factor(65), 0.5f);
}

// The six sums, each with its octave value, for the plain N-octave scheme.
struct sum_kind {
    const char* name;
    FLOAT32 (*sum)(const FLOAT32*, INT32);
    FLOAT32 (*octave)(const FLOAT32*);
    bool absolute;
};

FLOAT32 classic_value(const FLOAT32* p)
{
    return 2 * noise_transfer(noise_classic(p[0], p[1], p[2])) - 1;
}

FLOAT32 improved_value(const FLOAT32* p)
{
    return improved_noise(p[0], p[1], p[2]);
}

const sum_kind sum_kinds[] = {
    {"turbulence", get_turbulence, classic_value, false},
    {"fractalsum", get_fractalsum, classic_value, true},
    {"turbulence_improved", get_turbulence_improved, improved_value, false},
    {"fractalsum_improved", get_fractalsum_improved, improved_value, true},
    {"turbulence_wavelet", get_turbulence_wavelet, wavelet_noise, false},
    {"fractalsum_wavelet", get_fractalsum_wavelet, wavelet_noise, true},
};

// Every one of the N octaves, as the scheme says: octave k at 2^k p weighs
// F[N - 1] x 0.5^k.
FLOAT32 every_octave(const sum_kind& kind, const FLOAT32* point, INT32 octaves)
{
    FLOAT32 amplitude = get_turb_factor(octaves);
    FLOAT32 p[3] = {point[0], point[1], point[2]};
    FLOAT32 sum = 0;
    for (INT32 k = 0; k < octaves; k++) {
        const FLOAT32 o = kind.octave(p);
        sum += amplitude * (kind.absolute ? std::fabs(o) : o);
        amplitude *= 0.5f;
        for (FLOAT32& c : p)
            c *= 2;
    }
    return kind.absolute ? 0.5f + 0.5f * sum : sum;
}

// The sums end once no octave left can change them: bit for bit the sum of
// every octave for the counts a show uses and beyond, and a number (the same
// one) for any count, where every octave would double the point to infinity
// and make the sum NaN after a 2^31-turn loop.
TEST_F(Noise, OctaveSumsEndWhereNoOctaveChangesThem)
{
    print_probe probe;
    const FLOAT32 points[][3] = {{0.3f, 0.2f, 0.1f}, {0.41f, 0.17f, 0.93f}, {-3.7f, 12.25f, 0.001f},
                                 {1, 2, 3},           {1e-6f, -2e-6f, 5e-7f}, {250.5f, -77.1f, 3.3f}};
    for (const sum_kind& kind : sum_kinds)
        for (const auto& p : points) {
            for (INT32 n = 1; n <= 100; n++)
                EXPECT_EQ(kind.sum(p, n), every_octave(kind, p, n)) << kind.name << " " << n << " octaves at "
                                                                    << p[0] << " " << p[1] << " " << p[2];
            const FLOAT32 all = kind.sum(p, 2147483647);
            EXPECT_FALSE(std::isnan(all)) << kind.name;
            EXPECT_EQ(all, every_octave(kind, p, 100)) << kind.name << " at " << p[0] << " " << p[1] << " " << p[2];
        }
}

TEST_F(Noise, RangesOfClassicSums)
{
    for (INT32 i = 0; i < 400; i++) {
        const FLOAT32 p[3] = {i * 0.173f, i * 0.071f - 3, i * 0.029f + 0.5f};
        EXPECT_GE(get_turbulence(p, 4), -1.0001f);
        EXPECT_LE(get_turbulence(p, 4), 1.06f);  // the curve's top rows pass 1 a little
        EXPECT_GE(get_fractalsum(p, 4), 0.5f);
    }
}

TEST_F(Noise, WaveletTilePeriodAndLifetime)
{
    const noise_tables_view t = noise_tables();
    ASSERT_NE(t.wavelet_tile, nullptr);
    const FLOAT32 points[][3] = {{0.25f, 3.5f, -7.75f}, {11.1f, -0.4f, 5.0f}, {-31.3f, 2.2f, 17.9f}};
    for (const auto& p : points) {
        const FLOAT32 v = wavelet_noise(p);
        for (INT32 axis = 0; axis < 3; axis++) {
            FLOAT32 q[3] = {p[0], p[1], p[2]};
            q[axis] += 32;
            EXPECT_NEAR(wavelet_noise(q), v, 1e-5f) << axis;
        }
    }
    wavelet_noise_deinit();
    EXPECT_EQ(noise_tables().wavelet_tile, nullptr);
    EXPECT_EQ(wavelet_noise(points[0]), 0.0f);
    EXPECT_EQ(get_turbulence_wavelet(points[0], 3), 0.0f);
    noise_env_init();  // a new environment start builds it again
    ASSERT_NE(noise_tables().wavelet_tile, nullptr);
    EXPECT_NE(wavelet_noise(points[0]), 0.0f);
}

}  // namespace
