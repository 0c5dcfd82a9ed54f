// The substrate's cracks: a new crack's whole angle; a restart on a cell
// holding 30 turns to 120 or -60 and starts 0.61 from the cell's corner; a
// grid where no crack passed (or only negative angles) changes nothing; an
// angle's sine and cosine are the fast table's entries, angles outside 0 to
// 359 included.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "bdd/image/crack.h"
#include "draw/sin_table.h"
#include "math/rand.h"

namespace {

// Gives the values it is made with, in turn.
class listed_rand : public c_rand {
public:
    explicit listed_rand(std::vector<UINT32> values) : values_(std::move(values)) {}
    UINT32 next() override { return values_[at_++ % values_.size()]; }

private:
    std::vector<UINT32> values_;
    size_t at_ = 0;
};

}  // namespace

// A crack's random fraction is the value over the largest one, 0 to 1 both
// included, not rounded to a float. The module's own fraction, for its
// first cells, is the value times 2^-32 rounded to a float: 2^31 + 128 lies
// half-way between two floats and goes to the even one, where the value
// over the largest one lies past half-way.
TEST(Crack, TheCracksAndTheModulesFractions)
{
    const struct {
        UINT32 value;
        double crack;
        FLOAT32 module;
    } rows[] = {
        {0u, 0.0, 0.0f},
        {1u, 1.0 / 4294967295.0, 0x1p-32f},
        {2147483648u, 2147483648.0 / 4294967295.0, 0.5f},
        {2147483776u, 2147483776.0 / 4294967295.0, 0.5f},
        {2147483904u, 2147483904.0 / 4294967295.0, 0.5f + 0x1p-24f},
        {4294967294u, 4294967294.0 / 4294967295.0, 1.0f},  // the float rounds the last 128 values up to 1
        {4294967295u, 1.0, 1.0f},
    };
    for (const auto& row : rows) {
        listed_rand random({row.value, row.value});
        EXPECT_EQ(crack_fraction(random), row.crack) << row.value;
        EXPECT_EQ(substrate_fraction(random), row.module) << row.value;
    }
    // The largest value makes a whole turn.
    listed_rand largest({4294967295u});
    EXPECT_EQ(c_crack(largest).angle, 360);
}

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

// The sine is the table entry at the fractional part of t / 360 (made
// positive) times 262144, truncated; the cosine the entry a quarter turn on,
// wrapped.
TEST(Crack, SineAndCosineFromTheTable)
{
    c_rand_lin random(8);
    c_crack c(random);
    struct angle_row {
        FLOAT32 degrees;
        INT32 index;  // the table index, worked by hand
    };
    const angle_row rows[] = {
        {0, 0}, {90, 65536}, {30, 21845}, {-60, 218453}, {440, 58254}, {359, 261415}, {-90, 196608},
    };
    for (const angle_row& r : rows) {
        c.set_angle(r.degrees);
        EXPECT_EQ(sin_table[r.index], c.sine) << r.degrees;
        EXPECT_EQ(sin_table[(r.index + 65536) % 262144], c.cosine) << r.degrees;
        EXPECT_FLOAT_EQ(static_cast<FLOAT32>(r.degrees * 3.141592653589793 / 180.0), c.radians) << r.degrees;
    }
}
