// The particle-solver module's host buffers, builders and scene check.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "bdd/simulation/bdd_flex.h"
#include "object/object_model_fixture.h"

namespace {
class Flex : public object_model_test {};
}  // namespace

TEST_F(Flex, HostsCountRequestsAndKeepWhatFits)
{
    c_particle_host p;
    p.alloc(2);
    const FLOAT32 xyz[3] = {1, 2, 3}, v[3] = {0, 0, 0};
    for (INT32 i = 0; i < 3; ++i)
        EXPECT_EQ(p.append(xyz, 1, v, nullptr, 5), i < 2 ? i : -1) << i;
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.requested, 3);
    c_spring_host s;
    s.alloc(1);
    s.append(0, 1, 1, 1);
    s.append(0, 1, 1, 1);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.requested, 2);
    c_triangle_host t;
    t.alloc(1);
    t.append(0, 1, 2, xyz);
    t.append(0, 1, 2, xyz);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.requested, 0);
}

TEST_F(Flex, RigidHostRefusesWhenFull)
{
    c_rigid_host r;
    r.alloc(1, 4);
    flex_rigid_request body;
    body.indices = {0, 1, 2, 3, 4};
    {
        print_probe probe;
        r.append(body);
        EXPECT_TRUE(probe.has("c_rigid_host::append() Maximum rigid indices nb 4 reached : Skipping"));
    }
    body.indices = {0, 1, 2, 3};
    r.append(body);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.index_count, 4);
    {
        print_probe probe;
        r.append(body);
        EXPECT_TRUE(probe.has("c_rigid_host::append() Maximum rigid nb 1 reached : Skipping"));
    }
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.requested, 3);
}

TEST_F(Flex, ClothPinsTrianglesAndSprings)
{
    struct cloth_case {
        INT32 pin;
        bool stretch, bend, shear;
        INT32 stride;
        INT32 pinned, springs;  // fixed particles and springs of a 4 x 3 grid
    };
    const cloth_case cases[] = {
        {0, true, false, false, 0, 0, 17},  {1, false, false, false, 0, 10, 0}, {2, false, true, false, 0, 4, 10},
        {3, false, false, true, 0, 4, 12},  {7, true, false, false, 2, 0, 10},
    };
    for (const cloth_case& c : cases) {
        c_particle_host p;
        c_spring_host s;
        c_triangle_host t;
        p.alloc(100);
        s.alloc(100);
        t.alloc(100);
        flex_cloth_request r;
        r.nb_u = 4;
        r.nb_v = 3;
        r.pin = c.pin;
        r.spring_use[0] = c.stretch;
        r.spring_use[1] = c.bend;
        r.spring_use[2] = c.shear;
        r.stride = c.stride;
        ASSERT_TRUE(flex_create_cloth_grid(1, p, s, t, r));
        INT32 pinned = 0;
        for (INT32 i = 0; i < p.count; ++i)
            pinned += p.pos[(size_t)i * 4 + 3] == 0 ? 1 : 0;
        EXPECT_EQ(p.count, 12) << c.pin;
        EXPECT_EQ(pinned, c.pinned) << c.pin;
        EXPECT_EQ(s.count, c.springs) << c.pin;
        EXPECT_EQ(t.count, 12) << c.pin;
        // Normal y: u runs along z, v along x.
        EXPECT_EQ(t.normals[1], 1.f);
        EXPECT_EQ(p.pos[4 * 1 + 2] - p.pos[2], 0.25f);
    }
    c_particle_host p;
    c_spring_host s;
    c_triangle_host t;
    p.alloc(10);
    EXPECT_FALSE(flex_create_cloth_grid(-1, p, s, t, flex_cloth_request{}));
}

TEST_F(Flex, SceneCheckRefusesOverflowsAndBadSprings)
{
    c_bdd_flex* m = c_obj_ui::obj_new<c_bdd_flex>(c_root::root);
    ASSERT_NE(m, nullptr);
    m->particle_nb_max = 4;
    m->update();
    ASSERT_EQ(m->particles.capacity, 4);
    const FLOAT32 xyz[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    m->particles.append(xyz, 1, v, nullptr, 0);
    EXPECT_TRUE(m->scene_fits());
    m->springs.append(0, 7, 1, 1);
    {
        print_probe probe;
        EXPECT_FALSE(m->scene_fits());
        EXPECT_TRUE(probe.has("spring 0 names particle 7"));
    }
    m->springs.count = m->springs.requested = 0;
    for (INT32 i = 0; i < 3; ++i)
        m->particles.append(xyz, 1, v, nullptr, 0);
    {
        print_probe probe;
        EXPECT_FALSE(m->scene_fits());
        EXPECT_TRUE(probe.has("particle overflow (needed)   :    4."));
        EXPECT_TRUE(probe.has("particle overflow (capacity) :    4."));
    }
}
