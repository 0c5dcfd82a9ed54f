// The boid universes plugged into the frame by the tree's start: the
// field's swap makes the sets registered during a frame the members the
// next frame reads, once per call.
#include <gtest/gtest.h>

#include "bdd/simulation/boids.h"
#include "render/frame_pass.h"
#include "tree/tree_fixture.h"

namespace {
class BoidUniversePlug : public tree_test::tree_fixture {
protected:
    void TearDown() override
    {
        c_boid_universe::destroy_all();
        tree_fixture::TearDown();
    }
};
}  // namespace

TEST_F(BoidUniversePlug, TheFieldSwapMovesThisFramesSetsToThePreviousOnes)
{
    ASSERT_NE(render_service.boids_swap, nullptr);
    c_boid_universe::destroy_all();
    c_boids a;
    a.universe = 3;
    a.update(0.01f, false);
    c_boid_universe* u = c_boid_universe::find(3);
    ASSERT_NE(u, nullptr);
    const INT64 swaps = c_boid_universe::swap_nb();
    render_service.boids_swap();
    EXPECT_EQ(c_boid_universe::swap_nb(), swaps + 1);
    EXPECT_EQ(u->members_prev.count(&a), 1u);
    EXPECT_TRUE(u->members_cur.empty());
    // A frame without its update: it drops out.
    render_service.boids_swap();
    EXPECT_TRUE(u->members_prev.empty());
}
