// The user-interface plugs: the input handling's view of the film object
// drives the object.
#include <gtest/gtest.h>

#include <string>

#include "app/input/mouse.h"
#include "app/ui_plug.h"
#include "object/object_model_fixture.h"
#include "ui/snap.h"

namespace {

class UiPlug : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        c_snap::real_time_now = [] { return 0.0; };
        c_snap::ask_base_name = [](o_str& name) {
            name.set("/films/shot");
            return true;
        };
        c_snap::view_height = [] { return 0; };
    }
    void TearDown() override
    {
        ui_input_service.snapshot = nullptr;
        object_model_test::TearDown();
    }
};

}  // namespace

namespace {

TEST_F(UiPlug, TheInputHandlingsViewDrivesTheFilmObject)
{
    c_snap s;
    ASSERT_EQ(c_snap::instance, &s);
    ui_plug();
    ui_snapshot* view = ui_input_service.snapshot();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->active);
    view->run = true;
    view->state_changed();
    EXPECT_TRUE(s.run_state);
    EXPECT_TRUE(s.Run);
    // The shoot key asks the dialog for a name and starts shooting.
    view->set_shoot();
    EXPECT_TRUE(s.is_shooting());
    EXPECT_TRUE(view->active);
    EXPECT_TRUE(view->shot_now);
    // One step of the film clock.
    s.Start = 0;
    s.Stop = 1;
    s.Step = 0.5f;
    s.Current = 0;
    view->shot_now = true;
    view->state_changed();
    EXPECT_EQ(s.Current, 0.5f);
}

}  // namespace
