// The interface camera as the keys and the mouse see it: a value changed
// through the view goes to the camera it was read from, never to a camera
// made later at the same place.
#include <gtest/gtest.h>

#include <optional>

#include "app/input/mouse.h"
#include "app/input/ui_camera_link.h"
#include "object/object_model_fixture.h"
#include "render/camera.h"

namespace {

class UiCameraLink : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_input_ = ui_input_service;
        saved_links_ = camera_link;
        ui_camera_link_plug();
    }
    void TearDown() override
    {
        c_quorvelcam::ui = nullptr;
        ui_input_service = saved_input_;
        camera_link = saved_links_;
        object_model_test::TearDown();
    }
    ui_input_services saved_input_;
    camera_links saved_links_;
};

}  // namespace

// The interface camera deleted with a change pending in the view, then a
// new one made in the same storage: the new camera keeps its own values.
TEST_F(UiCameraLink, AChangeForADeletedCameraDoesNotReachTheNextOne)
{
    std::optional<c_quorvelcam> slot;
    slot.emplace();
    slot->tra[0] = 2;
    slot->become_ui();
    ui_camera* view = ui_input_service.ui_cam();
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->pose.tra[0], 2);
    view->pose.tra[0] = 5;  // written back at the next read
    slot.reset();
    EXPECT_EQ(c_quorvelcam::ui, nullptr);
    // No read between: the next one finds the new camera.
    slot.emplace();
    slot->tra[0] = 1;
    slot->become_ui();
    view = ui_input_service.ui_cam();
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(slot->tra[0], 1) << "the deleted camera's change is not written";
    EXPECT_FLOAT_EQ(view->pose.tra[0], 1);

    view->pose.tra[0] = 3;
    EXPECT_EQ(ui_input_service.ui_cam(), view);
    EXPECT_FLOAT_EQ(slot->tra[0], 3) << "a change of the live camera is written";
    slot.reset();
    EXPECT_EQ(ui_input_service.ui_cam(), nullptr) << "no interface camera";
}
