#include <gtest/gtest.h>

#include "math/rand.h"

TEST(RandLin, DrawsFromEight)
{
    c_rand_lin r;
    const UINT32 want[] = {621621u, 4280104254u, 4216772211u};
    for (UINT32 w : want)
        EXPECT_EQ(r.next(), w);
    EXPECT_EQ(r.count, 3);
    c_rand_lin z(0);
    EXPECT_EQ(z.next(), 69069u);
    EXPECT_EQ(z.next(), 475628534u);
}

TEST(RandGauss, DrawsFromEight)
{
    c_rand_gauss g;
    EXPECT_EQ(g.next(), 2677524913u);
    EXPECT_EQ(g.next(), 2172597621u);
    EXPECT_EQ(g.state, 804852096u);
}
