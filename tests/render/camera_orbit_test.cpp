// The view camera's orbiting timer: its first step counts from the clock's
// reset, so cameras sharing the clock orbit in phase from their first
// update; later steps count from the previous time, a clock that stands
// goes on at the last pace once a frame, and a clock gone back restarts from
// its reset.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "gol/core/frame_counter.h"
#include "object/object_model_fixture.h"
#include "render/camera.h"

namespace {

class CameraOrbit : public object_model_test {
protected:
    void TearDown() override
    {
        clock_time = time_saved;
        time_origin = origin_saved;
        clock_reset_time = reset_saved;
        frame_render_index = frame_saved;
        object_model_test::TearDown();
    }
    FLOAT64 time_saved = clock_time, origin_saved = time_origin, reset_saved = clock_reset_time;
    INT32 frame_saved = frame_render_index;
};

TEST_F(CameraOrbit, FirstStepCountsFromTheClocksReset)
{
    // The clock was last reset at 10; its origin is another time.
    clock_reset_time = 10;
    time_origin = 4;
    struct step {
        INT32 frame;
        FLOAT64 time;
        double phase;  // translation phase x after the step
    } const steps[] = {
        {1, 12.5, 2.5},  // first update: 12.5 - 10
        {2, 13, 3},      // 0.5 later
        {2, 13, 3},      // the same frame again (the other eye): nothing
        {3, 13, 3.5},    // the clock stands: the last 0.5 again
        {4, 13, 4},      // and again
        {4, 13, 4},      // once a frame
        {5, 13.25, 4.25},
        {6, 11, 1},      // the clock went back: restart, 11 - 10
    };
    c_quorvelcam cam;
    cam.orbiting = true;
    cam.orbiting_play = true;
    cam.orbiting_time_factor = 1;
    cam.tra_sin[0][0] = 1;  // x frequency
    for (const step& s : steps) {
        frame_render_index = s.frame;
        clock_time = s.time;
        cam.prepare();
        EXPECT_DOUBLE_EQ(cam.phase[0], s.phase) << "frame " << s.frame << " at " << s.time;
    }
    // A second camera made later is in phase with the first.
    clock_time = 11;
    c_quorvelcam other;
    other.orbiting = true;
    other.tra_sin[0][0] = 1;
    other.prepare();
    EXPECT_DOUBLE_EQ(other.phase[0], cam.phase[0]);
}

// A clock gone back clears the phases only while the orbit plays: paused,
// the camera keeps its phases through the restart.
TEST_F(CameraOrbit, PausedOrbitKeepsItsPhasesThroughARestart)
{
    // The clock was last reset at 10; its origin is another time.
    clock_reset_time = 10;
    time_origin = 4;
    c_quorvelcam cam;
    cam.orbiting = true;
    cam.orbiting_play = false;
    cam.orbiting_time_factor = 1;
    for (INT32 i = 0; i < 3; i++) {
        cam.tra_sin[i][0] = i == 0 ? 1 : 0;
        cam.rot_orbit[i][0] = cam.rot_orbit[i][1] = 0;
    }
    for (INT32 i = 0; i < 9; i++)
        cam.phase[i] = 0.5 + i;
    clock_time = 12;
    cam.prepare();
    clock_time = 11;  // gone back: a restart
    cam.prepare();
    for (INT32 i = 0; i < 9; i++)
        EXPECT_DOUBLE_EQ(cam.phase[i], 0.5 + i) << "phase " << i;
    // Playing, the same restart clears them before the step.
    cam.orbiting_play = true;
    clock_time = 12;
    cam.prepare();
    clock_time = 11;
    cam.prepare();
    EXPECT_DOUBLE_EQ(cam.phase[0], 1);
    for (INT32 i = 1; i < 9; i++)
        EXPECT_DOUBLE_EQ(cam.phase[i], 0) << "phase " << i;
}

}  // namespace
