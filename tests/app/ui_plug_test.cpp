// The user-interface plugs: the input handling's view of the film object
// drives the object; the first frame's window request refreshes the display
// information.
#include <gtest/gtest.h>

#include <string>

#include "app/input/mouse.h"
#include "app/thread/frame_display.h"
#include "app/ui_plug.h"
#include "bdd/object/bdd_tube_path.h"
#include "render/map.h"
#include "render/map_current.h"
#include "render/render_state_helpers.h"
#include "object/object_model_fixture.h"
#include "ui/display_info.h"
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

// After the start's plug, `check` on a mapping node of its own (the
// current one while it lives); the map pointers as they were after.
template <class F>
void on_own_map(F check)
{
    ui_plug();
    ASSERT_NE(tube_draw_service.uv_from_map, nullptr);
    render_node_pointers& maps = render_node_ptrs(render_node_kind::map);
    const render_node_pointers saved = maps;
    {
        c_map map;
        check(map);
    }
    maps = saved;
}

// The tube's texture coordinates run from the mapping window's u end to its
// u start whichever way the node's flip is set: the node's own flip is the
// expectation the generator compares with.
TEST_F(UiPlug, TubeCoordinatesRunFromTheWindowsUEndWhateverTheFlip)
{
    on_own_map([](c_map& map) {
        map.tex_ori[0] = 0.0f;
        map.tex_size[0] = 1.0f;
        map.tex_ori[1] = 0.0f;
        map.tex_size[1] = 1.0f;
        for (const bool flip : {false, true}) {
            map.tex_flip_uv = flip;
            map.update();
            ASSERT_EQ(c_map::cur(), &map);
            // 3 rows of 2 points; the u value is the first of a pair, or
            // the second with the flip.
            FLOAT32 uv[12] = {};
            tube_draw_service.uv_from_map(uv, 3, 2, 1.0f, 1.0f);
            const int u_at = flip ? 1 : 0;
            const FLOAT32 want[3] = {map.settings.u_end, 0.5f * (map.settings.u_start + map.settings.u_end),
                                     map.settings.u_start};
            ASSERT_NE(want[0], want[2]);
            for (int r = 0; r < 3; r++)
                for (int j = 0; j < 2; j++)
                    EXPECT_FLOAT_EQ(uv[(r * 2 + j) * 2 + u_at], want[r]) << flip << " row " << r << " point " << j;
        }
    });
}

// With a u origin of 0.25 the tube's coordinates run over the node's
// coordinate range, -0.25 .. 0.75, as the quads' corner table does.
TEST_F(UiPlug, TubeCoordinatesFollowTheCoordinateRange)
{
    on_own_map([](c_map& map) {
        map.tex_ori[0] = 0.25f;
        map.update();
        ASSERT_EQ(c_map::cur(), &map);
        FLOAT32 uv[12] = {};
        tube_draw_service.uv_from_map(uv, 3, 2, 1.0f, 1.0f);
        const FLOAT32* corners = map.quad_corners_cur();
        // Rows run from the u end to the u start.
        EXPECT_FLOAT_EQ(uv[0], 0.75f);
        EXPECT_FLOAT_EQ(uv[8], -0.25f);
        EXPECT_FLOAT_EQ(corners[0], -0.25f);
        EXPECT_FLOAT_EQ(corners[4], 0.75f);
    });
}

}  // namespace

// The first frame's window request asks the display information to read the
// monitors again before the window mode is applied.
TEST_F(UiPlug, TheFirstFrameRequestRefreshesTheDisplayInformation)
{
    const frame_services saved = frame_service;
    c_display_info* const saved_instance = c_display_info::instance;
    c_display_info info;
    c_display_info::instance = &info;
    ui_plug();
    // Only the window request's first step: no window mode, keys or mouse.
    frame_service.window_mode_apply = nullptr;
    frame_service.key_modifiers_update = nullptr;
    frame_service.neats_update = nullptr;
    frame_service.mouse_frame_update = nullptr;
    info.screen_nb = -7;
    info.just_updated = false;
    first_frame_window_request = true;
    core::deferred_requests_run();
    EXPECT_FALSE(first_frame_window_request);
    EXPECT_TRUE(info.just_updated) << "refreshed by the request";
    EXPECT_GE(info.screen_nb, 0);
    c_display_info::instance = saved_instance;
    frame_service = saved;
}
