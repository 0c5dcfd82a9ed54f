// The point set c_guf: allocation keeps contents, reserve grows an owner
// only when needed and records the count of a borrowing set, and the
// releases leave an empty set.
#include <gtest/gtest.h>

#include "draw/guf.h"

TEST(Guf, AllocReserveAndRelease)
{
    c_guf empty;
    EXPECT_EQ(empty.capacity, 0);
    EXPECT_EQ(empty.positions, nullptr);
    EXPECT_TRUE(empty.owner);

    c_guf set(4);
    ASSERT_EQ(set.capacity, 4);
    ASSERT_TRUE(set.positions && set.normals && set.uvs);
    set.uvs[7] = 0.5f;
    EXPECT_TRUE(set.reserve(2, "test"));
    EXPECT_EQ(set.capacity, 4) << "no shrinking";
    EXPECT_TRUE(set.reserve(64, "test"));
    EXPECT_EQ(set.capacity, 64);
    EXPECT_EQ(set.uvs[7], 0.5f);
    set.dealloc_point();
    EXPECT_EQ(set.capacity, 0);
    EXPECT_EQ(set.positions, nullptr);
    EXPECT_EQ(set.uvs, nullptr);

    // A borrowing set refers to outside arrays and never frees them.
    FLOAT32 outside[30] = {};
    c_guf borrow(8);
    borrow.disown();
    EXPECT_FALSE(borrow.owner);
    EXPECT_EQ(borrow.positions, nullptr);
    borrow.positions = outside;
    EXPECT_TRUE(borrow.reserve(10, "test"));
    EXPECT_EQ(borrow.capacity, 10);
    EXPECT_EQ(borrow.positions, outside);
    borrow.dealloc_point();
    EXPECT_EQ(borrow.positions, nullptr);
    borrow.init();
    EXPECT_TRUE(borrow.owner);
}
