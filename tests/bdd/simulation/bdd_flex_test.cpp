// The particle-solver module without the solver library: its 428-row table,
// the mapping of its parameters onto the solver's record, planes and
// shapes, the hosts and the shape and cloth builders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/print_probe.h"
#include "bdd/simulation/bdd_flex.h"
#include "bdd/bdd_rows.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// The library state is forgotten on both sides of a test, so a load attempt made in one test
// cannot affect what the next one sees or prints.
class Flex : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        flex_library_forget();
    }
    void TearDown() override
    {
        flex_library_forget();
        object_model_test::TearDown();
    }
    c_bdd_flex* make() { return c_obj_ui::obj_new<c_bdd_flex>(c_root::root); }
    static c_param* param(c_bdd_flex* m, const char* name) { return m->_params.get_param_by_name(name); }
};

const FLOAT32 zero3[3] = {0, 0, 0};

TEST_F(Flex, TableStartValuesAndDefaults)
{
    const c_param_def* defs = c_bdd_flex::get_param_defs();
    EXPECT_STREQ(defs[0].name.c_str(), "name_symbo");
    EXPECT_STREQ(defs[3].name.c_str(), "particle_nb_max");
    EXPECT_STREQ(defs[60].name.c_str(), "substep_iteration");
    EXPECT_STREQ(defs[69].name.c_str(), "Main...");
    EXPECT_EQ(defs[61].def, 9.f) << "the Update group reaches over Main... and relaxation_mode";
    EXPECT_STREQ(defs[176].name.c_str(), "Collider...");
    // A collider takes 13 rows, the first one its group title. Collider 16 therefore starts at 177
    // + 13 x 15 = 372 and ends at 384, directly before the Plane... row at 385.
    EXPECT_STREQ(defs[177 + 13 * 15].name.c_str(), "Collider16...");
    EXPECT_STREQ(defs[385].name.c_str(), "Plane...");
    EXPECT_STREQ(defs[427].name.c_str(), "plane_7_plane_w");
    // Masking with the flag lets the row carry other type bits as well.
    EXPECT_EQ(defs[49].type & bdd_rows::KEPT, bdd_rows::KEPT) << defs[49].name.c_str();
    EXPECT_EQ(defs[64].type & bdd_rows::LOCKED, bdd_rows::LOCKED) << defs[64].name.c_str();
    c_bdd_flex* m = make();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->_params.nb, c_bdd_flex::PARAM_NB);
    EXPECT_EQ(m->flex, nullptr) << "no solver library on this system";
    // A reference into the module, so the reads after param_set_to_def() below see the reset
    // values.
    const flex_values& p = m->p;
    // Construction values and row defaults are not the same thing: gravity starts at 0 on all
    // axes, but resetting to the defaults sets its y to 1.
    EXPECT_EQ(p.gravity[0], 0.f);
    EXPECT_EQ(p.gravity[1], 0.f);
    EXPECT_EQ(p.gravity[2], 0.f);
    EXPECT_FLOAT_EQ(p.radius, 0.15f);
    EXPECT_EQ(p.substep_nb, 3);
    EXPECT_EQ(p.substep_iteration, 3);
    EXPECT_EQ(p.time_mode, c_bdd_flex::TIME_FIXED);
    EXPECT_NEAR(p.time_delta, 0.03333, 1e-5);
    EXPECT_EQ(p.particle_nb_max, 65536);
    EXPECT_EQ(p.interaction_mode, 2);
    EXPECT_EQ(p.init_mode, c_bdd_flex::INIT_RANDOM_BOX);
    EXPECT_TRUE(p.floor);
    EXPECT_FLOAT_EQ(m->emitter.params.coverage, 0.1f);
    EXPECT_EQ(m->emitter.params.emitter[1].rate, 1);
    // Creating the module allocates no room in the hosts, so nothing can be appended until alloc()
    // has run.
    EXPECT_EQ(m->particle_host->capacity, 0u) << "the hosts start empty";
    EXPECT_EQ(m->spring_host->capacity, 0u);
    // Default: values below a range are clamped into it.
    m->param_set_to_def();
    EXPECT_EQ(p.particle_contact_nb_max, 1);
    EXPECT_EQ(p.particle_neighbour_nb_max, 1);
    EXPECT_EQ(m->emitter.params.emitter[0].rate, 1);
    EXPECT_EQ(m->emitter.params.emitter[1].rate, 1);
    EXPECT_EQ(p.gravity[1], 1.f);
}

TEST_F(Flex, RecordPlanesAndColliders)
{
    c_bdd_flex* m = make();
    ASSERT_NE(m, nullptr);
    flex_values& p = m->p;
    // The record does not take this value as it stands: 1 here must arrive as 0.025, a fortieth.
    p.cohesion = 1;
    // A floor at height 2 is the plane y - 2 = 0, hence the coefficients 0, 1, 0, -2.
    p.floor_y = 2;
    for (flex_plane_values& pl : p.plane) {
        pl.on = true;
        pl.plane[3] = 7;
    }
    p.colliders = true;
    // Ten colliders are switched on against a limit of 4, so the first four in table order must be
    // taken and the rest left out.
    p.collision_shape_nb_max = 4;
    for (INT32 k = 0; k < 10; ++k) {
        p.collider[k].on = true;
        p.collider[k].pos[0] = static_cast<FLOAT32>(k);
        p.collider[k].type = k % 3;
    }
    // Angles are given in turns and stored in radians: 0.25 x 2 pi = pi / 2.
    p.collider[0].rot[1] = 0.25f;
    p.collider[0].size_factor = 2;
    p.collider[0].size[0] = 3;
    m->build_params();
    // Also a reference: each later build_params() call is checked through it without fetching the
    // record again.
    const flex_params& r = m->flex_params_record;
    EXPECT_FLOAT_EQ(r.cohesion, 0.025f);
    // The floor, on since construction, takes slot 0 and the seven user planes follow, so user
    // plane i lands in slot i + 1.
    ASSERT_EQ(r.num_planes, 8);
    const FLOAT32 floor_plane[4] = {0, 1, 0, -2};
    for (INT32 a = 0; a < 4; ++a)
        EXPECT_EQ(r.planes[0][a], floor_plane[a]) << a;
    EXPECT_EQ(r.planes[7][3], 7.f);
    ASSERT_EQ(m->shape_count, 4u);
    for (UINT32 k = 0; k < 4; ++k)
        EXPECT_EQ(m->shape_records[k].position[0], static_cast<FLOAT32>(k));
    // The module's type numbers differ from the record's: 0, 1, 2 become 2, 0, 1.
    const INT32 types[3] = {2, 0, 1};  // Box, Sphere, Capsule
    EXPECT_EQ(m->shape_records[0].type, types[0]);
    EXPECT_EQ(m->shape_records[1].type, types[1]);
    EXPECT_EQ(m->shape_records[2].type, types[2]);
    EXPECT_FLOAT_EQ(m->shape_records[0].angles[1], static_cast<FLOAT32>(M_PI / 2));
    EXPECT_FLOAT_EQ(m->shape_records[0].geometry[0], 3.f);
    // Colliders 1, 3, 5, 7, 9 on: 1, 3, 5, 7 pass.
    for (INT32 k = 0; k < 16; ++k)
        p.collider[k].on = k % 2 == 0 && k < 9;
    m->build_params();
    ASSERT_EQ(m->shape_count, 4u);
    // Skipped colliders leave no gaps in the records. Indices 0, 2, 4 and 6 fill records 0 to 3,
    // so the last one shows x = 6, and index 8 falls to the limit.
    EXPECT_EQ(m->shape_records[3].position[0], 6.f);
    // The diffuse values stay the construction ones.
    EXPECT_EQ(r.diffuse_threshold, 100.f);
    EXPECT_EQ(r.diffuse_ballistic, 16);
    EXPECT_FLOAT_EQ(r.diffuse_drag, 0.8f);
    EXPECT_FLOAT_EQ(r.solid_rest_distance, 0.15f * 0.7f);
    // Building again with everything off must bring the counts back to 0 instead of leaving the
    // earlier planes and shapes in use.
    p.floor = false;
    for (flex_plane_values& pl : p.plane)
        pl.on = false;
    p.colliders = false;
    m->build_params();
    EXPECT_EQ(r.num_planes, 0);
    EXPECT_EQ(m->shape_count, 0u);
}

TEST_F(Flex, ParticleAndSpringHosts)
{
    c_particle_host particles;
    particles.alloc(nullptr, 2);
    // The points are 5 apart (3, 4, 5 triangle), which gives exact rest lengths below.
    const FLOAT32 a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
    particles.append(a, 1, zero3, 5);
    particles.append(b, 1, zero3, 5);
    particles.append(b, 1, zero3, 5);
    EXPECT_EQ(particles.count, 2u);
    // The third append finds no room and is not stored, but it is still counted. Validation relies
    // on that count to see that the scene was too large.
    EXPECT_EQ(particles.requested, 3u);
    EXPECT_EQ(*particles.active(1), 1u);
    // -1 means that the particle belongs to no rigid body.
    EXPECT_EQ(particles.rigid_of[1], -1);
    EXPECT_TRUE(c_flex_solver::validate_hosts(&particles, nullptr, nullptr, nullptr) == false);
    // Room for one more than the two particles the springs join.
    particles.alloc(nullptr, 3);
    particles.clear();
    particles.append(a, 1, zero3, 5);
    particles.append(b, 1, zero3, 5);

    c_spring_host springs;
    springs.alloc(nullptr, 4);
    // append() cannot judge the index, as it is given no particles. The bad spring is reported by
    // validation, and it is gone from the count once the rest lengths are computed.
    springs.append(0, 9, 1, 1);  // beyond the particles: dropped
    springs.append(0, 1, 0.5f, 1);
    springs.append(1, 0, 2, 0.5f);
    {
        print_probe probe;
        EXPECT_FALSE(c_flex_solver::validate_hosts(&particles, &springs, nullptr, nullptr));
        EXPECT_TRUE(probe.has("spring overflow   (to)     :    9."));
        // The limit printed is the particle capacity of 3, not the 2 particles present.
        EXPECT_TRUE(probe.has("spring overflow   (max )   :    3."));
    }
    springs.compute_rest_lengths(particles);
    ASSERT_EQ(springs.count, 2u);
    // The rest length is the distance times the last append argument: 5 x 1 = 5 for the first kept
    // spring and 5 x 0.5 = 2.5 for the second.
    EXPECT_FLOAT_EQ(springs.rest_data()[0], 5.f);
    EXPECT_FLOAT_EQ(springs.rest_data()[1], 2.5f);
    EXPECT_FLOAT_EQ(springs.stiffness_data()[1], 2.f);
    springs.append(0, 1, 1, 1);
    springs.append(0, 1, 1, 1);
    print_probe probe;
    EXPECT_FALSE(c_flex_solver::validate_hosts(&particles, &springs, nullptr, nullptr));
    // All five appends count as needed, the dropped spring included, although only four are within
    // the capacity.
    EXPECT_TRUE(probe.has("spring overflow   (needed)   :    5."));
    EXPECT_TRUE(probe.has("spring overflow   (capacity) :    4."));
}

// Particles and springs keep a slot free: a request that reaches the
// capacity is refused with its two lines, one below it passes.
TEST_F(Flex, HostsFilledToTheirCapacityAreRefused)
{
    struct fill_case {
        const char* what;
        UINT32 particle_capacity, particle_nb, spring_capacity, spring_nb;
        bool valid;
        const char* needed;    // the first line of the refusal, "" when valid
        const char* capacity;  // its second line
    };
    const fill_case cases[] = {
        {"particles below the capacity", 3, 2, 0, 0, true, "", ""},
        {"particles at the capacity", 2, 2, 0, 0, false, "particle overflow (needed)   :    2.",
         "particle overflow (capacity) :    2."},
        {"particles past the capacity", 2, 3, 0, 0, false, "particle overflow (needed)   :    3.",
         "particle overflow (capacity) :    2."},
        {"springs below the capacity", 3, 2, 2, 1, true, "", ""},
        {"springs at the capacity", 3, 2, 2, 2, false, "spring overflow   (needed)   :    2.",
         "spring overflow   (capacity) :    2."},
    };
    const FLOAT32 at[3] = {0, 0, 0};
    for (const fill_case& c : cases) {
        c_particle_host particles;
        particles.alloc(nullptr, c.particle_capacity);
        for (UINT32 i = 0; i < c.particle_nb; ++i)
            particles.append(at, 1, zero3, 5);
        c_spring_host springs;
        springs.alloc(nullptr, c.spring_capacity);
        // Both ends exist in the spring cases, so a refusal there can only come from the number of
        // springs.
        for (UINT32 i = 0; i < c.spring_nb; ++i)
            springs.append(0, 1, 1, 1);
        print_probe probe;
        // A case without springs passes a null host, which skips the spring check. An empty host
        // of capacity 0 would count as filled, since 0 reaches 0.
        EXPECT_EQ(c_flex_solver::validate_hosts(&particles, c.spring_capacity > 0 ? &springs : nullptr, nullptr,
                                                nullptr),
                  c.valid)
            << c.what;
        if (c.valid) {
            EXPECT_EQ(probe.count("overflow"), 0) << c.what;
        } else {
            EXPECT_EQ(probe.count(c.needed), 1) << c.what;
            EXPECT_EQ(probe.count(c.capacity), 1) << c.what;
        }
    }
}

TEST_F(Flex, RigidHost)
{
    c_particle_host particles;
    particles.alloc(nullptr, 8);
    // Two particles at x = 0 and x = 2 have their centre at 1, so they rest at -1 and 1 from it
    // and span 2.
    const FLOAT32 a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    particles.append(a, 1, zero3, 0);
    particles.append(b, 1, zero3, 0);
    c_rigid_host rigids;
    // Room for two bodies and for five particle indices shared between them.
    rigids.alloc(nullptr, 2, 5);
    flex_rigid_entry e[5];
    for (UINT32 i = 0; i < 5; ++i)
        e[i].index = i % 2;
    flex_rigid_desc d;
    d.entries = e;
    // The entries are already filled in, so n alone decides how many are used and 0 makes an empty
    // body.
    d.n = 0;
    EXPECT_FALSE(rigids.append(d)) << "a body without particles is not kept";
    d.n = 2;
    d.user = 7;
    ASSERT_TRUE(rigids.append(d));
    rigids.compute_rest_poses(particles);
    EXPECT_EQ(rigids.translation(0)[0], 1.f);
    EXPECT_EQ(rigids.rest_data()[0], -1.f);
    // Rest positions take three floats per entry, so index 3 is the x of the second particle.
    EXPECT_EQ(rigids.rest_data()[3], 1.f);
    EXPECT_EQ(rigids.extent(0)[0], 2.f);
    EXPECT_EQ(rigids.user_of(0), 7);
    // append() is not given the particles, so their body number is written by
    // compute_rest_poses(), which must run before rigid_of is read.
    EXPECT_EQ(particles.rigid_of[0], 0);
    EXPECT_EQ(particles.rigid_of[1], 0);
    {
        print_probe probe;
        d.n = 3;
        EXPECT_FALSE(rigids.append(d)) << "a body filling the index capacity exactly is refused";
        EXPECT_TRUE(probe.has("c_rigid_host::append() Maximum rigid indices nb 5 reached : Skipping"));
        // A refused body must leave both counts alone, or the next append would start at the wrong
        // index.
        EXPECT_EQ(rigids.index_count, 2u);
        EXPECT_EQ(rigids.count, 1u);
    }
    d.n = 2;
    EXPECT_TRUE(rigids.append(d)) << "a body leaving one index slot free fits";
    EXPECT_EQ(rigids.index_count, 4u);
    print_probe probe;
    // The body limit, unlike the index limit, may be filled exactly: two of two are in, and the
    // third is refused. This body would also overrun the indices, but the body limit is the one
    // reported.
    EXPECT_FALSE(rigids.append(d));
    EXPECT_TRUE(probe.has("c_rigid_host::append() Maximum rigid nb 2 reached : Skipping"));
}

TEST_F(Flex, LatticeBuilders)
{
    struct lattice_case {
        const char* what;
        INT32 kind;  // 0 cylinder, 1 sphere, 2 box
        UINT32 a, h;
        FLOAT32 mask;  // box mask value for every column, or -1 for none
        UINT32 particles, bodies;
    };
    // Shapes are cut from a full lattice: the cylinder of 2 x 3 keeps 3 of 4 points on each of 3
    // levels, the sphere of 2 keeps 4 of 8. A mask of 0.5 is too low to keep a column, while 1
    // keeps it whole.
    const lattice_case cases[] = {
        {"cylinder of diameter 1", 0, 1, 3, -1, 0, 0},
        {"cylinder 2 x 3", 0, 2, 3, -1, 9, 1},
        {"sphere of 2", 1, 2, 0, -1, 4, 1},
        {"box 2 x 2 x 2", 2, 2, 0, -1, 8, 1},
        {"box masked 0.5", 2, 2, 0, 0.5f, 0, 0},
        {"box masked 1", 2, 2, 0, 1, 8, 1},
    };
    for (const lattice_case& c : cases) {
        c_particle_host particles;
        c_rigid_host rigids;
        particles.alloc(nullptr, 100);
        rigids.alloc(nullptr, 4, 100);
        // One mask value for each of the 2 x 2 columns of the box.
        std::vector<FLOAT32> mask(4, c.mask);
        bool ok = false;
        if (c.kind == 0) {
            flex_cylinder_desc d;
            d.diameter = c.a;
            d.height = c.h;
            d.rigid = true;
            ok = flex_create_cylinder(particles, &rigids, d);
        } else if (c.kind == 1) {
            flex_sphere_desc d;
            d.diameter = c.a;
            d.rigid = true;
            ok = flex_create_sphere(particles, &rigids, d);
        } else {
            flex_box_desc d;
            d.nx = d.ny = d.nz = c.a;
            d.rigid = true;
            ok = flex_create_grid(particles, &rigids, d, c.mask < 0 ? nullptr : mask.data());
        }
        // A shape that ends up with no particles is still a success; it just adds no body, because
        // the rigid host does not keep empty ones.
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(particles.count, c.particles) << c.what;
        EXPECT_EQ(rigids.count, c.bodies) << c.what;
    }
    // The sphere of 2: (1, 1, 1) and the three points with one coordinate 0.
    c_particle_host particles;
    particles.alloc(nullptr, 10);
    flex_sphere_desc d;
    d.diameter = 2;
    flex_create_sphere(particles, nullptr, d);
    ASSERT_EQ(particles.count, 4u);
    EXPECT_EQ(particles.position(0)[0], -1.f);
    EXPECT_EQ(particles.position(3)[0], 0.f);
    // A full host still counts the asked particles: validation refuses it.
    flex_box_desc box;
    box.nx = box.ny = box.nz = 3;
    flex_create_grid(particles, nullptr, box, nullptr);
    EXPECT_EQ(particles.count, 10u);
    // The sphere's 4 and the box's 27 make 31 requested, of which the host stores its 10.
    EXPECT_EQ(particles.requested, 31u);
    print_probe probe;
    // 1024 cubed is 2 to the 30th, far above the limit of 2 to the 24th, and the builder refuses
    // it with a message.
    box.nx = box.ny = box.nz = 1u << 10;
    EXPECT_FALSE(flex_create_grid(particles, nullptr, box, nullptr));
    EXPECT_TRUE(probe.has("flex_create_grid() a shape of 1073741824 lattice points is more than 16777216"));
}

// Each lattice builder keeps its rigid entries in one memory-layer block
// with room for every lattice point, taken under "MALLOC" and given back
// under the builder's own name.
TEST_F(Flex, LatticeBuildersTakeTheirEntriesFromTheMemoryLayer)
{
    struct block_case {
        const char* builder;
        INT32 kind;  // 0 cylinder, 1 sphere, 2 box
        UINT32 a, h;
        // The block is sized for the full lattice and not for the points kept: the cylinder needs
        // 2 x 2 x 3 = 12 entries of room though it keeps 9.
        UINT64 room;  // lattice points
    };
    const block_case cases[] = {
        {"flex_create_cylinder", 0, 2, 3, 12},
        {"flex_create_sphere", 1, 2, 0, 8},
        {"flex_create_grid", 2, 3, 0, 27},
    };
    const bool verbose_saved = verbose_memory;
    const INT32 size_min_saved = verbose_memory_size_min;
    for (const block_case& c : cases) {
        c_particle_host particles;
        c_rigid_host rigids;
        particles.alloc(nullptr, 100);
        rigids.alloc(nullptr, 4, 100);
        // Switched on only after the hosts have their memory, so the probe does not pick up their
        // allocations. The zero minimum size lets even these small blocks be reported.
        verbose_memory = true;
        verbose_memory_size_min = 0;
        print_probe probe;
        if (c.kind == 0) {
            flex_cylinder_desc d;
            d.diameter = c.a;
            d.height = c.h;
            d.rigid = true;
            EXPECT_TRUE(flex_create_cylinder(particles, &rigids, d));
        } else if (c.kind == 1) {
            flex_sphere_desc d;
            d.diameter = c.a;
            d.rigid = true;
            EXPECT_TRUE(flex_create_sphere(particles, &rigids, d));
        } else {
            flex_box_desc d;
            d.nx = d.ny = d.nz = c.a;
            d.rigid = true;
            EXPECT_TRUE(flex_create_grid(particles, &rigids, d, nullptr));
        }
        // The settings are globals and go back before the checks, so later tests do not inherit
        // the verbose output.
        verbose_memory = verbose_saved;
        verbose_memory_size_min = size_min_saved;
        const std::string taken =
            ") MALLOC : " + std::to_string(c.room * sizeof(flex_rigid_entry)) + " bytes";
        EXPECT_EQ(probe.count(taken), 1) << c.builder;
        // The builder's name appears in the line printed when the block is given back, so exactly
        // one match shows a single release.
        EXPECT_EQ(probe.count(std::string(") ") + c.builder + " : "), 1) << c.builder;
        EXPECT_EQ(rigids.count, 1u) << c.builder;
    }
}

TEST_F(Flex, ClothBuilder)
{
    struct cloth_case {
        const char* what;
        UINT32 u, v, pin, border;
        bool stretch, bend, shear, tether, triangles;
        UINT32 pinned, springs, tris;
    };
    // A u x v grid has 2(u - 1)(v - 1) triangles and (u - 1)v + u(v - 1) stretch springs: 8 and 12
    // for 3 x 3. A corner border of 2 pins a triangle of 3 points, so four corners make 12. The
    // top border pins 3 points and leaves 6, matching the 6 tethers.
    const cloth_case cases[] = {
        {"2 x 2 triangles", 2, 2, 0, 1, false, false, false, false, true, 0, 0, 2},
        {"2 x 2 stretch", 2, 2, 0, 1, true, false, false, false, false, 0, 4, 0},
        {"3 x 3 corners", 3, 3, 2, 1, true, false, false, false, true, 4, 12, 8},
        {"6 x 6 corners border 2", 6, 6, 2, 2, false, false, false, false, false, 12, 0, 0},
        {"3 x 3 top border tethers", 3, 3, 3, 1, false, false, false, true, false, 3, 6, 0},
    };
    for (const cloth_case& c : cases) {
        c_particle_host particles;
        c_spring_host springs;
        c_triangle_host triangles;
        particles.alloc(nullptr, 100);
        springs.alloc(nullptr, 100);
        triangles.alloc(nullptr, 100);
        flex_cloth_desc d;
        d.count_u = c.u;
        d.count_v = c.v;
        d.size_u = d.size_v = 3;
        d.pin = c.pin;
        d.pin_border_size = c.border;
        d.stretch.use = c.stretch;
        d.bend.use = c.bend;
        d.shear.use = c.shear;
        d.tether.use = c.tether;
        d.tether.stiffness = 0.5f;
        d.triangle_use = c.triangles;
        ASSERT_TRUE(flex_create_cloth_grid(2, particles, &springs, &triangles, d)) << c.what;
        UINT32 pinned = 0;
        // A pinned particle is one whose fourth position value, the inverse mass, is 0.
        for (UINT32 i = 0; i < particles.count; ++i)
            pinned += particles.position(i)[3] == 0 ? 1 : 0;
        EXPECT_EQ(pinned, c.pinned) << c.what;
        EXPECT_EQ(springs.count, c.springs) << c.what;
        EXPECT_EQ(triangles.count, c.tris) << c.what;
        if (c.tether) {
            // Tether stiffness is stored negated, so 0.5 in the description becomes -0.5 in the
            // host.
            EXPECT_EQ(springs.stiffness_data()[0], -0.5f) << c.what;
        }
    }
    // Axis 2: x and y in {-1.5, -0.5, 0.5}; another axis is refused.
    c_particle_host particles;
    particles.alloc(nullptr, 100);
    flex_cloth_desc d;
    d.count_u = d.count_v = 3;
    d.size_u = d.size_v = 3;
    flex_create_cloth_grid(2, particles, nullptr, nullptr, d);
    // The step is size / count = 1, not size / (count - 1), so the grid runs from -1.5 to 0.5 and
    // is not centred on 0.
    EXPECT_EQ(particles.position(0)[0], -1.5f);
    EXPECT_FLOAT_EQ(particles.position(8)[1], 0.5f);
    print_probe probe;
    EXPECT_FALSE(flex_create_cloth_grid(3, particles, nullptr, nullptr, d));
    EXPECT_TRUE(probe.has("flex_create_cloth_grid() axis 3 is not 0, 1 or 2 : no cloth appended."));
    // Still the 9 particles of the first cloth: the refusal comes before anything is appended.
    EXPECT_EQ(particles.count, 9u);
}

// Without the library the module is idle: a script still fills its hosts,
// but the update neither rebuilds nor clears the restart, and no point is
// given out.
TEST_F(Flex, WithoutLibraryTheModuleIsIdle)
{
    c_bdd_flex* m = make();
    ASSERT_NE(m, nullptr);
    m->p.init_mode = c_bdd_flex::INIT_LUA;
    // The script's appends go between create_begin() and create_end(), which leave the scene
    // waiting for an update to take it.
    m->create_begin();
    const FLOAT32 a[3] = {0, 1, 0};
    m->particle_host->append(a, 1, zero3, flex_defaults.phase());
    m->create_end();
    EXPECT_EQ(m->particle_host->count, 1u) << "the script's scene is in the host";
    print_probe probe;
    m->update();
    // A second update shows that the idle state is stable and that the missing solver is not
    // reported again on each frame.
    m->update();
    EXPECT_EQ(m->get_point_nb(), 0);
    // The host does hold one particle, yet no pointer is given out, in line with the point count
    // of 0.
    EXPECT_EQ(m->get_point_pt(0), nullptr);
    EXPECT_EQ(m->get_point_pt(1), nullptr);
    EXPECT_EQ(m->get_rigid_nb(), 0);
    FLOAT32 t[3];
    EXPECT_FALSE(m->get_rigid_transform(0, t, nullptr));
    EXPECT_FALSE(probe.has("no particle solver")) << "the loader's line is the one report";
    EXPECT_TRUE(m->p.restart_trig) << "no update takes the restart";
    EXPECT_TRUE(m->script_scene_pending);
    {
        print_probe refused;
        // Without a solver the reset prints its refusal and returns, so it can be called in the
        // idle state.
        m->reset_solver();
        EXPECT_TRUE(refused.has("Can't reset null solver"));
    }
    // The two arguments set separate bits, 0x100000 for the first and 0x400000 for the second, and
    // both together give their sum.
    EXPECT_EQ(flex_phase_flags(true, true), 0x500000);
    EXPECT_EQ(flex_phase_flags(true, false), 0x100000);
    EXPECT_EQ(flex_phase_flags(false, true), 0x400000);
    EXPECT_EQ(flex_phase_flags(false, false), 0);
}

TEST_F(Flex, QuaternionsFromAngles)
{
    FLOAT32 q[4];
    const FLOAT32 none[3] = {0, 0, 0};
    flex_quat_from_angles(none, q);
    EXPECT_EQ(q[0], 0.f);
    EXPECT_EQ(q[1], 0.f);
    EXPECT_EQ(q[2], 0.f);
    // No rotation is the identity quaternion, with the scalar part stored last.
    EXPECT_EQ(q[3], 1.f);
    const FLOAT32 a = 0.7f;
    const FLOAT32 about_z[3] = {0, 0, a};
    flex_quat_from_angles(about_z, q);
    // A turn by a about z stores the sine and cosine of half the angle, here 0.35 radians, in the
    // z and scalar parts.
    EXPECT_FLOAT_EQ(q[2], std::sin(a / 2));
    EXPECT_FLOAT_EQ(q[3], std::cos(a / 2));
    EXPECT_EQ(q[0], 0.f);
}

}  // namespace
