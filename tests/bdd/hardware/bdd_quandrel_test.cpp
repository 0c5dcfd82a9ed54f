// The quandrel navigation module: its 40 rows and their start values, what
// its parameter file holds, and the navigation step it shares with the
// Quandrel object, with its own restart trigger, freeze and camera target,
// over a straight track along z.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bdd/hardware/hardware_modules.h"
#include "bdd/object/quandrel.h"
#include "common/case_folder.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

using qvk_test::case_folder;

// Element e (1-based) along +z, of length lengths[e - 1]; no data when empty.
class straight_track : public c_quandrel_path {
public:
    FLOAT32 track_length = 10;
    bool data = true;
    bool has_data() const override { return data; }
    INT32 element_nb() const override { return 1; }
    FLOAT32 length(INT32) const override { return track_length; }
    void point_tangent_s(INT32, FLOAT32 s, FLOAT32* pos, FLOAT32* tangent) const override
    {
        pos[0] = pos[1] = 0;
        pos[2] = s * track_length;
        tangent[0] = tangent[1] = 0;
        tangent[2] = 1;
    }
    void coor_to_world(INT32, FLOAT32 s, FLOAT32 y, FLOAT32 t, FLOAT32* out) const override
    {
        out[0] = t;
        out[1] = y;
        out[2] = s * track_length;
    }
};

class BddQuandrel : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        q = static_cast<c_bdd_quandrel*>(c_bdd_quandrel::get_factory()->create());
        ASSERT_NE(q, nullptr);
    }
    void TearDown() override
    {
        delete q;
        object_model_test::TearDown();
    }
    c_bdd_quandrel* q = nullptr;
    straight_track track;
};

}  // namespace

TEST_F(BddQuandrel, RowsAndWhatItsFileHolds)
{
    EXPECT_EQ(q->_params.nb, c_bdd_quandrel::ROW_NB);
    EXPECT_EQ(q->tube_channel, 1);
    EXPECT_EQ(q->hmd_yaw, 0);
    EXPECT_EQ(q->hmd_pitch, 0);
    EXPECT_EQ(q->hmd_roll, 0);
    EXPECT_FALSE(q->_active);
    EXPECT_TRUE(q->module_form);
    case_folder dir;
    const std::string file = (dir.path() / "nav.bdd_quandrel").string();
    q->tube_channel = 3;
    ASSERT_EQ(q->save_to_this_file(file.c_str()), 0);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    const std::string saved = text.str();
    EXPECT_NE(saved.find("tube_channel = 3"), std::string::npos) << saved;
    for (const char* absent : {"In...", "Out...", "Navigation In...", "cam_x", "cam_target_x", "speed", "s_size"})
        EXPECT_EQ(saved.find(absent), std::string::npos) << absent << "\n" << saved;
}

TEST_F(BddQuandrel, NavigationStepOfTheModule)
{
    q->path = &track;
    q->forward = 1;
    q->tra_factor = 2;
    q->t_size = 1;
    // The first step counts as a clock restart (dt from the reference).
    q->navigation_step(1.0, 0.5);
    EXPECT_DOUBLE_EQ(q->dt, 0.5);
    EXPECT_FLOAT_EQ(q->s, 1) << "forward 1 x tra_factor 2 x dt 0.5";
    EXPECT_FLOAT_EQ(q->s_normalized, 0.1f);
    EXPECT_FLOAT_EQ(q->s_size, 10);
    EXPECT_FLOAT_EQ(q->cam_target_z, 1) << "the previous camera position + the track direction";
    EXPECT_FLOAT_EQ(q->cam_z, 1);
    // Wrapping at the end of the track and below 0.
    q->s = 9.5f;
    q->navigation_step(1.5, 0);
    EXPECT_NEAR(q->s, 0.5f, 1e-5);
    q->forward = -1;
    q->navigation_step(2.0, 0);
    EXPECT_NEAR(q->s, 9.5f, 1e-5);
    // Frozen: nothing moves; the restart trigger goes back to 0 and clears.
    q->freeze_position = true;
    q->navigation_step(2.5, 0);
    EXPECT_NEAR(q->s, 9.5f, 1e-5);
    EXPECT_EQ(q->phase_in_front, 0);
    q->freeze_position = false;
    q->restart_trig = true;
    q->forward = 0;
    q->navigation_step(3.0, 0);
    EXPECT_EQ(q->s, 0);
    EXPECT_FALSE(q->restart_trig);
    EXPECT_NEAR(q->speed, 9.5f / 0.5f, 1e-3) << "the camera jumped back to the start";
}

TEST_F(BddQuandrel, SteeringKeepsTInsideTheTubeAndTheCameraLagsOneStep)
{
    q->path = &track;
    q->navigation_with_ship = true;
    q->forward = 1;
    q->tra_factor = 4;
    q->t_size = 0.5f;
    q->rot_factor = 1;
    q->left_right = -1;  // turns the ship by +dt a step
    q->navigation_step(1.0, 0.75);
    const FLOAT32 ship_1 = q->angle_ship;
    EXPECT_FLOAT_EQ(ship_1, 0.25f);
    EXPECT_FLOAT_EQ(q->cam_yaw, 0.5f) << "angle_camera was 0 before this step";
    q->navigation_step(1.25, 0);
    EXPECT_FLOAT_EQ(q->cam_yaw, -ship_1 + 0.5f) << "the yaw takes the ship heading of the step before";
    for (double time = 1.5; time < 4; time += 0.25) {
        q->navigation_step(time, 0);
        EXPECT_LE(q->t, 0.5f);
        EXPECT_GE(q->t, -0.5f);
    }
    // A track without a take stops the step before anything moves.
    track.data = false;
    const FLOAT32 s_before = q->s;
    q->navigation_step(5.0, 0);
    EXPECT_EQ(q->s_size, 0);
    EXPECT_EQ(q->s, s_before);
}
