// The point set shared by every Tube: it grows to the largest count asked
// and never shrinks, keeping what it holds.
#include <gtest/gtest.h>

#include "bdd/object/bdd_tube_path.h"
#include "draw/guf.h"

TEST(BddTubePath, SharedPointSetOnlyGrows)
{
    c_guf& set = c_bdd_tube_path::scratch();
    EXPECT_TRUE(set.owner);
    ASSERT_TRUE(c_bdd_tube_path::scratch_reserve(100));
    EXPECT_GE(set.nb_max, 100u);
    ASSERT_NE(set.pos, nullptr);
    set.pos[3 * 99 + 2] = 42.f;
    ASSERT_TRUE(c_bdd_tube_path::scratch_reserve(500));
    EXPECT_EQ(set.nb_max, 500u);
    EXPECT_EQ(set.pos[3 * 99 + 2], 42.f) << "growing keeps the points";
    const FLOAT32* positions = set.pos;
    ASSERT_TRUE(c_bdd_tube_path::scratch_reserve(100));
    EXPECT_EQ(set.nb_max, 500u) << "a smaller request leaves the set as it is";
    EXPECT_EQ(set.pos, positions);
    EXPECT_NE(set.normal, nullptr);
    EXPECT_NE(set.uv, nullptr);
}
