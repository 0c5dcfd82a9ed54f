// The ship: its channels move the user-interface camera; without a usable
// camera each motion tells why it is skipped.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "object/object_model_fixture.h"
#include "render/camera.h"
#include "render/camera_nodes.h"
#include "render/frame_pass.h"

namespace {

class Ship : public object_model_test {
protected:
    void TearDown() override
    {
        // The camera pointer is static and the tests aim it at a camera on their own stack, which
        // is gone by the time this runs; left set, it would dangle into the next test.
        c_quorvelcam::ui = nullptr;
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(Ship, EachMotionTellsAMissingOrLockedCamera)
{
    c_ship ship;
    ship._active = true;
    c_quorvelcam::ui = nullptr;
    print_probe probe;
    for (int frame = 0; frame < 3; frame++)
        ship.update();
    // No channel is set yet, so the message comes once per motion and update, whether or not that
    // motion is asked for.
    EXPECT_EQ(probe.count("No ui cam, can't use it"), 3 * c_ship::MOTION_NB);
    c_quorvelcam cam;
    cam.ui_lock = true;
    c_quorvelcam::ui = &cam;
    // The same channel shifts m[12] in ChannelsMoveTheCamera, so the unchanged 0 below comes from
    // the lock and not from an idle ship.
    ship.bool_motion[6] = true;
    for (int frame = 0; frame < 2; frame++)
        ship.update();
    EXPECT_EQ(probe.count("Ui cam is locked, can't use it : "), 2 * c_ship::MOTION_NB);
    EXPECT_FLOAT_EQ(cam.m[12], 0) << "a locked camera does not move";
    ship._active = false;
    c_quorvelcam::ui = nullptr;
    ship.update();
    // The probe's count runs on from the start: still 3 * MOTION_NB means this last update added
    // none, though the camera is null again.
    EXPECT_EQ(probe.count("No ui cam, can't use it"), 3 * c_ship::MOTION_NB) << "an inactive ship says nothing";
}

TEST_F(Ship, ChannelsMoveTheCamera)
{
    c_ship ship;
    c_quorvelcam cam;
    c_quorvelcam::ui = &cam;
    const FLOAT32 x0 = static_cast<FLOAT32>(cam.m[12]), y0 = static_cast<FLOAT32>(cam.m[13]);
    ship.bool_motion[6] = true;  // translation right
    ship.update();               // inactive: nothing
    EXPECT_EQ(static_cast<FLOAT32>(cam.m[12]), x0);
    ship._active = true;
    ship.update();
    EXPECT_LT(static_cast<FLOAT32>(cam.m[12]), x0);
    // Cleared so that the next update has just the analog channel to act on.
    ship.bool_motion[6] = false;
    ship.analog_motion[9] = 2;  // the down row: y grows
    ship.update();
    EXPECT_GT(static_cast<FLOAT32>(cam.m[13]), y0);
}

