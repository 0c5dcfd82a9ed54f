// The substrate's cracks: a new crack's whole angle; a restart on a cell
// holding 30 turns to 120 or -60 and starts 0.61 from the cell's corner; a
// grid where no crack passed (or only negative angles) changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bdd/image/crack.h"
#include "math/rand.h"

TEST(Crack, NewCracksHaveWholeAngles)
{
    c_rand_lin random(1234);
    for (int i = 0; i < 50; ++i) {
        c_crack c(random);
        EXPECT_GE(c.angle, 0);
        EXPECT_LE(c.angle, 360);
        EXPECT_EQ(c.angle, std::trunc(c.angle));
        EXPECT_EQ(c.x, 0);
        EXPECT_NEAR(c.sine, std::sin(c.radians), 1e-4);
        EXPECT_NEAR(c.cosine, std::cos(c.radians), 1e-4);
    }
}

TEST(Crack, RestartOnACrossedCell)
{
    const INT32 w = 8, h = 6;
    std::vector<INT32> grid(static_cast<size_t>(w * h), c_crack::CELL_EMPTY);
    grid[static_cast<size_t>(4 * w + 5)] = 30;
    grid[static_cast<size_t>(1 * w + 1)] = -40;  // a negative angle never counts
    c_rand_lin random(99);
    for (int i = 0; i < 20; ++i) {
        c_crack c(random);
        ASSERT_TRUE(c.find_start(random, grid.data(), w, h));
        EXPECT_TRUE(c.angle == 120 || c.angle == -60) << c.angle;
        const double r = c.angle * 3.141592653589793 / 180.0;
        EXPECT_NEAR(c.x, 5 + 0.61 * std::cos(r), 1e-4);
        EXPECT_NEAR(c.y, 4 + 0.61 * std::sin(r), 1e-4);
    }
    std::vector<INT32> none(static_cast<size_t>(w * h), c_crack::CELL_EMPTY);
    none[0] = -5;
    c_crack c(random);
    const FLOAT32 before = c.angle;
    EXPECT_FALSE(c.find_start(random, none.data(), w, h));
    EXPECT_EQ(c.angle, before);
    EXPECT_EQ(c.x, 0);
}
