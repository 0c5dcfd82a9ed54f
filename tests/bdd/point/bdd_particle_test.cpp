// The particle module's pool: births in free slots with the queued offsets
// (the last queued first), ids, the slots in use as the limit, motion, and
// the drawing order of each sort_render mode with and without a view
// camera (sort_min, sort_max and the first point handed out).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bdd/point/point_helpers.h"
#include "bdd/point/point_modules.h"
#include "object/object_model_fixture.h"

namespace {

class Particle : public object_model_test {
protected:
    c_bdd_particle* make() { return c_obj_ui::obj_new<c_bdd_particle>(c_root::root); }
    // Queues particles so that slot order holds the zs given.
    static void queue_zs(c_bdd_particle* m, const std::vector<FLOAT32>& zs)
    {
        for (size_t i = zs.size(); i-- > 0;) {
            const FLOAT32 p[3] = {0, 0, zs[i]};
            m->add_particle_at(p);
        }
    }
};

TEST_F(Particle, BirthsFillFreeSlotsFromAZeroFilledPool)
{
    c_bdd_particle* m = make();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->pool.array, nullptr);
    EXPECT_EQ(m->get_point_nb(), 0);
    m->add_particle_at(nullptr);
    const FLOAT32 a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    m->add_particle_at(a);
    m->add_particle_at(b);
    m->update();
    // The pool holds the larger of the slots in use and the slots asked for.
    ASSERT_EQ(m->pool.size, 512);
    ASSERT_EQ(m->get_point_nb(), 3);
    EXPECT_EQ(m->nb_alive, 3);
    const struct {
        INT32 slot;
        UINT32 id;
        FLOAT32 pos[3];
    } born[] = {{0, 1, {4, 5, 6}}, {1, 2, {1, 2, 3}}, {2, 3, {0, 0, 0}}};
    for (const auto& c : born) {
        const c_particle& p = m->pool.array[c.slot];
        EXPECT_TRUE(p.alive()) << c.slot;
        EXPECT_EQ(p.id, c.id) << c.slot;
        for (INT32 k = 0; k < 3; ++k) {
            EXPECT_EQ(p.pos[k], c.pos[k]) << c.slot;
            EXPECT_EQ(m->get_point_pt(c.slot)[k], c.pos[k]) << c.slot;
        }
    }
    // The slots no particle took are zero.
    const c_particle& free_slot = m->pool.array[511];
    EXPECT_FALSE(free_slot.alive());
    EXPECT_EQ(free_slot.id, 0u);
    EXPECT_EQ(free_slot.pos[0], 0.f);
    EXPECT_EQ(free_slot.color[3], 0.f);
    for (INT32 index : {-1, 3, 600})
        EXPECT_EQ(m->get_point_pt(index), nullptr) << index;

    // Motion by the speed, the previous place kept.
    m->pool.array[0].speed[0] = 0.5f;
    m->update();
    EXPECT_FLOAT_EQ(m->pool.array[0].pos[0], 4.5f);
    EXPECT_FLOAT_EQ(m->pool.array[0].pos_prev[0], 4.f);
    EXPECT_FLOAT_EQ(m->get_point_pt(0)[0], 4.5f);
    EXPECT_EQ(m->get_point_nb(), 3);
    delete m;
}

TEST_F(Particle, OnlyTheSlotsInUseTakeParticles)
{
    c_bdd_particle* m = make();
    m->nb_max = 2;
    m->nb_allocated = 1;
    queue_zs(m, {1, 2, 3});
    m->update();
    EXPECT_EQ(m->pool.size, 2);
    ASSERT_EQ(m->get_point_nb(), 2);
    EXPECT_EQ(m->get_point_pt(0)[2], 1.f);
    EXPECT_EQ(m->get_point_pt(1)[2], 2.f);
    // Full: what is queued now finds no slot, and is not kept for later.
    queue_zs(m, {7});
    m->update();
    EXPECT_EQ(m->get_point_nb(), 2);
    EXPECT_TRUE(m->offsets.empty());
    // A slot set free takes the next one.
    m->pool.array[0].flags = 0;
    queue_zs(m, {8});
    m->update();
    ASSERT_EQ(m->get_point_nb(), 2);
    EXPECT_EQ(m->get_point_pt(0)[2], 8.f);
    EXPECT_EQ(m->pool.array[0].id, 3u);
    delete m;
}

TEST_F(Particle, DrawingOrderOfEachSortMode)
{
    // Slot order z = 5, 1, 3, 9 on the z axis.
    const std::vector<FLOAT32> zs = {5, 1, 3, 9};
    struct sort_case {
        INT32 mode;
        std::vector<FLOAT32> drawn;  // z of the drawing list, in order
        FLOAT32 min, max;
    };
    // No view camera: the eye at the origin, depth is eye-space z (= z).
    const sort_case plain[] = {
        {PARTICLE_SORT_NO, {5, 1, 3, 9}, 0, 0},
        {PARTICLE_SORT_DEPTH, {9, 5, 3, 1}, 9, 1},
        {PARTICLE_SORT_DEPTH_FRONT_TO_BACK, {1, 3, 5, 9}, 1, 9},
        {PARTICLE_SORT_DISTANCE, {9, 5, 3, 1}, 81, 1},
        {PARTICLE_SORT_DISTANCE_FRONT_TO_BACK, {1, 3, 5, 9}, 1, 81},
    };
    // A camera at z = 10 looking down -z: eye-space z = z - 10.
    const sort_case camera[] = {
        {PARTICLE_SORT_DEPTH, {9, 5, 3, 1}, -1, -9},
        {PARTICLE_SORT_DEPTH_FRONT_TO_BACK, {1, 3, 5, 9}, -9, -1},
        {PARTICLE_SORT_DISTANCE, {1, 3, 5, 9}, 81, 1},
        {PARTICLE_SORT_DISTANCE_FRONT_TO_BACK, {9, 5, 3, 1}, 1, 81},
    };
    const bdd_layer_services saved = bdd_layer_service;
    for (bool with_camera : {false, true}) {
        if (with_camera) {
            bdd_layer_service.eye = [](FLOAT32 out[3]) {
                out[0] = out[1] = 0;
                out[2] = 10;
                return true;
            };
            bdd_layer_service.view_depth_row = [](FLOAT32 out[4]) {
                out[0] = out[1] = 0;
                out[2] = 1;
                out[3] = -10;
                return true;
            };
        }
        const std::vector<sort_case> cases = with_camera ? std::vector<sort_case>(std::begin(camera), std::end(camera))
                                                         : std::vector<sort_case>(std::begin(plain), std::end(plain));
        for (const sort_case& c : cases) {
            c_bdd_particle* m = make();
            m->sort_render = c.mode;
            queue_zs(m, zs);
            m->update();
            ASSERT_EQ(m->get_point_nb(), 4) << c.mode;
            for (size_t i = 0; i < c.drawn.size(); ++i)
                EXPECT_EQ(m->get_point_pt((INT32)i)[2], c.drawn[i]) << c.mode << " camera " << with_camera;
            EXPECT_EQ(m->sort_min, c.min) << c.mode << " camera " << with_camera;
            EXPECT_EQ(m->sort_max, c.max) << c.mode << " camera " << with_camera;
            // A random pick comes from the drawing list.
            FLOAT32 xyz[3], speed[3];
            ASSERT_TRUE(m->get_random_point_and_speed(xyz, speed, 0));
            EXPECT_NE(std::find(zs.begin(), zs.end(), xyz[2]), zs.end());
            delete m;
        }
    }
    bdd_layer_service = saved;
}

}  // namespace
