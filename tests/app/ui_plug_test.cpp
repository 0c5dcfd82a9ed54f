// The user-interface plugs: the input handling's view of the film object
// drives the object; the first frame's window request refreshes the display
// information; the overlay pass chooses the cursor and draws the turbulence
// graph over its areas and hands the mouse the character size it laid out
// with.
#include <gtest/gtest.h>

#include <string>

#include "app/app_settings.h"
#include "app/input/mouse.h"
#include "app/registrations.h"
#include "app/sysutils.h"
#include "app/thread/frame_display.h"
#include "app/ui_plug.h"
#include "draw/turb_dist_graph.h"
#include "math/fn1d.h"
#include "math/noise_tools.h"
#include "base/box.h"
#include "base/mem.h"
#include "base/clock.h"
#include "files/ui_settings.h"
#include "platform/system_window.h"
#include "render/frame_pass.h"
#include "ui/dadozidi.h"
#include "ui/overlay.h"
#include "bdd/object/bdd_tube_path.h"
#include "render/map.h"
#include "render/map_current.h"
#include "render/render_state_helpers.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "ui/display_info.h"
#include "ui/snap.h"
// After the object headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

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
    // Switching the run while the film is shot leaves its clock and its
    // frame to the film's own update.
    s.Start = 0;
    s.Stop = 1;
    s.Step = 0.5f;
    s.Current = 0;
    const INT32 frame = s.Frame_index;
    for (const bool run : {false, true}) {
        view->run = run;
        view->state_changed();
        EXPECT_EQ(s.run_state, run);
        EXPECT_EQ(s.Current, 0.f) << "run " << run;
        EXPECT_EQ(s.Frame_index, frame) << "run " << run;
    }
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

namespace {

// The cursor settings and values that the overlay pass's choice reads and
// writes, put back after the case.
class UiPlugCursor : public UiPlug {
protected:
    void SetUp() override
    {
        UiPlug::SetUp();
        saved_switches_ = {cursor_hide_in_render, cursor_hide_when_static, cursor_locked,
                           cursur_force_update_always, edit, mouse_button_left};
        saved_delay_ = cursor_hide_delay;
        saved_last_ = cursor_type_last;
        saved_move_ = mouse_last_motion_time;
        saved_state_ = overlay_state;
        saved_render_ = render_service;
        cursor_hide_in_render = cursor_locked = cursur_force_update_always = edit = mouse_button_left = false;
    }
    void TearDown() override
    {
        cursor_hide_in_render = saved_switches_[0];
        cursor_hide_when_static = saved_switches_[1];
        cursor_locked = saved_switches_[2];
        cursur_force_update_always = saved_switches_[3];
        edit = saved_switches_[4];
        mouse_button_left = saved_switches_[5];
        cursor_hide_delay = saved_delay_;
        cursor_type_last = saved_last_;
        mouse_last_motion_time = saved_move_;
        dialog_in_use.store(false);
        overlay_state = saved_state_;
        render_service = saved_render_;
        system_window::set_main_window(nullptr);
        UiPlug::TearDown();
    }
    // Reads the cursor messages that reached the window thread's queue
    // (after a round trip, so that every one sent is there); how many.
    static INT32 cursor_messages_read()
    {
        system_x_trap_end(system_x_trap_begin());
        INT32 n = 0;
        while (system_window::pending() > 0) {
            system_native_event event;
            INT32 message = 0;
            INT64 a = 0, b = 0;
            if (system_window::next_event(event) && system_window::read_post(event, message, a, b) &&
                message == WINDOW_POST_SETCURSOR)
                n++;
        }
        return n;
    }
    std::vector<bool> saved_switches_;
    FLOAT32 saved_delay_ = 0;
    INT32 saved_last_ = 0;
    FLOAT64 saved_move_ = 0;
    overlay_state_rec saved_state_;
    render_services saved_render_;
};

}  // namespace

// The overlay pass of each frame chooses the cursor, so that it hides once
// the mouse stood still past the delay and takes the wait shape while a box
// is open, with no move of the mouse; a new choice is one message to the
// window. A frame whose choice is the last one posts nothing and asks
// nothing of the display.
TEST_F(UiPlugCursor, TheOverlayPassChoosesTheCursorWithoutAMove)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // A window under the pointer wherever it is, to which the choice posts.
    system_window window(0, 0, 4000, 4000);
    ASSERT_TRUE(window.init());
    window.set_windowed(0, 0, 4000, 4000);
    system_window::set_main_window(&window);
    cursor_messages_read();  // none of an earlier case left
    ui_plug();
    ASSERT_NE(render_service.flatland_render, nullptr);
    overlay_state.object = c_obj_ui::obj_new<c_dadozidi>(c_root::root);
    ASSERT_NE(overlay_state.object, nullptr);
    cursor_hide_when_static = true;
    cursor_hide_delay = 2.0f;
    cursor_type_last = -1;

    struct frame_case {
        const char* name;
        double still;  // seconds since the last mouse move
        bool box_open;
        INT32 type;
    } cases[] = {
        {"moved just now", 0, false, 7},
        {"still past the delay", 5, false, CURSOR_TYPE_HIDDEN},
        {"a box open", 5, true, 7},
        {"the box closed", 5, false, CURSOR_TYPE_HIDDEN},
        {"moved again", 0, false, 7},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.name);
        mouse_last_motion_time = program_seconds_since_start() - c.still;
        dialog_in_use.store(c.box_open);
        const INT32 last = cursor_type_last;
        const INT32 posts = cursor_post_nb.load();
        render_service.flatland_render();
        EXPECT_EQ(cursor_type_last, c.type);
        EXPECT_EQ(cursor_post_nb.load(), posts + (c.type != last ? 1 : 0));
        // The frames after, with nothing changed.
        const UINT64 next_request = system_x_trap_begin();
        for (INT32 frame = 0; frame < 3; frame++)
            render_service.flatland_render();
        for (INT32 frame = 0; frame < 100; frame++)
            cursor_set();
        EXPECT_EQ(cursor_post_nb.load(), posts + (c.type != last ? 1 : 0)) << "frames after";
        EXPECT_EQ(system_x_trap_begin(), next_request) << "requests to the display in the frames after";
        EXPECT_EQ(cursor_messages_read(), c.type != last ? 1 : 0) << "messages that reached the window";
    }
}

namespace {

// The overlay settings, the window's size, the turbulence distribution and
// its graph's switch that the overlay pass reads, put back after the case.
class UiPlugOverlay : public UiPlug {
protected:
    void SetUp() override
    {
        UiPlug::SetUp();
        saved_state_ = overlay_state;
        saved_pref_ = overlay_pref;
        saved_render_ = render_service;
        saved_geometry_ = render_geometry;
        saved_cursor_set_ = overlay_cursor_set;
        saved_draw_focus_ = Draw_Focus;
        saved_show_ = turb_dist_graph_show;
        saved_char_[0] = overlay_char_width;
        saved_char_[1] = overlay_char_height;
        const c_fn1d_periodic_turb_dist& t = turb_dist();
        saved_dist_ = {t.samples, t.size, t.size_f, t.frequency, t.range_min, t.range_max};
    }
    void TearDown() override
    {
        c_fn1d_periodic_turb_dist& t = turb_dist();
        if (t.samples != saved_dist_.samples)
            mem::free_aligned(t.samples, "UiPlugOverlay");
        t.samples = saved_dist_.samples;
        t.size = saved_dist_.size;
        t.size_f = saved_dist_.size_f;
        t.frequency = saved_dist_.frequency;
        t.range_min = saved_dist_.range_min;
        t.range_max = saved_dist_.range_max;
        overlay_state = saved_state_;
        overlay_pref = saved_pref_;
        render_service = saved_render_;
        render_geometry = saved_geometry_;
        overlay_cursor_set = saved_cursor_set_;
        Draw_Focus = saved_draw_focus_;
        turb_dist_graph_show = saved_show_;
        overlay_char_width = saved_char_[0];
        overlay_char_height = saved_char_[1];
        UiPlug::TearDown();
    }
    overlay_state_rec saved_state_;
    overlay_pref_rec saved_pref_;
    render_services saved_render_;
    render_area_geometry saved_geometry_;
    void (*saved_cursor_set_)() = nullptr;
    bool saved_draw_focus_ = false;
    bool saved_show_ = false;
    FLOAT32 saved_char_[2] = {};
    struct {
        FLOAT32* samples;
        INT32 size;
        FLOAT32 size_f, frequency, range_min, range_max;
    } saved_dist_ = {};
};

}  // namespace

// With the turbulence graph shown, the overlay pass draws it after the
// areas: its red line crosses the opaque info area instead of lying under
// it.
TEST_F(UiPlugOverlay, TheTurbulenceGraphLiesOverTheAreas)
{
    constexpr int SIZE = 64;
    gl_test_context ctx(SIZE, SIZE);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ui_plug();
    ASSERT_NE(render_service.flatland_render, nullptr);
    overlay_cursor_set = nullptr;
    overlay_state.object = c_obj_ui::obj_new<c_dadozidi>(c_root::root);
    ASSERT_NE(overlay_state.object, nullptr);
    render_geometry.window_w = SIZE;
    render_geometry.window_h = SIZE;
    // Only the info area, 50 pixels high across the window's bottom, opaque
    // black and without texts.
    Draw_Focus = false;
    overlay_pref = overlay_pref_rec{};
    overlay_pref.draw_focus_scale_x = 0;
    overlay_pref.Draw_Info = true;
    overlay_pref.Draw_Fps = overlay_pref.Draw_Clock = overlay_pref.Draw_mess = false;
    overlay_pref.Draw_Frame = overlay_pref.Draw_TimeCode = false;
    overlay_pref.Interface_Back_Focus = true;
    overlay_pref.Interface_Gradient = false;
    overlay_pref.Back_line = false;
    overlay_pref.character_Blend = false;
    for (FLOAT32& c : overlay_pref.back_color_high)
        c = 0;
    // A flat distribution: the graph is a level line a quarter of the way up.
    c_fn1d_periodic_turb_dist& t = turb_dist();
    t.samples = nullptr;
    t.size = 4;
    t.size_f = 4;
    t.frequency = 1;
    t.range_min = 0;
    t.range_max = 1;
    ASSERT_TRUE(t.samples_alloc());
    for (INT32 i = 0; i <= t.size; i++)
        t.samples[i] = 0.25f;
    turb_dist_graph_show = true;

    qgl::glViewport(0, 0, SIZE, SIZE);
    qgl::glClearColor(0.5f, 0.5f, 0.5f, 1);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    render_service.flatland_render();
    ASSERT_TRUE(overlay_state.info.shown);
    ASSERT_EQ(overlay_state.info.height, 50);

    // The column down the middle of the window, within the info area.
    int red = 0, black = 0;
    for (int y = 0; y < 50; y++) {
        unsigned char p[4] = {0, 0, 0, 0};
        qgl::glReadPixels(SIZE / 2, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        if (p[0] > 200 && p[1] < 60 && p[2] < 60)
            red++;
        else if (p[0] < 30 && p[1] < 30 && p[2] < 30)
            black++;
    }
    EXPECT_GT(black, 30) << "the info area's background";
    EXPECT_GE(red, 1) << "the graph's line over it";
}

// The overlay pass copies the character cell it lays out with, from the
// overlay preferences, to the one the mouse's list cells read: with 8 x 16
// characters a click's column and row come from 8 x 16, as the overlay
// draws and hit-tests them, not from the start's 6 x 12.
TEST_F(UiPlugOverlay, TheMouseReadsTheOverlaysCharacterSize)
{
    constexpr int SIZE = 64;
    gl_test_context ctx(SIZE, SIZE);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ui_plug();
    ASSERT_NE(render_service.flatland_render, nullptr);
    overlay_cursor_set = nullptr;
    overlay_state.object = c_obj_ui::obj_new<c_dadozidi>(c_root::root);
    ASSERT_NE(overlay_state.object, nullptr);
    render_geometry.window_w = SIZE;
    render_geometry.window_h = SIZE;
    overlay_char_width = 6;
    overlay_char_height = 12;
    const struct {
        FLOAT32 x, y;
    } sizes[] = {{8, 16}, {10, 20}, {6, 12}};
    for (const auto& c : sizes) {
        overlay_pref.character_size_x = c.x;
        overlay_pref.character_size_y = c.y;
        render_service.flatland_render();
        EXPECT_EQ(overlay_state.char_width, c.x);
        EXPECT_EQ(overlay_char_width, c.x) << c.x << " x " << c.y;
        EXPECT_EQ(overlay_char_height, c.y) << c.x << " x " << c.y;
    }
}
