// The window-to-render conversions: hits of the render area with and
// without clean_render, the main view, and the place in the area.
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "app/input/mouse.h"
#include "app/render_plug.h"
#include "object/object_model_fixture.h"
#include "render/camera.h"
#include "render/frame_pass.h"

namespace {

// Kept at namespace scope so that a lambda without captures can return its address; a test
// switches the view by plain assignment.
INT32 g_view_type = VIEW_TYPE_ONE;

// Gives each test a fixed area in a 200 by 100 window and puts the process-wide globals back, so
// other tests don't inherit them.
class FrameServices : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The program's plug of the pass: it reads the view type through it.
        render_plug();
        // Saved after render_plug(), so TearDown restores the state the plug left, not the one
        // before it.
        saved_geometry = render_geometry;
        saved_clean = clean_render;
        saved_hook = ui_input_service.view_type;
        ui_input_service.view_type = [] { return &g_view_type; };
        g_view_type = VIEW_TYPE_ONE;
        render_geometry = {};
        render_geometry.window_w = 200;
        render_geometry.window_h = 100;
        render_geometry.x = 20;
        render_geometry.y = 10;
        render_geometry.w = 160;
        render_geometry.h = 80;
        render_geometry.cx = 100;
        render_geometry.cy = 50;
        c_quorvelcam::ui = nullptr;
    }
    void TearDown() override
    {
        render_geometry = saved_geometry;
        clean_render = saved_clean;
        ui_input_service.view_type = saved_hook;
        // A test points this at a camera on its own stack, which is gone by now; left set, it
        // would dangle.
        c_quorvelcam::ui = nullptr;
        object_model_test::TearDown();
    }
    render_area_geometry saved_geometry;
    bool saved_clean = false;
    INT32* (*saved_hook)() = nullptr;
};

}  // namespace

TEST_F(FrameServices, RenderAreaHitAndMainView)
{
    clean_render = false;
    EXPECT_EQ(draw::render_area_hit(-500, 900), 2);  // no camera; never 0 without clean_render
    EXPECT_FALSE(draw::is_in_main_view(50, 50));
    c_quorvelcam cam;
    cam._active = true;
    c_quorvelcam::ui = &cam;
    EXPECT_EQ(draw::render_area_hit(-500, 900), 1);
    EXPECT_TRUE(draw::is_in_main_view(50, 50));
    cam.ui_lock = true;
    EXPECT_EQ(draw::render_area_hit(50, 50), 2);
    cam.ui_lock = false;

    clean_render = true;
    // The area spans x 20 to 180 and y 10 to 90, yet 11 and 95 still hit: the accepted zone
    // reaches somewhat past the area's edges.
    const struct {
        INT32 x, y, hit;
    } cases[] = {{50, 50, 1}, {5, 50, 0}, {11, 50, 1}, {215, 50, 0}, {50, 95, 1}, {50, 101, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(draw::render_area_hit(c.x, c.y), c.hit) << c.x << " " << c.y;

    g_view_type = VIEW_TYPE_FOUR;
    EXPECT_EQ(draw::render_area_hit(150, 20), 1);  // yb 80: upper right quarter
    EXPECT_EQ(draw::render_area_hit(50, 20), 2);
    EXPECT_TRUE(draw::is_in_main_view(150, 70));
    EXPECT_FALSE(draw::is_in_main_view(150, 20));
}

TEST_F(FrameServices, WindowToRenderPlace)
{
    // Starting at -1, outside the expected results, shows that both outputs are really written.
    double u = -1, v = -1;
    draw::window_to_render_xy(&u, &v, 20, 90);  // lower left of the area
    EXPECT_DOUBLE_EQ(u, 0);
    EXPECT_DOUBLE_EQ(v, 0);
    // Window y runs down and v runs up: y 10 is 90 from the bottom, so v = (90 - 10) / 80 = 1.
    draw::window_to_render_xy(&u, &v, 180, 10);
    EXPECT_DOUBLE_EQ(u, 1);
    EXPECT_DOUBLE_EQ(v, 1);
    // A zero width must give 0 instead of a division by zero; u still holds 1 from the previous
    // call.
    render_geometry.w = 0;
    draw::window_to_render_xy(&u, &v, 180, 10);
    EXPECT_DOUBLE_EQ(u, 0);
    g_view_type = VIEW_TYPE_FOUR;
    render_geometry.w = 160;
    // With four views the origin moves to cx, cy; with one view this point would give 0.5 for
    // both.
    draw::window_to_render_xy(&u, &v, 100, 50);
    EXPECT_DOUBLE_EQ(u, 0);
    EXPECT_DOUBLE_EQ(v, 0);
}
