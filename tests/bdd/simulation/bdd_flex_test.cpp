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

// Every builder places a shape whole or not at all: one that does not fit
// the room left is refused with a line, the buffer stays as it was, and
// the refusal is counted; the scene check then refuses the scene.
TEST_F(Flex, BuildersRefuseShapesPastTheBuffer)
{
    struct shape_case {
        const char* what;
        INT32 kind;  // 0 box, 1 ball, 2 cylinder, 3 cloth
        INT32 a, b, c;
        const char* line;
    };
    const shape_case cases[] = {
        {"huge box", 0, 3000, 3000, 3000,
         "flex_create_grid() the box of 3000 x 3000 x 3000 needs 27000000000 particles, 60 are left of 64"},
        {"box one too many", 0, 61, 1, 1, "the box of 61 x 1 x 1 needs 61 particles, 60 are left of 64"},
        {"box past 64 bits", 0, 2147483647, 2147483647, 2147483647,
         "the box of 2147483647 x 2147483647 x 2147483647 needs 9223372036854775807 particles"},
        {"huge ball", 1, 3000, 0, 0, "flex_create_sphere() the ball of 3000 needs 8100000000 particles"},
        {"small ball past the room", 1, 6, 0, 0,
         "flex_create_sphere() the ball of 6 needs more particles than the 60 left of 64"},
        {"huge cylinder", 2, 100000, 0, 100000, "flex_create_cylinder() the cylinder of 100000 x 100000 needs"},
        {"small cylinder past the room", 2, 4, 0, 10,
         "flex_create_cylinder() the cylinder of 4 x 10 needs more particles than the 60 left of 64"},
        {"huge cloth", 3, 100000, 100000, 0,
         "flex_create_cloth_grid() the cloth of 100000 x 100000 needs 10000000000 particles"},
    };
    for (const shape_case& c : cases) {
        c_particle_host p;
        c_rigid_host rigids;
        c_spring_host springs;
        c_triangle_host triangles;
        p.alloc(64);
        rigids.alloc(4, 1000);
        springs.alloc(100);
        triangles.alloc(100);
        const FLOAT32 xyz[3] = {0, 0, 0}, v[3] = {0, 0, 0};
        for (INT32 i = 0; i < 4; ++i)
            p.append(xyz, 1, v, nullptr, 0);
        flex_shape_request r;
        r.nx = c.a;
        r.ny = c.b;
        r.nz = c.c;
        r.rigid = true;
        flex_cloth_request cloth;
        cloth.nb_u = c.a;
        cloth.nb_v = c.b;
        cloth.spring_use[0] = true;
        print_probe probe;
        bool placed = true;
        switch (c.kind) {
        case 0: placed = flex_create_grid(p, rigids, r, nullptr, 0); break;
        case 1: placed = flex_create_sphere(p, rigids, r); break;
        case 2: placed = flex_create_cylinder(p, rigids, r); break;
        default: placed = flex_create_cloth_grid(2, p, springs, triangles, cloth); break;
        }
        EXPECT_FALSE(placed) << c.what;
        EXPECT_TRUE(probe.has(c.line)) << c.what;
        EXPECT_EQ(p.count, 4) << c.what;
        EXPECT_EQ(p.requested, 4) << c.what;
        EXPECT_EQ(p.shapes_refused, 1) << c.what;
        EXPECT_EQ(rigids.count, 0) << c.what;
        EXPECT_EQ(springs.count + triangles.count, 0) << c.what;
    }
    // A box whose mask leaves columns out needs only the rest: 60 fit.
    c_particle_host p;
    c_rigid_host rigids;
    p.alloc(60);
    rigids.alloc(4, 1000);
    flex_shape_request r;
    r.nx = 100000;
    r.ny = 1;
    r.nz = 1;
    r.rigid = true;
    std::vector<FLOAT32> mask(100000, 0.f);
    for (INT32 k = 0; k < 60; ++k)
        mask[(size_t)k * 7] = 1.f;
    EXPECT_TRUE(flex_create_grid(p, rigids, r, mask.data(), (INT64)mask.size()));
    EXPECT_EQ(p.count, 60);
    ASSERT_EQ(rigids.count, 1);
    for (INT32 index : rigids.indices)
        EXPECT_LT(index, p.capacity);
    EXPECT_FALSE(flex_create_grid(p, rigids, r, mask.data(), 1000)) << "columns past the mask are filled";
}

TEST_F(Flex, SceneCheckRefusesAfterARefusedShape)
{
    c_bdd_flex* m = c_obj_ui::obj_new<c_bdd_flex>(c_root::root);
    ASSERT_NE(m, nullptr);
    flex_shape_request r;
    r.nx = r.ny = r.nz = 1000;
    EXPECT_FALSE(flex_create_grid(m->particles, m->rigids, r, nullptr, 0));
    print_probe probe;
    EXPECT_FALSE(m->scene_fits());
    EXPECT_TRUE(probe.has("1 shapes did not fit the particle buffer of 10000: the scene is not built."));
}
