// The subtable flex of the module table: creation sequences, particles,
// springs, triangles, rigid read-back and the shape builders.
#include <cmath>
#include <cstdio>

#include "base/print_probe.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/bdd_flex.h"
#include "lua_bdd_family_fixture.h"

namespace {

// ---------------------------------------------------------------- particle solver

TEST_F(lua_bdd_family, FlexSceneParticlesSpringsAndRigidRead)
{
    auto* f = new c_bdd_flex();
    set_ref("F", f);
    auto* v = new c_bdd_voxel();
    set_ref("V", v);
    ASSERT_EQ(run("qvk.bdd.flex.set_default(true, false, 0, 0)"), "");
    EXPECT_EQ(values("qvk.bdd.flex.create_begin(F)"), "true");
    EXPECT_EQ(values("qvk.bdd.flex.append_particle(F, 1, 2, 3, 0, 0, 1, 2, 3, 0.5, true, true, 7)"), "true");
    ASSERT_EQ(f->particle_host->count, 1u);
    const INT32 phase = 0x7F000000 | 0x100000 | 0x400000 | 7;
    EXPECT_EQ(*f->particle_host->phase(0), phase);
    const FLOAT32 vel[] = {2, 3, 1}, pos[] = {1, 2, 3, 0.5f};
    for (INT32 a = 0; a < 3; ++a)
        EXPECT_FLOAT_EQ(f->particle_host->velocity(0)[a], vel[a]);
    for (INT32 a = 0; a < 4; ++a)
        EXPECT_FLOAT_EQ(f->particle_host->position(0)[a], pos[a]);
    EXPECT_EQ(f->particle_host->rigid_of[0], -1);
    // Ten arguments keep the defaults; a negative zero mass is stored as 0.
    ASSERT_EQ(run("qvk.bdd.flex.append_particle(F, 0, 0, 0, 0, 0, 0, 0, 0, -0.0)"), "");
    EXPECT_EQ(*f->particle_host->phase(1), phase);
    EXPECT_FALSE(std::signbit(f->particle_host->position(1)[3]));
    EXPECT_EQ(*f->particle_host->active(1), 1u);
    ASSERT_EQ(run("qvk.bdd.flex.set_default(false, false, 0)"), "");
    ASSERT_EQ(run("qvk.bdd.flex.append_particle(F, 0, 0, 0, 0, 0, 0, 0, 0, 1)"), "");
    EXPECT_EQ(*f->particle_host->phase(2), 0x7F000000);
    EXPECT_EQ(values("qvk.bdd.flex.append_spring(F, 0, 1, 0.5, 2)"), "true");
    EXPECT_EQ(values("qvk.bdd.flex.append_triangle(F, 0, 1, 2, 0, 0, 1)"), "true");
    EXPECT_EQ(f->spring_host->count, 1u);
    EXPECT_EQ(f->triangle_host->count, 1u);
    EXPECT_EQ(f->triangle_host->requested, 0u);
    EXPECT_EQ(number("return qvk.bdd.flex.phase_flags(true, true)"), 0x500000);
    EXPECT_EQ(number("return qvk.bdd.flex.phase_flags(true, false)"), 0x100000);
    EXPECT_EQ(number("return qvk.bdd.flex.phase_flags(false, true)"), 0x400000);
    EXPECT_EQ(number("return qvk.bdd.flex.phase_flags(false, false)"), 0);

    const struct {
        const char* code;
        const char* want;
    } rows[] = {
        {"qvk.bdd.flex.set_default(true, false)", "2 arguments instead of 3 or 4."},
        {"qvk.bdd.flex.append_particle(F, 1, 2, 3)", "4 arguments instead of 10 or 13 or 14."},
        {"qvk.bdd.flex.create_begin(V)", "at position 1 object is not from class bdd_flex but of class bdd_voxel"},
        {"qvk.bdd.flex.get_rigid_nb(F, 1)", "not the right arguments number : 2 instead of 1."},
    };
    for (const auto& r : rows)
        EXPECT_TRUE(has(run(r.code), r.want)) << r.code;
    EXPECT_EQ(values("qvk.bdd.flex.get_rigid_position(F, -1)"), "0,0,0");
    EXPECT_EQ(values("qvk.bdd.flex.get_rigid_position(F, 0)"), "0,0,0");
    EXPECT_EQ(values("qvk.bdd.flex.get_rigid_rotation(F, 0)"), "0,0,0,0");
    EXPECT_EQ(values("qvk.bdd.flex.get_rigid_nb(F)"), "0");

    // Capacity 3: create_begin gives the hosts that capacity; five appends
    // store three.
    f->p.particle_nb_max = 3;
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) for i = 1, 5 do "
                  "qvk.bdd.flex.append_particle(F, i, 0, 0, 0, 0, 0, 0, 0, 1) end"),
              "");
    ASSERT_EQ(f->particle_host->capacity, 3u);
    EXPECT_EQ(number("return qvk.bdd.flex.get_particle_nb(F)"), 3);
    EXPECT_EQ(f->particle_host->requested, 5u);
    f->p.init_mode = c_bdd_flex::INIT_LUA;
    // Without the solver library the module is idle: the closed scene waits
    // for a rebuild that does not come, and nothing checks it.
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.flex.create_end(F)"), "");
        f->update();
        EXPECT_FALSE(probe.has("overflow"));
        EXPECT_FALSE(probe.has("no particle solver"));
    }
    EXPECT_TRUE(f->script_scene_pending);
    EXPECT_TRUE(f->p.restart_trig);
    // A scene that fits is kept on the host; no point is given out.
    f->p.particle_nb_max = 10;
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) qvk.bdd.flex.append_particle(F, 0, 0, 0, 0, 0, 0, 0, 0, 1) "
                  "qvk.bdd.flex.append_particle(F, 3, 4, 0, 0, 0, 0, 0, 0, 1) "
                  "qvk.bdd.flex.append_spring(F, 0, 1, 1, 2) qvk.bdd.flex.create_end(F)"),
              "");
    f->update();
    EXPECT_EQ(f->particle_host->count, 2u);
    EXPECT_EQ(f->spring_host->count, 1u);
    EXPECT_EQ(f->get_point_nb(), 0);
    delete v;
    delete f;
}

// Positions of the particles stored from index `from`, as "x y z;" texts.
std::string positions(const c_bdd_flex* f, INT32 from = 0)
{
    std::string s;
    char buf[96];
    for (UINT32 i = (UINT32)from; i < f->particle_host->count; ++i) {
        const FLOAT32* p = f->particle_host->position(i);
        std::snprintf(buf, sizeof buf, "%g %g %g;", (double)p[0], (double)p[1], (double)p[2]);
        s += buf;
    }
    return s;
}

TEST_F(lua_bdd_family, FlexShapeBuilders)
{
    auto* f = new c_bdd_flex();
    set_ref("F", f);
    ASSERT_EQ(run("qvk.bdd.flex.set_default(true, false, 0, 0)"), "");
    // The scene begins: the hosts take their capacities.
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F)"), "");
    const std::string box = "qvk.bdd.flex.append_box(F, 0, 0, 0, 0, 0, 0, 0, 0, 0, ";
    ASSERT_EQ(run(box + "2, 2, 2, 1, 1, false, 1)"), "");
    EXPECT_EQ(positions(f), "-1 -1 -1;-1 -1 0;-1 0 -1;-1 0 0;0 -1 -1;0 -1 0;0 0 -1;0 0 0;");
    EXPECT_EQ(f->rigid_host->count, 0u);
    EXPECT_TRUE(has(run(box + "'a', 2, 2, 1, 1, false, 1)"), "at position 11 no number but a"));
    EXPECT_TRUE(has(run(box + "2, 2, 2, 1, 1, false, 1, true, false, 0, 0, 5)"), "table expected"));

    // Ball n 1: nothing; n 2: four cells in order; rigid, one body of four.
    const std::string ball = "qvk.bdd.flex.append_sphere(F, 0, 0, 0, 0, 0, 0, 0, 0, 0, ";
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F)" + std::string(" ") + ball + "1, 1, 1, false, 1)"), "");
    EXPECT_EQ(f->particle_host->count, 0u);
    ASSERT_EQ(run(ball + "2, 1, 1, true, 0.5)"), "");
    EXPECT_EQ(positions(f), "-1 0 0;0 -1 0;0 0 -1;0 0 0;");
    ASSERT_EQ(f->rigid_host->count, 1u);
    EXPECT_EQ(f->rigid_host->index_count, 4u);
    EXPECT_FLOAT_EQ(reinterpret_cast<FLOAT32*>(f->rigid_host->stiffness.host)[0], 0.5f);
    ASSERT_EQ(run("qvk.bdd.flex.append_cylinder(F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 1, 1, false, 1)"), "");
    EXPECT_EQ(f->particle_host->count, 4u + 9);

    // Cloth 3 x 3 of size 3 around the origin, normal z, corners pinned,
    // stretch springs only.
    const std::string cloth = "qvk.bdd.flex.append_cloth_grid(F, 0, 0, 0, 3, 3, 1, ";
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) " + cloth + "2, 2, 3, 3, true, 1, 1, false, 1, 1, false, 1, 1)"),
              "");
    EXPECT_EQ(positions(f), "-1.5 -1.5 0;-0.5 -1.5 0;0.5 -1.5 0;-1.5 -0.5 0;-0.5 -0.5 0;0.5 -0.5 0;"
                            "-1.5 0.5 0;-0.5 0.5 0;0.5 0.5 0;");
    for (INT32 i = 0; i < 9; ++i)
        EXPECT_EQ(f->particle_host->position((UINT32)i)[3], (i == 0 || i == 2 || i == 6 || i == 8) ? 0.f : 1.f) << i;
    EXPECT_EQ(f->spring_host->count, 12u);
    EXPECT_EQ(f->triangle_host->count, 8u);
    EXPECT_FLOAT_EQ(f->particle_host->uv(5)[0], 2.f / 3);
    // An axis outside 0..2 is refused with a line; a 24-argument cloth keeps its rigid tag.
    {
        print_probe probe;
        EXPECT_EQ(values(cloth + "3, 2, 3, 3, true, 1, 1, false, 1, 1, false, 1, 1)"), "false");
        EXPECT_TRUE(probe.has("axis 3 is not 0, 1 or 2"));
    }
    EXPECT_EQ(f->particle_host->count, 9u);
    ASSERT_EQ(run(cloth + "0, 0, 0, 0, false, 1, 1, false, 1, 1, false, 1, 1, true, false, 0, 9)"), "");
    ASSERT_EQ(run(ball + "2, 1, 1, true, 0.5)"), "");
    EXPECT_EQ(f->rigid_host->user_of(f->rigid_host->count - 1), 9);

    // The mask {1, 0, 0, 1} fills columns (0, 0) and (1, 1), also for later boxes;
    // columns beyond its values are filled.
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) " + box + "2, 2, 1, 1, 1, false, 1, true, false, 0, 0, {1, 0, 0, 1})"),
              "");
    EXPECT_EQ(positions(f), "-1 -1 -0.5;0 0 -0.5;");
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) " + box + "2, 2, 1, 1, 1, false, 1)"), "");
    EXPECT_EQ(positions(f), "-1 -1 -0.5;0 0 -0.5;");
    ASSERT_EQ(run("qvk.bdd.flex.create_begin(F) " + box + "3, 2, 1, 1, 1, false, 1)"), "");
    EXPECT_EQ(positions(f), "-1.5 -1 -0.5;-0.5 0 -0.5;0.5 -1 -0.5;0.5 0 -0.5;");
    delete f;
}

}  // namespace
