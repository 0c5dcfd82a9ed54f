// The particles' depth sort in its four orders (the nearest particle first
// front to back, sort_min its key; with the far-first orders sort_min the
// largest key), sequential and parallel alike; the blend and the product.
#include <gtest/gtest.h>

#include <vector>

#include "base/parallel.h"
#include "bdd/point/point_helpers.h"

TEST(ParticleSort, FourOrdersSequentialAndParallel)
{
    // Particles on the z axis at 5, 1, 3, 9; the camera at the origin; the
    // depth row reads -z (the view looks down -z).
    const FLOAT32 pos[] = {0, 0, 5, 0, 0, 1, 0, 0, 3, 0, 0, 9};
    const FLOAT32 depth_row[4] = {0, 0, -1, 0};
    const FLOAT32 camera[3] = {0, 0, 0};
    const struct {
        INT32 mode;
        std::vector<INT32> want;
        FLOAT32 min, max;
    } cases[] = {
        {PARTICLE_SORT_DEPTH, {1, 2, 0, 3}, -1, -9},
        {PARTICLE_SORT_DEPTH_FRONT_TO_BACK, {3, 0, 2, 1}, -9, -1},
        {PARTICLE_SORT_DISTANCE, {3, 0, 2, 1}, 81, 1},
        {PARTICLE_SORT_DISTANCE_FRONT_TO_BACK, {1, 2, 0, 3}, 1, 81},
    };
    const bool saved = use_parallel;
    for (bool parallel : {false, true}) {
        use_parallel = parallel;
        for (const auto& c : cases) {
            std::vector<INT32> order = {0, 1, 2, 3};
            FLOAT32 mn = 0, mx = 0;
            ASSERT_TRUE(particle_depth_sort(c.mode, pos, order, depth_row, camera, &mn, &mx));
            EXPECT_EQ(order, c.want) << c.mode;
            EXPECT_EQ(mn, c.min) << c.mode;
            EXPECT_EQ(mx, c.max) << c.mode;
        }
    }
    use_parallel = saved;
    std::vector<INT32> order = {0, 1};
    EXPECT_FALSE(particle_depth_sort(PARTICLE_SORT_NO, pos, order, depth_row, camera, nullptr, nullptr));
    EXPECT_EQ(order, (std::vector<INT32>{0, 1}));
}

TEST(PointHelpers, BlendAndProduct)
{
    FLOAT32 p[4] = {1, 2, 3, 77};
    const FLOAT32 q[3] = {10, 20, 30};
    point_blend(p, 0.5f, q, 2);
    EXPECT_FLOAT_EQ(p[0], 20.5f);
    EXPECT_FLOAT_EQ(p[2], 61.5f);
    EXPECT_EQ(p[3], 77) << "three components only";
    FLOAT32 r[4];
    const FLOAT32 u[4] = {1, 2, 3, 4}, v[4] = {2, 0.5f, -1, 0};
    vec4_mul(r, u, v);
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], -3);
    EXPECT_EQ(r[3], 0);
}
