// The runtime generator gives the sequence of the Windows C library.
#include <gtest/gtest.h>

#include "base/crt_rand.h"

TEST(CrtRand, MatchesTheRuntimeSequence)
{
    // srand(1) then rand(): 41, 18467, 6334, 26500 as the runtime gives.
    crt_srand(1);
    EXPECT_EQ(crt_rand(), 41);
    EXPECT_EQ(crt_rand(), 18467);
    EXPECT_EQ(crt_rand(), 6334);
    EXPECT_EQ(crt_rand(), 26500);
    // The same seed, the same sequence.
    crt_srand(1);
    EXPECT_EQ(crt_rand(), 41);
}
