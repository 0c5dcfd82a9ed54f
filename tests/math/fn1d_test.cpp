// One-dimensional function tables: the fractal signal's size, range and
// reproducibility, the phase factors' smoothing, lookups (period, negative
// and non-finite x), the stepped blend and the error paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/print_probe.h"
#include "math/fn1d.h"

namespace {

// Copies size + 1 entries, since the table ends with a repeat of its first sample. The table must
// have been computed, as samples is read without a check.
std::vector<FLOAT32> table_of(const c_fn1d_periodic_table& t)
{
    return std::vector<FLOAT32>(t.samples, t.samples + t.size + 1);
}

TEST(Fn1dFmAdd, SizeRoundsUpAndTableSpansHalfRange)
{
    // size becomes the next power of two, at least 2: 1000 gives 1024, 3 gives 4, and 0 gives 2.
    const struct {
        INT32 size, want;
    } rows[] = {{1000, 1024}, {1024, 1024}, {2, 2}, {1, 2}, {0, 2}, {3, 4}};
    for (const auto& r : rows) {
        c_fn1d_fm_add f;
        f.size = r.size;
        f.refresh();
        EXPECT_EQ(f.size, r.want) << r.size;
        EXPECT_EQ(f.size_f, static_cast<FLOAT32>(r.want)) << r.size;
        EXPECT_EQ(f.dirty, 0) << r.size;
        ASSERT_NE(f.samples, nullptr);
        FLOAT32 lo = f.samples[0], hi = f.samples[0];
        for (INT32 i = 0; i <= f.size; i++) {
            lo = std::fmin(lo, f.samples[i]);
            hi = std::fmax(hi, f.samples[i]);
        }
        EXPECT_NEAR(lo, -0.25f, 1e-6) << r.size;
        EXPECT_NEAR(hi, 0.25f, 1e-6) << r.size;
        // The extra entry closes the period, so a lookup past the last sample blends back into the
        // first.
        EXPECT_EQ(f.samples[f.size], f.samples[0]) << r.size;
    }
}

TEST(Fn1dFmAdd, ReproducibleFromTheStateNotTheShape)
{
    c_fn1d_fm_add a, b, other_state, other_shape;
    other_state.rand_state = 9;
    other_shape.shape_a = 0.1f;
    other_shape.shape_b = 0.9f;
    for (c_fn1d_fm_add* f : {&a, &b, &other_state, &other_shape})
        f->compute();
    EXPECT_EQ(table_of(a), table_of(b));
    EXPECT_EQ(table_of(a), table_of(other_shape));
    EXPECT_NE(table_of(a), table_of(other_state));
    // The setter leaves the table dirty; refresh has to run before the samples show the new
    // exponent.
    b.set_exponent(0.5f);
    EXPECT_EQ(b.dirty, 1);
    b.refresh();
    EXPECT_NE(table_of(a), table_of(b));
}

TEST(Fn1dTable, LookupIsPeriodicAndGuarded)
{
    c_fn1d_fm_add f;
    // One period now spans 1 / 4 = 0.25 in x.
    f.frequency = 4;
    f.compute();
    for (FLOAT32 x : {0.0f, 0.03f, 0.1f, 0.2f, 0.249f})
        EXPECT_NEAR(f.get(x), f.get(x + 1 / f.frequency), 1e-5) << x;
    // x . frequency = -0.25 reads t = 0.75.
    EXPECT_FLOAT_EQ(f.get(-0.0625f), f.samples[768]);
    EXPECT_FLOAT_EQ(f.get(0), f.samples[0]);
    // A fraction just below 1 stays inside the table.
    EXPECT_NEAR(f.get(std::nextafter(0.25f, 0.0f)), f.samples[1024], 1e-3);
    // 3e38 is finite, but times the frequency 4 it overflows to infinity, so the guard has to
    // cover the product as well as x.
    for (FLOAT32 x : {std::numeric_limits<FLOAT32>::quiet_NaN(), std::numeric_limits<FLOAT32>::infinity(),
                      -std::numeric_limits<FLOAT32>::infinity(), 3e38f})
        EXPECT_EQ(f.get(x), 0.0f) << x;
    c_fn1d_fm_add empty;
    EXPECT_EQ(empty.get(0.3f), 0.0f);  // no samples yet
}

TEST(Fn1dTable, ConstantSignalNormalisesToAFiniteTable)
{
    c_fn1d_fm_add f;
    f.exponent = 1e30f;  // every displacement underflows to 0: a constant signal
    // With lowest and highest sample equal, scaling by their difference would divide by zero and
    // fill the table with NaN.
    f.compute();
    for (INT32 i = 0; i <= f.size; i++)
        ASSERT_TRUE(std::isfinite(f.samples[i])) << i;
    EXPECT_EQ(f.get(0.37f), f.samples[0]);
}

TEST(Fn1dPhase, KeysAndSmoothstepWeights)
{
    // Three keys with 16 entries each give size 48, and the frequency 1/3 makes the period 3.
    c_fn1d_phase_pertub f(3);
    EXPECT_FLOAT_EQ(f.frequency, 1.0f / 3);
    EXPECT_EQ(f.size, 48);
    f.set_range(-1, 1);
    EXPECT_EQ(f.dirty, 1);
    f.refresh();
    ASSERT_NE(f.samples, nullptr);
    FLOAT32 sum = 0;
    for (INT32 k = 0; k < 3; k++) {
        // Keys lie between 0 and 2, the width of the range, and not between its bounds -1 and 1.
        EXPECT_GE(f.samples[16 * k], 0.0f);
        EXPECT_LE(f.samples[16 * k], 2.0f);
        sum += f.samples[16 * k];
    }
    EXPECT_FLOAT_EQ(f.key_sum, sum);
    EXPECT_EQ(f.samples[48], f.samples[0]);
    // Weights 3t^2 - 2t^3 at t = j / 16: j = 4 gives 0.1875 - 0.03125 = 0.15625, and j = 8 gives
    // 0.5.
    const FLOAT32 w[15] = {0.011230469f, 0.04296875f, 0.092285156f, 0.15625f,   0.2319336f,
                           0.31640625f,  0.40673828f, 0.5f,         0.5932617f, 0.68359375f,
                           0.7680664f,   0.84375f,    0.90771484f,  0.95703125f, 0.98876953f};
    const FLOAT32 h = f.samples[16], h1 = f.samples[32];
    for (INT32 j = 1; j < 16; j++)
        EXPECT_NEAR(f.samples[16 + j], h - (h - h1) * w[j - 1], 1e-6) << j;
    // One key per unit of x.
    EXPECT_NEAR(f.get(1), f.samples[16], 1e-5);
    // 4 / 3 keeps the fraction 1/3, and 48 / 3 = 16, the same entry as x = 1.
    EXPECT_NEAR(f.get(4), f.samples[16], 1e-5);
    f.set_range(-1, 1);
    EXPECT_EQ(f.dirty, 0);  // unchanged bounds
    // Setting the count to 0 gives the largest finite float instead of infinity, while
    // constructing with 0 gives a frequency of 0.
    f.set_phase_count(0);
    EXPECT_EQ(f.frequency, 3.4028235e38f);
}

TEST(Fn1dPhase, NoKnotsReportsAndLeavesOneEntry)
{
    c_fn1d_phase_pertub f(0);
    EXPECT_EQ(f.frequency, 0.0f);
    EXPECT_EQ(f.size, 0);
    print_probe probe;
    f.compute();
    // A size of 0 is reported, yet one entry is still allocated so that get has something to read.
    EXPECT_EQ(probe.count("Bug in c_fn1d_periodic_table::samples_alloc()"), 1);
    ASSERT_NE(f.samples, nullptr);
    EXPECT_EQ(f.key_sum, 0.0f);
    EXPECT_EQ(f.get(0.5f), f.samples[0]);  // never read at i + 1
}

TEST(Fn1d, SteppedBlendAndBaseErrors)
{
    c_fn1d_fm_add f;
    f.compute();
    const FLOAT32 a = 0.1f, c = 0.013f;
    // The sum that get_stepped_blend is expected to give at a whole step j.
    auto S = [&](FLOAT32 j) { return f.get(a + j * c) + f.get(a + 2 * j * c); };
    // At a whole b the next step has weight 0, so the result must equal S(b) exactly; 2.5 gives
    // the mean of S(2) and S(3).
    for (FLOAT32 b : {0.0f, 1.0f, 2.0f, 5.0f})
        EXPECT_EQ(f.get_stepped_blend(a, b, c), S(b)) << b;
    EXPECT_NEAR(f.get_stepped_blend(a, 2.5f, c), 0.5f * (S(2) + S(3)), 1e-6);

    c_fn1d base;
    print_probe probe;
    EXPECT_EQ(base.get(1), 0.0f);
    base.compute();
    c_fn1d_periodic_turb_dist dist;
    dist.compute();
    EXPECT_EQ(probe.count("c_fn1d::get() should not be called"), 1);
    // The second message comes from dist, whose compute call ends in the base version too.
    EXPECT_EQ(probe.count("c_fn1d::compute() should not be called"), 2);
    EXPECT_EQ(dist.size, 1048576);
    EXPECT_EQ(dist.range_max, 1.0f);
}

}  // namespace
