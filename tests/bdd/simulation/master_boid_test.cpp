// The boid master: before it exists the shared boid settings only allow the
// drawing; creating it gives each setting its first value through its row;
// its rows write the shared settings, clamped to their ranges (no "Master"
// locking); the set-to-default values.
#include <gtest/gtest.h>

#include <string>

#include "bdd/simulation/master_boid.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {
// The settings live in a global that outlives the master object, so TearDown resets them to keep
// one test's values from reaching the next.
class MasterBoid : public object_model_test {
protected:
    void TearDown() override
    {
        g_master_boid = {};
        object_model_test::TearDown();
    }
};
}  // namespace

TEST_F(MasterBoid, CreationGivesTheSharedSettingsTheirFirstValues)
{
    g_master_boid = {};
    // A reference, not a copy: the checks after creation see what the new object wrote into the
    // same global.
    const master_boid_settings& g = g_master_boid;
    // Before the object: drawing allowed, everything else off.
    EXPECT_FALSE(g.parallel_allow);
    EXPECT_FALSE(g.draw_force);
    EXPECT_EQ(g.distance_scale, 0.f);
    for (INT32 s : {g.draw_net, g.repulse_draw, g.flocking_draw, g.steering_draw})
        EXPECT_EQ(s, MASTER_BOID_DRAW_ALLOW);

    auto* m = c_obj_ui::obj_new<c_master_boid>(c_root::root);
    ASSERT_NE(m, nullptr);
    // The number of rows registered must match the enum's count, so a row added to only one of
    // them shows up here.
    EXPECT_EQ(m->_params.nb, c_master_boid::PARAM_NB);
    EXPECT_TRUE(g.parallel_allow);
    EXPECT_FALSE(g.parallel_min_nb_force);
    EXPECT_EQ(g.parallel_min_nb_alive, 64);
    EXPECT_EQ(g.parallel_lock_method, 2);
    // Forces drawn and the net where modules allow it, no living box.
    EXPECT_FALSE(g.box_draw);
    EXPECT_FALSE(g.box_draw_force);
    EXPECT_TRUE(g.draw_force);
    EXPECT_EQ(g.draw_net, MASTER_BOID_DRAW_ALLOW);
    for (FLOAT32 scale : {g.distance_scale, g.repulse_distance_scale, g.flocking_distance_scale,
                          g.steering_distance_scale})
        EXPECT_EQ(scale, 1.f);
    EXPECT_TRUE(g.repulse && g.flocking && g.steering);
    delete m;
}

TEST_F(MasterBoid, RowsWriteTheSharedSettingsWithinTheirRanges)
{
    auto* m = c_obj_ui::obj_new<c_master_boid>(c_root::root);
    ASSERT_NE(m, nullptr);
    const master_boid_settings& g = g_master_boid;
    // The cases run in order on one object, so a later case for the same row starts from the
    // earlier result. Out-of-range input is moved to the nearest limit: 3 becomes 8 for
    // parallel_min_nb_alive, whereas 200 stays, and -2 becomes 0 for a distance scale.
    const struct {
        const char* row;
        const char* text;
        const void* value;
        double want;
    } cases[] = {
        {"parallel_lock_method", "BY_CONTACT", &g.parallel_lock_method, 3},
        {"parallel_lock_method", "0", &g.parallel_lock_method, 1},  // "Master" is out of range
        {"draw_net", "FORCE", &g.draw_net, MASTER_BOID_DRAW_FORCE},
        {"steering_draw", "NO", &g.steering_draw, MASTER_BOID_DRAW_NO},
        {"parallel_min_nb_alive", "3", &g.parallel_min_nb_alive, 8},
        {"parallel_min_nb_alive", "200", &g.parallel_min_nb_alive, 200},
        {"repulse_distance_scale", "-2", &g.repulse_distance_scale, 0},
        {"flocking_distance_scale", "2.5", &g.flocking_distance_scale, 2.5},
        {"box_draw", "ON", &g.box_draw, 1},
        {"parallel_allow", "OFF", &g.parallel_allow, 0},
    };
    for (const auto& c : cases) {
        c_param* p = m->_params.get_param_by_name(c.row);
        ASSERT_NE(p, nullptr) << c.row;
        p->set_value_from_str(c.text);
        double got;
        // The table keeps only an untyped address, so the type is recovered by comparing
        // addresses. A new bool or FLOAT32 setting in the table has to be added to these tests, or
        // it is read as an INT32.
        if (c.value == &g.box_draw || c.value == &g.parallel_allow)
            got = *static_cast<const bool*>(c.value);
        else if (c.value == &g.repulse_distance_scale || c.value == &g.flocking_distance_scale)
            got = *static_cast<const FLOAT32*>(c.value);
        else
            got = *static_cast<const INT32*>(c.value);
        EXPECT_EQ(got, c.want) << c.row << " = " << c.text;
    }
    // The number dialog's "Default".
    const struct {
        const char* row;
        double want;
    } defaults[] = {{"parallel_allow", 0}, {"parallel_min_nb_alive", 12}, {"parallel_lock_method", 3},
                    {"box_draw", 1},       {"draw_force", 0},             {"distance_scale", 0}};
    // These values are separate from the ones creation gives: parallel_min_nb_alive goes from the
    // 200 left by the loop above to 12, not to the initial 64, and distance_scale goes to 0 where
    // creation gives 1.
    for (const auto& d : defaults) {
        c_param* p = m->_params.get_param_by_name(d.row);
        ASSERT_NE(p, nullptr) << d.row;
        p->set_to_def();
        // Read back through the row itself, so one comparison as a double serves the bool, integer
        // and float rows alike.
        EXPECT_EQ(p->get_value_as_double(), d.want) << d.row;
    }
    delete m;
}
