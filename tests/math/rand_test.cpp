// The generators: draws from known start states, the portable and derived
// generators against the linear one, the bounds of the bell-shaped draws,
// the hash step, the trivial draws and the period self-test's report.
#include <gtest/gtest.h>

#include <vector>

#include "base/print_probe.h"
#include "math/rand.h"

namespace {

struct lin_case {
    UINT32 start;
    std::vector<UINT32> want;
};
// The rows fit next = (state + 1) x 69069 modulo 2^32: from 8, 9 x 69069 = 621621. From 4294967295
// the sum wraps to 0, so the draw is 0, and 69069 follows.
const lin_case lin_cases[] = {
    {8, {621621u, 4280104254u, 4216772211u}},
    {0, {69069u, 475628534u}},
    {4294967295u, {0u, 69069u}},
};

TEST(RandLin, DrawsFromKnownStates)
{
    for (const lin_case& c : lin_cases) {
        c_rand_lin r(c.start);
        c_rand_lin_portable p(c.start);
        for (UINT32 w : c.want) {
            EXPECT_EQ(r.next(), w) << "start " << c.start;
            EXPECT_EQ(p.next(), w) << "start " << c.start;
        }
        EXPECT_EQ(r.count, static_cast<INT32>(c.want.size()));
    }
    EXPECT_EQ(c_rand_lin().state, 8u);
    EXPECT_EQ(c_rand_lin_portable().state, 8u);
}

TEST(RandLin, PortableAndDerivedGeneratorsFollowTheLinearOne)
{
    // The starts sit on both sides of the 16-bit and sign-bit boundaries and at the 32-bit wrap,
    // where carries between halves or signed arithmetic would show.
    const UINT32 starts[] = {0u, 1u, 8u, 65535u, 65536u, 0x7FFFFFFFu, 0x80000000u, 0xFFFF0000u, 4294967295u};
    for (UINT32 s : starts) {
        c_rand_lin lin(s);
        c_rand_lin_portable portable(s);
        c_rand_exp ex(s);
        c_rand_gauss_slick slick(s, 0.3f, 0.7f);
        for (int i = 0; i < 2000; i++) {
            const UINT32 want = lin.next();
            ASSERT_EQ(portable.next(), want) << "start " << s << " draw " << i;
            // The derived generators return the plain linear draw from next(), so their shape
            // parameters must not alter this sequence.
            ASSERT_EQ(ex.next(), want) << "start " << s << " draw " << i;
            ASSERT_EQ(slick.next(), want) << "start " << s << " draw " << i;
        }
    }
    const c_rand_gauss_slick slick(5, 0.75f, 0.25f);
    EXPECT_FLOAT_EQ(slick.gain_k, 2.0f);  // 1 / (1 - 0.75) - 2
    EXPECT_FLOAT_EQ(slick.bias_k, 2.0f);  // 1 / 0.25 - 2
    EXPECT_EQ(slick.state, 5u);
    const c_rand_exp ex;
    EXPECT_EQ(ex.shape_a, 0.5f);
    EXPECT_EQ(ex.shape_b, 0.5f);
    EXPECT_EQ(ex.shape_n, 0);
}

// The first value is the sum of four linear draws from 8, each divided by 4 and rounded down:
// 155405 + 1070026063 + 1054193052 + 553150393 = 2677524913. The bound follows: 4 x 1073741823 =
// 4294967292, so the sum cannot wrap.
TEST(RandGauss, DrawsBoundsAndState)
{
    c_rand_gauss g;
    EXPECT_EQ(g.next(), 2677524913u);
    EXPECT_EQ(g.next(), 2172597621u);
    EXPECT_EQ(g.state, 804852096u);
    // Four linear steps a draw; never above 4294967292.
    c_rand_gauss top(4294967295u);
    c_rand_lin four(4294967295u);
    for (int i = 0; i < 5000; i++) {
        EXPECT_LE(top.next(), 4294967292u);
        for (int k = 0; k < 4; k++)
            four.next();
        ASSERT_EQ(top.state, four.state) << i;
    }
}

TEST(RandHash, StepsFromEight)
{
    // s is updated in place and each call returns the new state, so the caller's variable carries
    // the sequence.
    UINT32 s = 8;
    EXPECT_EQ(rand_hash_next(s), 1946753589u);
    EXPECT_EQ(rand_hash_next(s), 4018188749u);
    EXPECT_EQ(s, 4018188749u);
}

TEST(RandTrivial, FlipAlternatesAndMaxStaysAtTop)
{
    c_rand_flip flip;
    c_rand_max top;
    // Calling through base pointers checks that next() dispatches to each derived class.
    c_rand* through[] = {&flip, &top};
    EXPECT_EQ(flip.state, 8u);
    EXPECT_EQ(top.state, 8u);
    const UINT32 flips[] = {0u, 4294967295u, 0u, 4294967295u};
    for (UINT32 w : flips) {
        EXPECT_EQ(through[0]->next(), w);
        EXPECT_EQ(through[1]->next(), 4294967295u);
    }
}

TEST(RandUnit, TopDrawIsOneAndZeroIsZero)
{
    EXPECT_EQ(4294967295u * RAND_UNIT, 1.0);
    EXPECT_EQ(0u * RAND_UNIT, 0.0);
    // This needs double precision: as a float, 4294967294 rounds to 2^32, just like the top draw,
    // and the product would not stay below 1. Since the top draw gives exactly 1.0, the unit range
    // is closed at both ends.
    EXPECT_LT(4294967294u * RAND_UNIT, 1.0);
}

// The whole self-test: a full linear period (reads 0 in 32 bits after 256
// progress lines), no comparison run, then the bell-shaped period.
TEST(RandPeriod, ReportsFullPeriodAndAgreement)
{
    print_probe probe;
    rand_period_test();
    // One line per 2^24 draws makes 2^32 / 2^24 = 256 lines for a full period, so a shorter cycle
    // would print fewer.
    EXPECT_EQ(probe.count("16M rand without looping"), 256);
    EXPECT_FALSE(probe.has("256 * 16M rand without looping"));  // the count wraps
    EXPECT_TRUE(probe.has("> 0 * 16M rand without looping"));
    EXPECT_TRUE(probe.has("period of the rand generator is 0"));
    EXPECT_EQ(probe.count("without divergence"), 0);
    EXPECT_EQ(probe.count("divergence between"), 0);
    EXPECT_TRUE(probe.has("Ok to use c_rand_lin in place of c_rand_lin_portable"));
    EXPECT_TRUE(probe.has("period of the rand gauss generator is "));
}

}  // namespace
