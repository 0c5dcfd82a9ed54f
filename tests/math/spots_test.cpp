// The spot pattern simulation: start values, the equilibria of both
// models, the torus neighbours, the grey display, the brightness load and
// the iteration count.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/print_probe.h"
#include "math/spots.h"

namespace {

class Spots : public ::testing::Test {
protected:
    void TearDown() override
    {
        spot_deinit();
        g_spots = spot_state();
    }
    // Every increment of the last step within eps of 0.
    static FLOAT32 largest_increment(INT32 first, INT32 last)
    {
        FLOAT32 m = 0;
        for (INT32 f = first; f <= last; ++f)
            for (INT32 x = 0; x < g_spots.width; ++x)
                for (INT32 y = 0; y < g_spots.height; ++y) {
                    const FLOAT32 v = std::fabs(spot_at(f, x, y));
                    m = v > m ? v : m;
                }
        return m;
    }
};

}  // namespace

TEST_F(Spots, ModelOneStartsAtItsEquilibrium)
{
    ASSERT_TRUE(spot_start(8, 6, true));
    EXPECT_EQ(g_spots.model, 1);
    EXPECT_EQ(g_spots.display, 1);
    EXPECT_FLOAT_EQ(spot_at(SPOT_A, 3, 2), 0.75f);
    EXPECT_FLOAT_EQ(spot_at(SPOT_E, 7, 5), 0.75f);
    EXPECT_FLOAT_EQ(spot_at(SPOT_C, 0, 0), 0.140625f);
    // R spreads by 1 % around 1.
    for (INT32 x = 0; x < 8; ++x)
        for (INT32 y = 0; y < 6; ++y) {
            EXPECT_GE(spot_at(SPOT_R, x, y), 0.99f);
            EXPECT_LE(spot_at(SPOT_R, x, y), 1.01f);
        }
    // Where R = 1 nothing moves.
    for (INT32 x = 0; x < 8; ++x)
        for (INT32 y = 0; y < 6; ++y)
            spot_at(SPOT_R, x, y) = 1;
    semi_equilibria_step_fields();
    EXPECT_LT(largest_increment(SPOT_DA, SPOT_DE), 1e-7f);
    EXPECT_FLOAT_EQ(spot_at(SPOT_A, 4, 4), 0.75f);
}

TEST_F(Spots, ModelTwoWithAFlatBetaStaysAtFour)
{
    ASSERT_TRUE(spot_start(5, 5, false));
    EXPECT_EQ(g_spots.model, 2);
    EXPECT_EQ(g_spots.display, 2);
    EXPECT_EQ(spot_at(SPOT_A, 1, 1), 4.f);
    // beta spreads over 12 +- 0.1.
    EXPECT_GE(spot_at(SPOT_C, 2, 3), 11.9f);
    EXPECT_LE(spot_at(SPOT_C, 2, 3), 12.1f);
    for (INT32 x = 0; x < 5; ++x)
        for (INT32 y = 0; y < 5; ++y)
            spot_at(SPOT_C, x, y) = 12;
    for (int i = 0; i < 3; ++i)
        semi_equilibria_step_spots();
    for (INT32 x = 0; x < 5; ++x)
        for (INT32 y = 0; y < 5; ++y) {
            EXPECT_EQ(spot_at(SPOT_A, x, y), 4.f);
            EXPECT_EQ(spot_at(SPOT_B, x, y), 4.f);
        }
    // A large beta drives B below 0, where it is held at 0.
    spot_at(SPOT_C, 2, 2) = 1000;
    semi_equilibria_step_spots();
    EXPECT_EQ(spot_at(SPOT_B, 2, 2), 0.f);
}

TEST_F(Spots, TheGridIsATorus)
{
    // One cell wide: its own left and right neighbour.
    ASSERT_TRUE(spot_start(1, 4, false));
    for (INT32 y = 0; y < 4; ++y)
        spot_at(SPOT_C, 0, y) = 12;
    spot_at(SPOT_A, 0, 0) = 5;
    semi_equilibria_step_spots();
    // dA = d/2 (N(A) - 4A) + s (16 - A B) with N = 5 + 5 + 4 + 4.
    const FLOAT32 d = 0.25f / 2, s = 0.2f / 16;
    EXPECT_NEAR(spot_at(SPOT_A, 0, 0), 5 + d * (18 - 20) + s * (16 - 20), 1e-5);
    // Its neighbours above and below (rows 1 and 3) took its excess.
    EXPECT_NEAR(spot_at(SPOT_A, 0, 1), 4 + d * (5 + 4 + 4 + 4 - 16), 1e-5);
    EXPECT_NEAR(spot_at(SPOT_A, 0, 3), spot_at(SPOT_A, 0, 1), 1e-6);
    EXPECT_NEAR(spot_at(SPOT_A, 0, 2), 4.f, 1e-6);
}

TEST_F(Spots, ShowWritesGreyStretchedBetweenMinimumAndMaximum)
{
    ASSERT_TRUE(spot_start(4, 3, false));
    const INT32 stride = 4 * 4 + 8;  // rows padded
    std::vector<UINT8> pixels(static_cast<size_t>(stride) * 3, 9);
    // Field B (display 2) is 4 everywhere: the grey 127.
    print_probe probe;
    ASSERT_TRUE(semi_equilibria_show_rgba(pixels.data(), stride));
    EXPECT_TRUE(probe.has("min max diff: 3.000000 5.000000 2.000000"));
    for (INT32 y = 0; y < 3; ++y)
        for (INT32 x = 0; x < 4; ++x) {
            const UINT8* p = pixels.data() + y * stride + 4 * x;
            EXPECT_EQ(p[0], 127);
            EXPECT_EQ(p[2], 127);
            EXPECT_EQ(p[3], 255);
        }
    EXPECT_EQ(pixels[16], 9);  // the padding stays
    // A ramp goes from 0 to 255.
    spot_at(SPOT_B, 0, 0) = 0;
    spot_at(SPOT_B, 3, 2) = 8;
    ASSERT_TRUE(semi_equilibria_show_rgba(pixels.data(), stride));
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2 * stride + 12], 255);
    EXPECT_EQ(pixels[4], 127);
    // A display selector out of range writes nothing.
    g_spots.display = 7;
    print_probe bad;
    pixels.assign(pixels.size(), 9);
    EXPECT_FALSE(semi_equilibria_show_rgba(pixels.data(), stride));
    EXPECT_TRUE(bad.has("bad switch in compute: 7"));
    EXPECT_EQ(pixels[0], 9);
}

TEST_F(Spots, BrightnessLoadsBeta)
{
    ASSERT_TRUE(spot_start(2, 1, false));
    const UINT8 pixels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    spot_load_rgba(pixels, 8);
    EXPECT_NEAR(spot_at(SPOT_C, 0, 0), 11.9f, 1e-5);
    EXPECT_NEAR(spot_at(SPOT_C, 1, 0), 12.0992f, 1e-4);
}

TEST_F(Spots, IterateCountsByTwentyAndAStartResets)
{
    ASSERT_TRUE(spot_start(3, 3, true));
    print_probe probe;
    semi_equilibria_iterate();
    semi_equilibria_iterate();
    EXPECT_TRUE(probe.has("iteration 20"));
    EXPECT_TRUE(probe.has("iteration 40"));
    ASSERT_TRUE(spot_start(3, 3, false));
    EXPECT_EQ(g_spots.iteration, 0u);
}

TEST_F(Spots, SizesOutsideTheGridAreRefused)
{
    struct row {
        INT32 w, h;
        bool ok;
    };
    const row rows[] = {{512, 512, true}, {513, 4, false}, {4, 513, false}, {0, 4, false}, {1, 1, true}};
    for (const row& r : rows)
        EXPECT_EQ(spot_start(r.w, r.h, false), r.ok) << r.w << " x " << r.h;
    // A model selector that is neither: its message, nothing else.
    g_spots.model = 3;
    print_probe probe;
    semi_equilibria();
    EXPECT_TRUE(probe.has("bad case in semi_equilibria"));
}
