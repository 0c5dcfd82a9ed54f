// The boid record: a new boid is all zero; a copy (of a list a receiver
// published) takes every field but the owning set, which it leaves null,
// and a copy assigned over a living boid does the same.
#include <gtest/gtest.h>

#include <cstring>

#include "bdd/simulation/boid.h"

namespace {
// Every byte of the record but its owning set.
bool same_but_owner(const c_boid& a, const c_boid& b)
{
    c_boid x = a, y = b;  // both owners null in the copies
    return std::memcmp(static_cast<const void*>(&x), static_cast<const void*>(&y), sizeof(c_boid)) == 0;
}
}  // namespace

TEST(Boid, NewIsZeroAndACopyLeavesTheOwningSetNull)
{
    const c_boid zero;
    EXPECT_EQ(zero.world, nullptr);
    EXPECT_EQ(zero.boids, nullptr);
    EXPECT_EQ(zero.flags, 0u);
    EXPECT_EQ(zero.speed[2], 0.f);

    c_boid b;
    b.world = reinterpret_cast<c_meca_world*>(&b);
    b.boids = reinterpret_cast<c_boids*>(&b);
    b.id = 0x05000012u;
    b.pos[0] = 1.5f;
    b.pos[2] = -2;
    b.speed[1] = 0.25f;
    b.flags = BOID_ALIVE | BOID_MOVED;
    b.cell[1] = 7;
    b.isolated_time = 3;
    b.steering_sum[2] = 9;

    const c_boid copy(b);
    EXPECT_EQ(copy.boids, nullptr);
    EXPECT_EQ(copy.world, b.world);
    EXPECT_EQ(copy.id, 0x05000012u);
    EXPECT_EQ(copy.pos[0], 1.5f);
    EXPECT_EQ(copy.pos[2], -2.f);
    EXPECT_EQ(copy.speed[1], 0.25f);
    EXPECT_EQ(copy.flags, BOID_ALIVE | BOID_MOVED);
    EXPECT_EQ(copy.cell[1], 7);
    EXPECT_EQ(copy.steering_sum[2], 9.f);
    EXPECT_TRUE(same_but_owner(copy, b));

    c_boid living;
    living.boids = reinterpret_cast<c_boids*>(&living);
    living = b;
    EXPECT_EQ(living.boids, nullptr);
    EXPECT_EQ(living.isolated_time, 3.f);
    EXPECT_TRUE(same_but_owner(living, b));
}
