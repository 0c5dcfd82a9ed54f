// The film object: its table, the run with a fixed step, the shoot start
// through the save dialog, the numbered names, the panoramic step, the end of
// a run, the frozen clock while not running and the restart past Stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/clock.h"
#include "files/pref_table_check.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "base/print.h"
#include "base/print_probe.h"
#include "render/frame_pass.h"
#include "render/snapshot.h"
#include "ui/snap.h"

using namespace pref_table;

namespace {

// The tests drive c_snap with made-up time and a made-up dialog: the hooks set in SetUp read these
// two globals at each call, so assigning fake_now moves real time. A test sets the fields a user
// would set, then calls update or advance_time and reads back the film time, the frame index and
// the switches. c_snap keeps its hooks, base_name, real_stamp and instance in static members,
// which outlive a single object. A test that replaces a global service table or hook therefore
// puts it back itself.
double fake_now = 0;
std::string dialog_answer;

class Snap : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        fake_now = 0;
        dialog_answer = "/films/shot";
        c_snap::real_time_now = [] { return fake_now; };
        // The return value tells whether a name was chosen: an empty dialog_answer still sets the
        // name but returns false, which stands for a cancelled dialog.
        c_snap::ask_base_name = [](o_str& name) {
            name.set(dialog_answer.c_str());
            return !dialog_answer.empty();
        };
        c_snap::view_height = [] { return 0; };
    }
};

TEST_F(Snap, TableRowsAndStartState)
{
    // Creating the object fills c_snap::instance and deleting it clears the pointer again; both
    // ends are checked here.
    c_snap* s = c_obj_ui::obj_new<c_snap>(c_root::root);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(c_snap::instance, s);
    EXPECT_STREQ(c_snap::get_factory()->class_name.c_str(), "snap");
    // Each row is tied to the address of its field, so a row bound to the wrong member fails even
    // when its name and range are right.
    check_table(s, {
        off("Active", &s->Active),
        off("Run", &s->Run),
        off("Shoot", &s->Shoot),
        symbolic("type", 0, 1, {"Simple", "Multiple", "Panoramic"}, reinterpret_cast<const UINT32*>(&s->type)),
        int32("pano_size_x", 1, 0, INT32_LOW, INT32_HIGH, &s->pano_size_x),
        fp32("Line_pos", 0.5, 0, -FP32_HIGH, FP32_HIGH, &s->Line_pos),
        {kind::value, "Start", (UINT32)param_type::TimeCode, 123, 0, -FP32_HIGH, FP32_HIGH, &s->Start},
        fp32("Stop", 1, 4, -FP32_HIGH, FP32_HIGH, &s->Stop),
        fp32("Step", 0.04, 0.1, -FP32_HIGH, FP32_HIGH, &s->Step),
        int32("Preroll", 0, 10, 0, INT32_HIGH, &s->Preroll),
        {kind::value, "Current", (UINT32)param_type::TimeCode, 0, 1, -FP32_HIGH, FP32_HIGH, &s->Current},
        read_only("Frame_index", param_type::Int32, &s->Frame_index),
        off("load_frames", &s->load_frames),
        int32("file_start_number", 1, 0, 0, INT32_HIGH, &s->file_start_number),
    });
    EXPECT_FALSE(s->is_active_flag());
    delete s;
    EXPECT_EQ(c_snap::instance, nullptr);
}

TEST_F(Snap, ShootingRunsWithTheFixedStepAndNamesFramesFromOne)
{
    c_snap s;
    s.Start = 0;
    s.Stop = 1;
    s.Step = 0.04f;
    s.Run = true;
    s.Shoot = true;
    // One update both starts the shoot and takes its first step, so Current is already 0.04 and
    // not Start.
    s.update();
    ASSERT_TRUE(s.is_shooting());
    EXPECT_TRUE(s.is_active_flag());
    EXPECT_STREQ(c_snap::base_name.c_str(), "/films/shot");
    // The first step reaches 0.04: frame 1.
    EXPECT_NEAR(s.Current, 0.04, 1e-6);
    EXPECT_EQ(s.Frame_index, 1);
    EXPECT_STREQ(s.frame_file_name().c_str(), "/films/shot000001");
    // The program's clock follows the film time during a shoot: fake_now is still 0 here, yet the
    // clock has moved by one step.
    EXPECT_NEAR(clock_time - time_origin, 0.04, 1e-6);
    s.update();
    EXPECT_EQ(s.Frame_index, 2);
    EXPECT_STREQ(s.frame_file_name().c_str(), "/films/shot000002");
    // The number in the name is Frame_index + file_start_number - 1: 2 + 10 - 1 gives 000011, and
    // with the default start of 1 it equals the index.
    s.file_start_number = 10;
    EXPECT_STREQ(s.frame_file_name().c_str(), "/films/shot000011");
    // Run to the end: shooting, Shoot and Active end off.
    INT32 frames = 2;
    // From 0 to 1 in steps of 0.04 is 25 frames, two of them already made above. One frame either
    // way is allowed for float rounding, and the limit of 100 ends the loop if the shoot never
    // stops.
    while (s.is_shooting() && frames < 100) {
        s.update();
        frames++;
    }
    EXPECT_GE(frames, 24);
    EXPECT_LE(frames, 26);
    EXPECT_FALSE(s.Shoot);
    EXPECT_FALSE(s.Active);
    // The end of the shoot cleared Active; the flag is read after one more update, which runs with
    // Active off.
    s.update();
    EXPECT_FALSE(s.is_active_flag());
}

TEST_F(Snap, NoNameFromTheDialogStartsNothing)
{
    dialog_answer.clear();
    c_snap s;
    s.Shoot = true;
    // The refused name also clears Shoot, so the request does not stay pending for the next
    // update.
    s.update();
    EXPECT_FALSE(s.is_shooting());
    EXPECT_FALSE(s.Shoot);
    EXPECT_FALSE(s.Active);
}

TEST_F(Snap, PrerollFramesKeepIndexZero)
{
    c_snap s;
    s.Start = 2;
    s.Stop = 4;
    s.Step = 0.04f;
    s.Preroll = 10;
    s.Shoot = true;
    s.Run = true;
    // The run begins at Start - Preroll x Step = 2 - 10 x 0.04 = 1.6, and this first update steps
    // to 1.64.
    s.update();
    EXPECT_NEAR(s.Current, 1.64, 1e-5);
    EXPECT_EQ(s.Frame_index, 0);
    // Eight more steps give 1.64 + 8 x 0.04 = 1.96, still before Start, so the index stays 0. The
    // tolerance is wider than above because the float error adds up over the steps.
    for (int i = 0; i < 8; i++)
        s.update();
    EXPECT_NEAR(s.Current, 1.96, 1e-4);
    EXPECT_EQ(s.Frame_index, 0);
    // Frame_index 0 at frame end: nothing is saved.
    char folder[] = "/tmp/qvk_snap_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The name is replaced only after the updates, since the shoot's start had set it from the
    // dialog; a frame saved by mistake would now land in the empty folder.
    c_snap::base_name.set((std::string(folder) + "/shot").c_str());
    s.do_shoot(0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

TEST_F(Snap, PanoramicStepAndFrozenClockWhileNotRunning)
{
    c_snap s;
    s.type = c_snap::TYPE_PANORAMIC;
    s.Start = 0;
    s.Stop = 10;
    s.pano_size_x = 500;
    s.Active = true;
    // Panoramic type works out Step itself: the range of 10 spread over 500 columns gives 0.02.
    s.update();
    EXPECT_FLOAT_EQ(s.Step, 0.02f);
    EXPECT_TRUE(s.is_active_flag());
    // Not running: the film time stands, the stamp follows real time.
    const FLOAT32 current = s.Current;
    // The stamp has to follow real time even while the film stands still. Otherwise the first
    // running update would add the whole 3.5 s instead of the 0.5 s since the stamp.
    fake_now = 3;
    s.update();
    EXPECT_EQ(s.Current, current);
    EXPECT_EQ(c_snap::real_stamp, 3);
    // Running without shooting: real time advances it.
    s.Run = true;
    fake_now = 3.5;
    s.update();
    EXPECT_NEAR(s.Current, current + 0.5, 1e-5);
}

TEST_F(Snap, PastStopRestartsAtStartMinusPreroll)
{
    c_snap s;
    s.Start = 1;
    s.Stop = 2;
    s.Step = 0.1f;
    s.Preroll = 2;
    s.Active = true;
    s.Run = true;
    s.update();
    s.Current = 5;
    // Calling advance_time directly shows the restart alone: Current goes to 1 - 2 x 0.1 = 0.8,
    // the index to 0, and the return value is 0.
    EXPECT_EQ(s.advance_time(), 0);
    EXPECT_NEAR(s.Current, 0.8, 1e-6);
    EXPECT_EQ(s.Frame_index, 0);
}

TEST_F(Snap, RunSwitchesAndRewind)
{
    c_snap s;
    EXPECT_TRUE(s.toggle_run());
    EXPECT_TRUE(s.Run);
    s.Start = 3;
    s.Step = 0.5f;
    s.Preroll = 2;
    // Rewind also switches the run off. The target is 3 - 2 x 0.5 = 2, which floats hold exactly,
    // hence the exact comparison.
    s.rewind();
    EXPECT_FALSE(s.run_state);
    EXPECT_FALSE(s.Run);
    EXPECT_EQ(s.Current, 2.0f);
    // With no run going, arming is a plain toggle: the second call takes the first back.
    s.arm_sound_stop();
    EXPECT_TRUE(s.sound_stop_armed);
    s.arm_sound_stop();
    EXPECT_FALSE(s.sound_stop_armed);
}

// Armed during a run: the run stops and starts again from Start - Preroll x
// Step; the run's end disarms and stops the sounds (none play here: the
// notice says so).
TEST_F(Snap, TheSoundStopArmedEndsWithTheRun)
{
    c_snap s;
    s.Active = true;
    // This update, with Run still off, brings the real-time stamp to fake_now, so the steps below
    // are measured from there.
    s.update();
    s.Start = 0;
    s.Stop = 0.1f;
    s.Step = 0.04f;
    s.Current = 0.05f;
    s.set_run(true);
    s.arm_sound_stop();
    EXPECT_TRUE(s.sound_stop_armed);
    EXPECT_FALSE(s.run_state);
    EXPECT_EQ(s.Current, 0.0f);
    s.set_run(true);
    // Each pass adds 0.04 s of real time, so Current goes 0.04, 0.08, 0.12 and passes Stop (0.1)
    // on the third; the fourth pass is only a margin.
    for (int k = 0; k < 4 && s.sound_stop_armed; k++) {
        fake_now += 0.04;
        s.advance_time();
    }
    EXPECT_FALSE(s.sound_stop_armed);
    EXPECT_GE(s.Current, s.Stop);
    EXPECT_NE(std::string(print_get_message()).find("stop_played_sounds() no sound output on this system"),
              std::string::npos)
        << print_get_message();
}

}  // namespace


namespace {

TEST_F(Snap, LoadingFramesWithoutAnImageEndsTheShoot)
{
    // The image source is a global function pointer, so it is saved here and restored at the end.
    // The checks between are EXPECTs, which do not leave the test early and skip the restore.
    c_img_2d* (*saved)(INT32) = snapshot_bank_image;
    snapshot_bank_image = [](INT32) -> c_img_2d* { return nullptr; };
    c_snap s;
    s.load_frames = true;
    s.Start = 0;
    s.Stop = 1;
    s.Shoot = true;
    s.update();
    EXPECT_FALSE(s.is_shooting());
    EXPECT_FALSE(s.Shoot);
    bool told = false;
    // The message need not be the newest one, so nine history entries are searched and one hit is
    // enough.
    for (int k = 1; k < 10; k++)
        told |= std::string(print_history_text(k)).find("Can't load image for shooting") != std::string::npos;
    EXPECT_TRUE(told);
    snapshot_bank_image = saved;
}

}  // namespace

// The frame start's update mutes the object's own on/off lines ("Shoot")
// and leaves the mute as it found it; "Snap run" still says each change.
TEST_F(Snap, FrameStartUpdateMutesTheObjectsSwitchLine)
{
    // snap_plug changes the global service table; the whole table is kept so that later tests get
    // it back unchanged.
    const render_services saved = render_service;
    snap_plug();
    c_snap s;
    ASSERT_EQ(c_snap::instance, &s);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        // A new probe for each pass keeps the lines of the "on" pass from satisfying the checks of
        // the "off" pass.
        print_probe probe;
        s.Active = on;
        render_service.snap_update();
        EXPECT_EQ(s.is_active_flag(), on);
        EXPECT_FALSE(probe.has("Switch Shoot")) << "muted";
        EXPECT_TRUE(probe.has("Switch Snap run"));
        EXPECT_FALSE(c_obj_ui::switch_print_silent) << "the mute is given back";
    }
    render_service = saved;
}
