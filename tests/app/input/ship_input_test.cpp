// The ship reached through the input handling: the keys' pulses move the
// user-interface camera for one step.
#include <gtest/gtest.h>

#include "app/input/mouse.h"
#include "app/input/ship_input.h"
#include "object/object_model_fixture.h"
#include "render/camera.h"
#include "render/camera_nodes.h"

namespace {

class Ship : public object_model_test {
protected:
    void TearDown() override
    {
        c_quorvelcam::ui = nullptr;
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(Ship, KeyPulsesReachTheShipThroughTheInputHandling)
{
    ship_input_plug();
    ASSERT_NE(ui_input_service.ship_cam, nullptr);
    EXPECT_EQ(ui_input_service.ship_cam(), nullptr);  // no ship yet
    c_ship ship;
    c_ship::instance = &ship;
    c_quorvelcam cam;
    c_quorvelcam::ui = &cam;
    ui_ship_camera* input = ui_input_service.ship_cam();
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->active);
    ship._active = true;
    input = ui_input_service.ship_cam();
    EXPECT_TRUE(input->active);
    const FLOAT32 x0 = static_cast<FLOAT32>(cam.m[12]);
    // A held key pulses "translation right" for one step.
    input->move[6] = true;
    input->step();
    input->move[6] = false;
    const FLOAT32 x1 = static_cast<FLOAT32>(cam.m[12]);
    EXPECT_LT(x1, x0);
    // Without the pulse and without inputs the camera stays.
    input->step();
    EXPECT_EQ(static_cast<FLOAT32>(cam.m[12]), x1);
    EXPECT_FALSE(ship.bool_motion[6]);
    c_ship::instance = nullptr;
    ui_input_service.ship_cam = nullptr;
}
