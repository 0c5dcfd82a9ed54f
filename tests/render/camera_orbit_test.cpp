// The view camera's orbiting timer: its first step counts from the clock's
// reset, so cameras sharing the clock orbit in phase from their first
// update; later steps count from the previous time, an unchanged time adds
// nothing, and a clock gone back restarts from its reset.
#include <gtest/gtest.h>

#include "base/clock.h"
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
        object_model_test::TearDown();
    }
    FLOAT64 time_saved = clock_time, origin_saved = time_origin, reset_saved = clock_reset_time;
};

TEST_F(CameraOrbit, FirstStepCountsFromTheClocksReset)
{
    // The clock was last reset at 10; its origin is another time.
    clock_reset_time = 10;
    time_origin = 4;
    struct step {
        FLOAT64 time;
        double phase;  // translation phase x after the step
    } const steps[] = {
        {12.5, 2.5},  // first update: 12.5 - 10
        {13, 3},      // 0.5 later
        {13, 3},      // unchanged time
        {11, 1},      // the clock went back: restart, 11 - 10
    };
    c_quorvelcam cam;
    cam.orbiting = true;
    cam.orbiting_play = true;
    cam.orbiting_time_factor = 1;
    cam.tra_sin[0][0] = 1;  // x frequency
    for (const step& s : steps) {
        clock_time = s.time;
        cam.prepare();
        EXPECT_DOUBLE_EQ(cam.phase[0], s.phase) << "at " << s.time;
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
