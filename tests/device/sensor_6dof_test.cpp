// The tracker base (open, close, poll), the sensor channels, the sub-file
// names and the six-axis sensor's processing, camera moves and matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/print_probe.h"
#include "base/repeat_rule_on.h"
#include "device/sensor_6dof.h"
#include "device/tracker_base.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/camera.h"
#include "tree/trax_averager.h"

namespace {

// A tracker whose open answers a chosen value and which counts its calls.
class probe_tracker : public c_tracker {
public:
    // Borrows the base class's factory, so the probe needs none of its own.
    probe_tracker() : c_tracker(c_tracker::get_factory()) {}
    INT32 open() override
    {
        opens++;
        return answer;
    }
    void close() override { closes++; }
    void poll() override { polls++; }
    // What open() returns: 0 counts as opened, -1 as failed.
    INT32 answer = 0;
    INT32 opens = 0, closes = 0, polls = 0;
};

using TrackerBase = object_model_test;

TEST_F(TrackerBase, FailedOpenClearsTheWishWithoutClose)
{
    probe_tracker t;
    t.answer = -1;
    t.want_open = true;
    // The failed open takes want_open down, so the second update has nothing to try. close() isn't
    // called, as nothing was opened.
    t.update();
    EXPECT_EQ(t.opens, 1);
    EXPECT_FALSE(t.want_open);
    EXPECT_FALSE(t.is_open);
    EXPECT_EQ(t.closes, 0);
    t.update();
    EXPECT_EQ(t.opens, 1);  // not retried
}

TEST_F(TrackerBase, InactiveOpenDeviceIsNotPolledAndCloseStillRuns)
{
    probe_tracker t;
    // Only polling depends on _active. The device still opens while inactive, and switching it
    // active later polls it without a second open.
    t._active = 0;
    t.want_open = true;
    t.update();
    EXPECT_TRUE(t.is_open);
    EXPECT_EQ(t.polls, 0);
    t._active = 1;
    t.update();
    EXPECT_EQ(t.polls, 1);
    EXPECT_EQ(t.opens, 1);
    // Closing follows want_open even while inactive, otherwise a device switched off could not be
    // let go. The update after that finds is_open already false and doesn't close again.
    t._active = 0;
    t.want_open = false;
    t.update();
    EXPECT_EQ(t.closes, 1);
    EXPECT_FALSE(t.is_open);
    t.update();
    EXPECT_EQ(t.closes, 1);
}

TEST_F(TrackerBase, SensorColoursAndSubFileNames)
{
    c_sensor three(3);
    ASSERT_EQ(three.count, 3);
    // Three channels get pure red, green and blue.
    const FLOAT32 rgb[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (INT32 i = 0; i < 3; i++) {
        EXPECT_EQ(three.values[i], 0);
        for (INT32 k = 0; k < 4; k++)
            EXPECT_EQ(three.filters[i].colour[k], rgb[i][k]);
    }
    // Six channels get a ramp of red instead, i / 6: channel 0 is black, channel 3 is 0.5 and the
    // last one 0.83, short of full red.
    c_sensor six(6);
    for (INT32 i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(six.filters[i].colour[0], i / 6.0f);
        EXPECT_EQ(six.filters[i].colour[1], 0);
        EXPECT_EQ(six.filters[i].colour[2], 0);
        EXPECT_EQ(six.filters[i].colour[3], 1);
    }
    o_str name;
    // The index becomes a letter, 0 for a and 1 for b, added after a dot. An empty base name and a
    // null one both leave just that suffix.
    tracker_sub_file_name(name, "", 1);
    EXPECT_STREQ(name.c_str(), ".b");
    tracker_sub_file_name(name, nullptr, 0);
    EXPECT_STREQ(name.c_str(), ".a");
    tracker_sub_file_name(name, "x.magellan", 0);
    EXPECT_STREQ(name.c_str(), "x.magellan.a");
}

class Sensor6dof : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // These clocks are globals shared by the whole test program, so TearDown puts them back.
        saved_time = clock_time;
        saved_last = time_last;
        saved_reset = clock_reset_time;
        // With all three at 10, a first step of 0.02 counts from the reset and gives 0.02 too.
        clock_time = 10;
        time_last = 10;
        clock_reset_time = 10;
    }
    void TearDown() override
    {
        // The cameras made the interface camera are locals of the test bodies and are gone by now,
        // so the pointer must not stay for the next test.
        c_quorvelcam::ui = nullptr;
        clock_time = saved_time;
        time_last = saved_last;
        clock_reset_time = saved_reset;
        object_model_test::TearDown();
    }
    // One processing at clock_time + dt.
    void step(c_sensor_6dof& s, double dt)
    {
        // time_last is not moved along, yet each step still gives the sensor its dt: going
        // forward, it counts from the time of its own previous processing.
        clock_time += dt;
        s.process();
    }
    double saved_time = 0, saved_last = 0, saved_reset = 0;
};

TEST_F(Sensor6dof, ParametersAndInitialValues)
{
    c_sensor_6dof s;
    EXPECT_EQ(s._params.nb, c_sensor_6dof::PARAM_NB);
    EXPECT_STREQ(s.get_class_name(), "sensor_6dof");
    EXPECT_STREQ(s.get_file_ext(), "sensor_6dof");
    EXPECT_STREQ(s._params.get_param(0)->get_name(), "absolute");
    // Positions matter as well as names: the camera tests below fetch their link row by its index,
    // 3.
    EXPECT_STREQ(s._params.get_param(97)->get_name(), "touch_8");
    EXPECT_EQ(s.rotation_order, 5);
    EXPECT_EQ(s.vibrate_len, 1000);
    EXPECT_EQ(s.translation_bias, 0.5f);
    EXPECT_TRUE(s.camera_influence_tra);
    EXPECT_EQ(s.m[0], 1);
    EXPECT_EQ(s.m[1], 0);
}

TEST_F(Sensor6dof, RelativeInputGivesSpeedAndFrameDisplacement)
{
    c_sensor_6dof s;
    s.translation_in_x = 1;
    step(s, 0.02);  // first: against the clock's reset
    for (INT32 frame = 0; frame < 3; frame++) {
        step(s, 0.02);
        EXPECT_FLOAT_EQ(s.translation_speed_x, 1);
        // An input of 1 is a speed of 1 per second, so a frame of 0.02 s moves by 0.02.
        EXPECT_NEAR(s.translation_x, 0.02f, 1e-6);
        EXPECT_EQ(s.translation_y, 0);
        EXPECT_EQ(s.rotation_x, 0);
    }
}

// The time step over a clock that goes back: the first processing (the last
// time starts at the largest float) and a clock gone back count from the
// clock's last reset, not from the previous frame; 0 when the time lies
// before the reset too; an unchanged time keeps the last step. A row a
// processing, the relative input 1 giving translation_x = dt.
TEST_F(Sensor6dof, AClockGoneBackStepsFromItsReset)
{
    // One sensor goes through all the rows, as each step depends on the time the row before left
    // in it. At "gone back, reset at 2" the time falls from 10.75 to 3.0, and the step is 3.0 -
    // 2.0 = 1.0, not the 0.125 since time_last. At 1.5 the reset at 2.0 is still ahead, so the
    // step is 0 and not negative.
    c_sensor_6dof s;
    s.translation_in_x = 1;
    struct step_case {
        const char* name;
        double time, previous, reset;  // clock_time, time_last, clock_reset_time
        double dt;
    } const cases[] = {
        {"first, from the reset", 10.5, 10.4, 10.0, 0.5},
        {"forward", 10.75, 10.5, 10.0, 0.25},
        {"unchanged: the step stays", 10.75, 10.75, 10.0, 0.25},
        {"gone back, reset at 2", 3.0, 2.875, 2.0, 1.0},
        {"on from there", 3.5, 3.0, 2.0, 0.5},
        {"gone back before the reset", 1.5, 1.25, 2.0, 0.0},
    };
    for (const step_case& c : cases) {
        clock_time = c.time;
        time_last = c.previous;
        clock_reset_time = c.reset;
        s.process();
        // The expected steps are exact in binary, so they can be compared without a tolerance.
        EXPECT_EQ(s.dt, c.dt) << c.name;
        EXPECT_FLOAT_EQ(s.translation_x, static_cast<FLOAT32>(c.dt)) << c.name;
    }
}

TEST_F(Sensor6dof, BiasOffsetTriggerAndNanFilter)
{
    c_sensor_6dof s;
    // The bias sets what an input of 0.5 becomes: 0.7 here. The initial bias of 0.5 leaves it at
    // 0.5.
    s.translation_bias = 0.7f;
    s.translation_in_x = 0.5f;
    step(s, 0.02);
    EXPECT_NEAR(s.translation_speed_x, 0.7f, 1e-5);

    s.translation_bias = 0.5f;
    s.translation_in_y = 0.3f;
    // The trigger takes the present inputs, 0.5 and 0.3, as the rest position, so the same inputs
    // now give 0. It clears itself after one processing.
    s.translation_offset_trig = true;
    step(s, 0.02);
    EXPECT_NEAR(s.translation_speed_x, 0, 1e-6);
    EXPECT_NEAR(s.translation_y, 0, 1e-6);
    EXPECT_FALSE(s.translation_offset_trig);

    // A NaN filter setting is no different from the factor: both kinds of
    // channel keep theirs, and nothing is said.
    s.translation_filter = 0.5f;
    s.rotation_filter = 0.25f;
    step(s, 0.02);
    // Channels 0 to 2 are the translation and take translation_filter; 3 to 5 are the rotation and
    // take rotation_filter.
    const FLOAT32 kept[6] = {0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f};
    for (INT32 c = 0; c < 6; c++)
        EXPECT_EQ(s.sensor->filters[c].factor, kept[c]) << "channel " << c;
    // NaN is unequal to everything, itself included. A plain "setting != factor" test would be
    // true at every frame and carry the NaN into the filter, where it would spoil the outputs from
    // then on.
    s.translation_filter = std::numeric_limits<FLOAT32>::quiet_NaN();
    s.rotation_filter = std::numeric_limits<FLOAT32>::quiet_NaN();
    for (INT32 frame = 0; frame < 3; frame++) {
        print_probe probe;
        step(s, 0.02);
        EXPECT_TRUE(probe.quiet()) << "frame " << frame << ": " << probe.lines().front();
        for (INT32 c = 0; c < 6; c++)
            EXPECT_EQ(s.sensor->filters[c].factor, kept[c]) << "frame " << frame << ", channel " << c;
    }
}

TEST_F(Sensor6dof, AbsoluteModeSpeedIsValueOverTimeStep)
{
    c_sensor_6dof s;
    // An absolute input is the position itself and passes straight to the output. The speed is
    // that value over the step, 2 / 0.5 = 4 and 0.5 / 0.5 = 1, though the input doesn't change
    // between the two steps.
    s.absolute = true;
    s.translation_in_z = 2;
    s.rotation_in_roll = 0.5f;
    step(s, 0.5);
    step(s, 0.5);
    EXPECT_FLOAT_EQ(s.translation_z, 2);
    EXPECT_FLOAT_EQ(s.translation_speed_z, 4);
    EXPECT_FLOAT_EQ(s.rotation_z, 0.5f);
    EXPECT_FLOAT_EQ(s.rotation_speed_z, 1);
}

TEST_F(Sensor6dof, ButtonOneResetsOrbitingAndFlyingCameras)
{
    c_quorvelcam cam;
    cam.become_ui();
    c_sensor_6dof s;
    s.camera_influence = true;
    s.button[0] = true;
    // Each value is moved off what the reset gives, so a field the button forgets would show.
    cam.focal = 20;
    cam.tra[2] = 7;
    cam.ortho_size = 2;
    cam.pitch = 3;
    cam.rot[1] = 4;
    cam.sca[0] = 5;
    step(s, 0.02);
    EXPECT_EQ(cam.focal, 60);
    EXPECT_FLOAT_EQ(cam.tra[2], -3.33f);
    EXPECT_EQ(cam.ortho_size, 8);
    EXPECT_EQ(cam.pitch, 0);
    EXPECT_EQ(cam.rot[1], 0);
    EXPECT_EQ(cam.sca[0], 1);

    // A flying camera is placed by its matrix, so here the reset goes to m: an identity, whose
    // ones are at the multiples of 5, with -3 at index 14, the z translation.
    cam.flying = true;
    cam.m[5] = 9;
    cam.m[12] = 4;
    step(s, 0.02);
    for (INT32 k = 0; k < 16; k++)
        EXPECT_EQ(cam.m[k], k == 14 ? -3.0f : (k % 5 == 0 ? 1.0f : 0.0f)) << k;
}

TEST_F(Sensor6dof, ButtonTwoHeldTogglesFlyingEachFrame)
{
    c_quorvelcam cam;
    cam.become_ui();
    c_sensor_6dof s;
    s.camera_influence = true;
    // The button acts while held, not on its push. Three frames toggle flying on, off and on
    // again, so the odd count leaves it on.
    s.button[1] = true;
    print_probe probe;
    for (INT32 frame = 0; frame < 3; frame++)
        step(s, 0.02);
    EXPECT_TRUE(cam.flying);
    EXPECT_EQ(probe.count("Camera Flying "), 3);
}

TEST_F(Sensor6dof, LockedInterfaceCameraIsLeftAloneOutputsStillComputed)
{
    c_quorvelcam cam;
    cam.become_ui();
    // The lock keeps the sensor's hands off the camera: button one would set focal to 60 and the
    // input would turn the view. The sensor's own speed must come out all the same.
    cam.ui_lock = true;
    c_sensor_6dof s;
    s.camera_influence = true;
    s.button[0] = true;
    s.translation_in_x = 1;
    cam.focal = 20;
    const FLOAT32 rot_y = cam.rot[1];
    step(s, 0.02);
    step(s, 0.02);
    EXPECT_EQ(cam.focal, 20);
    EXPECT_EQ(cam.rot[1], rot_y);
    EXPECT_FLOAT_EQ(s.translation_speed_x, 1);
}

TEST_F(Sensor6dof, OrbitingCameraFollowsTranslationOutputs)
{
    c_quorvelcam cam;
    cam.become_ui();
    c_sensor_6dof s;
    s.camera_influence = true;
    s.translation_in_x = 1;
    s.translation_in_y = 0.5f;
    step(s, 0.02);
    // The angles are taken after a first step, so that exactly one step is measured. An x of 1
    // over 0.02 s adds 0.02 to rot[1], and a y of 0.5 takes 0.01 off rot[0], with the sign turned
    // round.
    const FLOAT32 rot_y = cam.rot[1], rot_x = cam.rot[0];
    step(s, 0.02);
    EXPECT_NEAR(cam.rot[1] - rot_y, 0.02f, 1e-6);
    EXPECT_NEAR(cam.rot[0] - rot_x, -0.01f, 1e-6);
}

TEST_F(Sensor6dof, CameraLinkTakesOnlyViewCameras)
{
    c_quorvelcam cam;
    c_sensor_6dof other;
    c_sensor_6dof s;
    s.camera_influence = true;
    s.camera_influence_target = true;
    s.button[0] = true;
    c_param* link = s._params.get_param(3);
    ASSERT_STREQ(link->get_name(), "camera_target->");
    link->attach_obj(&other);
    {
        // Said at each step, the print layer bounding it: once in full,
        // then counted, and in full again after a quiet minute.
        repeat_rule_on rule;
        print_probe probe;
        step(s, 0.02);
        step(s, 0.02);
        EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), "is not a view camera"), 1);
        // 61 s is just over the quiet minute, so the third step's message is printed in full
        // again, making 2 with the first.
        rule.pass(61);
        step(s, 0.02);
        EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), "is not a view camera"), 2);
    }
    // This camera was never made the interface camera, so a focal of 60 proves the button reached
    // it through the link.
    link->attach_obj(&cam);
    cam.focal = 20;
    step(s, 0.02);
    EXPECT_EQ(cam.focal, 60);
}

// The camera the link row shows is deleted: the row reads nothing, the
// sensor drives no camera and attaching its rows again attaches none.
TEST_F(Sensor6dof, ACameraDeletedLeavesTheLinkRowEmpty)
{
    // Held by pointer so that it can be destroyed while the sensor lives on.
    auto cam = std::make_unique<c_quorvelcam>();
    c_sensor_6dof s;
    s.camera_influence = true;
    s.camera_influence_target = true;
    s.button[0] = true;
    c_param* link = s._params.get_param(3);
    link->attach_obj(cam.get());
    cam->focal = 20;
    step(s, 0.02);
    EXPECT_EQ(cam->focal, 60);
    EXPECT_EQ(s.camera_target.get(), cam.get());
    cam.reset();
    EXPECT_EQ(link->more->get_attached_obj(), nullptr);
    EXPECT_EQ(s.camera_target.get(), nullptr);
    // Button one is still down, so this step would write to the camera if the sensor had kept a
    // plain pointer to it.
    step(s, 0.02);
    // Attaching the rows again starts from the sensor's target, which must be empty too, or the
    // deleted camera would come back into the row.
    s.param_attach();
    EXPECT_EQ(link->more->get_attached_obj(), nullptr);
    EXPECT_EQ(s.camera_target.get(), nullptr);
}

TEST_F(Sensor6dof, PoseMatricesBecomeRawInputs)
{
    c_sensor_6dof s;
    // Stored by columns, so the translation is at indices 12 to 14.
    const FLOAT32 translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ASSERT_TRUE(s.set_from_matrix(translation));
    EXPECT_FLOAT_EQ(s.translation_in_x, 1);
    EXPECT_FLOAT_EQ(s.translation_in_y, 2);
    EXPECT_FLOAT_EQ(s.translation_in_z, 3);
    EXPECT_NEAR(s.rotation_in_yaw, 0, 1e-6);
    EXPECT_NEAR(s.rotation_in_pitch, 0, 1e-6);
    EXPECT_NEAR(s.rotation_in_roll, 0, 1e-6);
    EXPECT_EQ(s.m[13], 2);

    // A quarter turn about x, y going to z. Rotations are in whole turns, so 90 degrees is 0.25,
    // and it comes out as yaw with the sign reversed.
    const FLOAT32 about_x[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(s.set_from_matrix(about_x));
    EXPECT_NEAR(s.rotation_in_yaw, -0.25f, 1e-6);
    EXPECT_NEAR(s.rotation_in_pitch, 0, 1e-6);
    EXPECT_NEAR(s.rotation_in_roll, 0, 1e-6);

    // A matrix that can't be decomposed keeps the previous inputs.
    const FLOAT32 flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1};
    EXPECT_FALSE(s.set_from_matrix(flat));
    EXPECT_NEAR(s.rotation_in_yaw, -0.25f, 1e-6);
    // The input stays at the 0 of the matrix before, not 5. Only m takes the refused matrix, so
    // after a false return m and the inputs no longer agree.
    EXPECT_EQ(s.translation_in_x, 0);
    EXPECT_EQ(s.m[12], 5);
}

}  // namespace
