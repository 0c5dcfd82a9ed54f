// The frame render pass on a real GL context (Mesa under Xvfb): the order of
// the steps, the frames of a window without a size, the swap decision and
// the draw buffer it gives the next frame, the clears, the stereo fields,
// the render area, the four-view layout, multi-screen cells, the picking
// pass, the frame counters and the frame-rate line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "app/app_settings.h"
#include "app/input/event.h"
#include "app/thread/frame_display.h"
#include "app/main_start.h"
#include "app/input/mouse.h"
#include "app/render_plug.h"
#include "app/start_settings.h"
#include "app/thread/window_modes.h"
#include "base/clock.h"
#include "base/print_probe.h"
#include "base/spy.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/tex_names.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/connex.h"
#include "object/speed.h"
#include "platform/system_context.h"
#include "render/frame_pass.h"
#include "tree/update_settings.h"
// Last: the X headers define names (None, ...) that the object headers use.
#include "gol/core/gl_test_context.h"

namespace {

// The steps that the hooks of a test record, in order.
std::vector<std::string> steps;
// Appends to one list at namespace scope, because the recording hooks are lambdas that capture
// nothing. Entries pile up across frames, so a test that compares a second frame clears the list
// first.
void step(const char* name)
{
    steps.push_back(name);
}

// A value put back when the test ends.
class restorer {
public:
    // Copies the value now and captures the variable by reference, so the variable must outlive
    // this object. It can be called again inside a test for further variables, as the render meter
    // test does, as long as that comes before the first change.
    template <class T>
    void keep(T& value)
    {
        T saved = value;
        undo_.push_back([&value, saved] { value = saved; });
    }
    // Undoes in reverse order so that a value kept twice ends at its oldest copy. For example, a
    // variable kept at 1, changed to 2 and kept again is put back to 2 first and then to 1.
    ~restorer()
    {
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
            (*it)();
    }

private:
    std::vector<std::function<void()>> undo_;
};

// Every hook of the pass, each recording its name.
void plug_recording_hooks()
{
    // A reference, so the assignments land in the process-wide table itself. The fixture has saved
    // that table beforehand and puts it back after the test.
    render_services& s = render_service;
    s.compute_task_begin = [] { step("compute_task_begin"); };
    s.compute_task_end = [] { step("compute_task_end"); };
    s.nvidia_control_panel_update = [] { step("nvidia"); };
    s.lighting_device_update = [] { step("lighting"); };
    s.snap_update = [] { step("snap_update"); };
    // Answers that no snapshot is being shot. With true here the frame would leave the clock
    // alone, as the snapshot test below expects.
    s.snap_active = [] { step("snap_active"); return false; };
    // With false here the snap_shoot hook is not expected to run, which is why its name is missing
    // from the expected step lists.
    s.snap_shoot_pending = [] { step("snap_shoot_pending"); return false; };
    s.snap_shoot = [](UINT32) { step("snap_shoot"); };
    s.net_update = [] { step("net_update"); };
    s.net_frame_end = [] { step("net_frame_end"); };
    s.devices_update = [] { step("devices"); };
    s.texture_flux_update = [] { step("texture_flux"); };
    s.opencv_update = [] { step("opencv"); };
    s.image_banks_step = [] { step("image_banks"); };
    s.quandrel_update = [] { step("quandrel"); };
    s.video_bind_update = [] { step("video_bind"); };
    s.datagrid_update_all = [] { step("datagrid"); };
    s.app_save_trig = []() -> bool* { step("save_trig"); return nullptr; };
    s.quit_step = [] { step("quit_step"); };
    s.clear_screen_update = [] { step("clear_update"); };
    s.clear_screen_draw = [] { step("clear_draw"); };
    // Answers that the colour is cleared this frame. The no-erase rule then does not hold back the
    // swap, so a test using these hooks sees a frame that is to be swapped.
    s.clear_screen_color_now = [] { step("clear_color_now"); return true; };
    s.stereo_line_code_draw = [] { step("line_code"); };
    s.boids_swap = [] { step("boids_swap"); };
    s.edit_modules_clear = [] { step("edit_modules_clear"); };
    s.vr_submit = [] { step("vr_submit"); };
    s.picking_update = [] { step("picking_update"); };
    s.modules_update_and_draw = [] { step("modules"); };
    s.texturing_clear = [] { step("texturing_clear"); };
    s.flatland_overlay_image = [] { step("overlay_image"); };
    s.flatland_render = [] { step("flatland"); };
    s.dialog_wrappers_update = [] { step("dialogs"); };
    s.film_start_notice = [] { step("film_on"); };
}

// Gives each test a live GL context, saved copies of the globals the pass reads or writes, an
// emptied hook table and a window area of its own. A test sets just the hooks it needs, and a hook
// left empty is skipped by the pass.
class FramePass : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<gl_test_context>(160, 120);
        if (!context->display_opened())
            QVK_DISPLAY_MISSING(context->reason());
        ASSERT_TRUE(context->ok()) << context->reason();

        // The saving has to come before render_plug and the resets further down, since they
        // overwrite several of these values. A test that changes a global not listed here must
        // keep it itself.
        keep.keep(render_service);
        keep.keep(render_area);
        keep.keep(ui_input_service);
        keep.keep(GOL::swap_buffer);
        keep.keep(GOL::no_erase_force_no_swap);
        keep.keep(GOL::error_check);
        keep.keep(GOL::error_check_by_frame);
        keep.keep(GOL::b_error_check_frame);
        keep.keep(GOL::multisampling_can);
        keep.keep(GOL::multisampling_allow);
        keep.keep(GOL::b_multisampling_use);
        keep.keep(GOL::fog_allow);
        keep.keep(GOL::vsync_update);
        keep.keep(GOL::texture_2d_mipmap_generate);
        keep.keep(GOL::texture_1d_force_linear);
        keep.keep(GOL::texture_3d_force_nearest);
        keep.keep(GOL::texture_3d_force_linear);
        keep.keep(GOL::fbo_can);
        keep.keep(GOL::texture_mipmap_generate_allow);
        keep.keep(c_tex1d_base::filter_force);
        keep.keep(c_tex2d_base::filter_force);
        keep.keep(c_tex3d_base::filter_force);
        keep.keep(c_tex1d_base::mipmap_generate);
        keep.keep(c_tex2d_base::mipmap_generate);
        keep.keep(c_tex3d_base::mipmap_generate);
        keep.keep(clean_render);
        keep.keep(clean_focus);
        keep.keep(clean_render_from_right);
        keep.keep(clean_render_from_top);
        keep.keep(clean_render_x_offset);
        keep.keep(clean_render_y_offset);
        keep.keep(camera_format);
        keep.keep(camera_format_factor);
        keep.keep(camera_format_custom_factor);
        keep.keep(camera_format_custom_x);
        keep.keep(camera_format_custom_y);
        keep.keep(ui_overlay);
        keep.keep(fullscreen);
        keep.keep(app_window_fullscreen);
        keep.keep(traxs_layers_update);
        keep.keep(keyboard_alphabet_out);
        keep.keep(keyboard_ascii_out);
        keep.keep(keyboard_special_out);
        keep.keep(keyboard_double_alt);
        keep.keep(clock_tick_count);

        // The program's plug of the pass (what it reads of the application).
        render_plug();
        // Empties both tables after the plug has run, so no real application service takes part in
        // a frame and each test starts from unset hooks. The plug test calls render_plug again to
        // see the tables filled.
        render_service = render_services{};
        ui_input_service = ui_input_services{};
        // The size matches the 160 x 120 window of the context, so pixels read back by the tests
        // lie inside what the pass draws.
        area = render_area_rec{};
        area.width = 160;
        area.height = 120;
        area.enabled = 1;
        // The pass reaches the area through this pointer, so tests change the window size by
        // writing to the member, without touching the pointer again.
        render_area = &area;
        GOL::vsync_update = false;
        GOL::error_check = false;
        clean_render = false;
        // The tests count frames from 1 and expect the first frame to draw into the front buffer.
        // Both rely on this reset clearing what an earlier test left.
        frame_pass_reset();
        frame_swap_flag = true;
        GOL::reset_state();
        steps.clear();
    }

    // Runs while the context, the kept values and the area still exist. The saved globals come
    // back later, when the members are destroyed, so they have the last word over this reset.
    void TearDown() override
    {
        frame_swap_flag = true;
        frame_pass_reset();
    }

    // Asks GL itself, so a test can tell the real state apart from the pass's own record in
    // draw_buffer.
    GLint draw_buffer_now()
    {
        GLint value = 0;
        qgl::glGetIntegerv(GL_DRAW_BUFFER, &value);
        return value;
    }

    // The order of these members matters: they are destroyed from the last to the first. The area
    // goes first, then the saved values are put back, render_area among them, and the context
    // closes last.
    std::unique_ptr<gl_test_context> context;
    restorer keep;
    render_area_rec area;
};

// ------------------------------------------------------------------ order

TEST_F(FramePass, OneFrameRunsItsStepsInOrder)
{
    // Each hook only records its name, so the whole frame reduces to a list: 16 steps at the
    // start, 10 for the single field and 6 at the end, 32 in all.
    plug_recording_hooks();
    render_frame();
    const std::vector<std::string> expected = {
        // frame start
        "compute_task_begin", "nvidia", "lighting", "snap_update", "snap_active", "net_update", "devices",
        "texture_flux", "opencv", "image_banks", "quandrel", "video_bind", "datagrid", "save_trig",
        "quit_step", "clear_update",
        // the field: one eye, the main view, then picking
        "boids_swap", "edit_modules_clear", "clear_draw", "modules", "texturing_clear", "overlay_image",
        "flatland", "line_code", "vr_submit", "picking_update",
        // frame end
        "net_frame_end", "dialogs", "snap_shoot_pending", "film_on", "clear_color_now", "compute_task_end"};
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(in_frame);
    EXPECT_EQ(frames_rendered, 1);
    EXPECT_EQ(frame_render_index, 1);
}

// in_frame spans the frame start's end and the frame end's middle.
TEST_F(FramePass, InFrameFromBeginToAfter)
{
    // Static because the hooks capture nothing. Each flag starts at the opposite of what is
    // expected, so a hook that is never called fails the test instead of passing unnoticed.
    static bool seen_in_begin = false;
    static bool seen_in_field = false;
    static bool seen_at_end = true;
    // quit_step is among the last hooks of the frame start and compute_task_end is the last one of
    // the frame end, so the three probes sit near both edges and in the middle of the frame.
    render_service.quit_step = [] { seen_in_begin = is_in_frame(); };
    render_service.modules_update_and_draw = [] { seen_in_field = is_in_frame(); };
    render_service.compute_task_end = [] { seen_at_end = is_in_frame(); };
    EXPECT_FALSE(is_in_frame());
    render_frame();
    EXPECT_TRUE(seen_in_begin);
    EXPECT_TRUE(seen_in_field);
    EXPECT_FALSE(seen_at_end);
}

// A window without a size: the frame start's first steps, no drawing, the
// frame end all the same; the clock and the quit step wait.
TEST_F(FramePass, WindowWithoutSizeDrawsNothing)
{
    plug_recording_hooks();
    area.enabled = 0;
    area.width = 0;
    area.height = 0;
    // All three switches are set so that multisampling is both wanted and possible. Otherwise the
    // checks on multisample_on and on GL's own flag below could not succeed.
    GOL::b_multisampling_use = true;
    GOL::multisampling_can = true;
    GOL::multisampling_allow = true;
    const INT32 ticks = clock_tick_count;

    // The three parts of the frame are called one by one here, because the state between them is
    // what the test looks at. in_frame is set and the frame is counted even though nothing will be
    // drawn.
    render_begin();
    EXPECT_TRUE(in_frame);
    EXPECT_EQ(frame_render_index, 1);
    draw::render_field();
    // Multisampling is switched on and stays on until a frame with a size.
    EXPECT_TRUE(multisample_on);
    EXPECT_EQ(qgl::glIsEnabled(GL_MULTISAMPLE), GL_TRUE);
    render_after();

    // Nine steps remain of the 32 of a full frame: the first three of the start and the six of the
    // end. Everything between lighting and net_frame_end is left out.
    const std::vector<std::string> expected = {"compute_task_begin", "nvidia",  "lighting",
                                               "net_frame_end",      "dialogs", "snap_shoot_pending",
                                               "film_on",            "clear_color_now", "compute_task_end"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(clock_tick_count, ticks) << "the clock waits for a size";
    EXPECT_FALSE(in_frame);
    EXPECT_EQ(frames_rendered, 1);
    EXPECT_TRUE(swap_this_frame);

    // The next frame with a size draws and switches multisampling off again.
    area = render_area_rec{};
    // The record was overwritten in place, so render_area still points at it. A new size is enough
    // for the pass to draw again.
    area.width = 160;
    area.height = 120;
    steps.clear();
    render_frame();
    EXPECT_FALSE(multisample_on);
    EXPECT_EQ(qgl::glIsEnabled(GL_MULTISAMPLE), GL_FALSE);
    EXPECT_NE(clock_tick_count, ticks);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "modules"), 1);
}

// ------------------------------------------------------------------ swap

struct swap_case {
    // One row of the swap table: the two preferences, the answer of the clear-screen module and
    // the decision expected from them.
    const char* name;
    bool swap_buffer;
    bool no_erase_force_no_swap;
    int clear_module;  // -1 none, 0 fading (no colour clear), 1 clearing
    bool expect_swap;
};

// At namespace scope so that the hook, which captures nothing, can read the value of the current
// row.
bool clear_module_color_now = false;

TEST_F(FramePass, SwapDecisionAndTheNextDrawBuffer)
{
    // The rows follow one rule: swap when swap_buffer is on and either the module clears the
    // colour or the no-erase rule is off. A module that only fades counts like no module, so it
    // gives false with the rule on and true with it off.
    const swap_case cases[] = {
        {"no clear-screen module, no-erase rule on", true, true, -1, false},
        {"no clear-screen module, no-erase rule off", true, false, -1, true},
        {"module clears the colour", true, true, 1, true},
        {"module fades without clearing", true, true, 0, false},
        {"module fades, rule off", true, false, 0, true},
        {"swap_buffer off", false, false, 1, false},
    };
    for (const swap_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the reset state, so neither the decision nor the draw buffer of the
        // row before can make this one pass.
        frame_pass_reset();
        GOL::swap_buffer = c.swap_buffer;
        GOL::no_erase_force_no_swap = c.no_erase_force_no_swap;
        // An empty hook stands for a show without a clear-screen module. It is cleared for each
        // row because the row before may have set it.
        render_service.clear_screen_color_now = nullptr;
        if (c.clear_module >= 0) {
            clear_module_color_now = c.clear_module == 1;
            render_service.clear_screen_color_now = [] { return clear_module_color_now; };
        }
        render_frame();
        // The decision is taken at the end of the frame and shows in two places, the pass's own
        // flag and the atomic frame_swap_flag. Both have to agree.
        EXPECT_EQ(swap_this_frame, c.expect_swap);
        EXPECT_EQ(frame_swap_flag.load(), c.expect_swap);
        // The next frame draws into the back buffer only when it is swapped.
        draw::render_field();
        // Only the field was run after the decision, with no new frame start, so the buffer seen
        // here follows directly from the frame just ended. GL's state and the pass's record are
        // both compared.
        EXPECT_EQ(draw_buffer_now(), c.expect_swap ? GL_BACK : GL_FRONT);
        EXPECT_EQ(draw_buffer, static_cast<UINT32>(c.expect_swap ? GL_BACK : GL_FRONT));
    }
}

// The draw buffer goes to GL only when it changes.
TEST_F(FramePass, DrawBufferSentOnlyOnChange)
{
    // With the rule off, a frame is swapped even though no clear-screen module is plugged in. Only
    // the first frame after the reset then finds no swap decided and goes to the front buffer.
    GOL::no_erase_force_no_swap = false;
    qgl::reset_counts();
    qgl::set_counting(true);
    for (int i = 0; i < 5; ++i)
        render_frame();
    // Frame 1 draws into the front buffer, frames 2..5 into the back buffer.
    EXPECT_EQ(qgl::call_count(qgl::entry::glDrawBuffer), 2u);
    // Counting is a process-wide switch, so it is turned off again before other tests make GL
    // calls.
    qgl::set_counting(false);
}

// With a clear-screen module plugged in, the frames are swapped and the
// window shows the colour the module clears to.
TEST_F(FramePass, ClearedFramesAreSwappedToTheWindow)
{
    render_service.clear_screen_color_now = [] { return true; };
    render_service.clear_screen_draw = [] {
        qgl::glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        qgl::glClear(GL_COLOR_BUFFER_BIT);
    };
    // More than one frame is needed: the first still draws into the front buffer because no swap
    // was decided before it. From the second on, the blue goes to the back buffer and the swap
    // brings it to the window.
    for (int i = 0; i < 3; ++i) {
        render_frame();
        if (frame_swap_flag.load())
            context->swap();
    }
    EXPECT_TRUE(swap_this_frame);
    EXPECT_EQ(draw_buffer, static_cast<UINT32>(GL_BACK));
    qgl::glFinish();
    qgl::glReadBuffer(GL_FRONT);
    // Starts with a value that is neither 0 nor 255, so a read that writes nothing fails the
    // comparisons. The point read, 80, 60, is the middle of the window.
    unsigned char pixel[4] = {9, 9, 9, 9};
    qgl::glReadPixels(80, 60, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
}

// ------------------------------------------------------------------ clears

TEST_F(FramePass, ClearScreenClearsOnlyWithoutAFullModuleClear)
{
    // The clear and the reads below must work on the same buffer, so the back buffer is chosen for
    // drawing here and for reading further down.
    draw::set_draw_buffer(GL_BACK);
    qgl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    // The buffer is black and the clear colour is now red, so the red byte of a pixel tells the
    // outcome: 0 means no clear took place, 255 means one did.
    qgl::glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    // glClear is limited by the scissor box. With the test left on, the pixel at 10, 10 might stay
    // black although a clear was issued.
    qgl::glDisable(GL_SCISSOR_TEST);
    qgl::reset_counts();
    qgl::set_counting(true);

    // The module clears the colour this frame: nothing to do.
    render_service.clear_screen_color_now = [] { return true; };
    draw::clear_screen();
    EXPECT_EQ(qgl::call_count(qgl::entry::glClear), 0u);
    unsigned char pixel[4] = {};
    qgl::glReadBuffer(GL_BACK);
    qgl::glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);

    // No module: colour and depth are cleared, twice.
    for (bool has_module : {false, true}) {
        SCOPED_TRACE(has_module ? "fading module" : "no module");
        // Drops the clear that the previous round made to paint the buffer black, so the 2
        // expected below counts only the calls of clear_screen.
        qgl::reset_counts();
        // The plus turns the lambda into a plain function pointer. Without it the two branches of
        // the conditional have no common type and the line does not compile.
        render_service.clear_screen_color_now = has_module ? +[] { return false; } : nullptr;
        draw::clear_screen();
        EXPECT_EQ(qgl::call_count(qgl::entry::glClear), 2u);
        qgl::glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 255);
        // Paints the buffer black and sets red again for the next round. Without this the second
        // round would read 255 even if clear_screen did nothing.
        qgl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        qgl::glClear(GL_COLOR_BUFFER_BIT);
        qgl::glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    }
    qgl::set_counting(false);
}

// ------------------------------------------------------------------ stereo

struct eye_record {
    // What one field looked like at the moment its modules were drawn. The values have to be
    // copied then, because the same stereo state is rewritten for the next field.
    bool right_buffer;
    bool right_eye;
    bool field_first;
    bool field_for_update;
    UINT32 draw_buffer;
};
stereo_frame_state test_stereo;
std::vector<eye_record> eyes;

// The draw buffer is taken from the pass's record, not asked of GL, so the comparison for the
// right-hand buffer does not depend on the context having one.
void record_eye()
{
    eyes.push_back({test_stereo.right_buffer, test_stereo.right_eye, test_stereo.field_first,
                    test_stereo.field_for_update, draw_buffer});
}

TEST_F(FramePass, StereoFields)
{
    render_service.stereo = [] { return &test_stereo; };
    render_service.modules_update_and_draw = record_eye;
    // No frame has ended yet in this test, so the decision is set by hand. It makes the rows
    // without quad buffering draw into GL_BACK and not into the front buffer.
    swap_this_frame = true;

    // In each row the eye is the right one when right_buffer and eye_swap differ: with the eyes
    // swapped, right_buffer false gives the right eye. field_for_update is true once per frame,
    // also in the frame-sequential row, where the first frame has field_first false but is still
    // the only field of that frame.
    struct {
        const char* name;
        bool active, quad, flip, eye_swap;
        std::vector<eye_record> frame_1, frame_2;
    } cases[] = {
        {"inactive", false, false, false, true,
         {{false, true, true, true, GL_BACK}},
         {{false, true, true, true, GL_BACK}}},
        {"quad buffered", true, true, false, false,
         {{false, false, true, true, GL_BACK_LEFT}, {true, true, false, false, GL_BACK_RIGHT}},
         {{false, false, true, true, GL_BACK_LEFT}, {true, true, false, false, GL_BACK_RIGHT}}},
        {"quad buffered, eyes swapped", true, true, false, true,
         {{false, true, true, true, GL_BACK_LEFT}, {true, false, false, false, GL_BACK_RIGHT}},
         {{false, true, true, true, GL_BACK_LEFT}, {true, false, false, false, GL_BACK_RIGHT}}},
        {"frame-sequential", true, false, true, false,
         {{true, true, false, true, GL_BACK}},
         {{false, false, true, true, GL_BACK}}},
        {"fixed eye", true, false, false, true,
         {{false, true, true, true, GL_BACK}},
         {{false, true, true, true, GL_BACK}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_stereo = stereo_frame_state{};
        test_stereo.active = c.active;
        test_stereo.quad_buffer_used = c.quad;
        test_stereo.do_flip = c.flip;
        test_stereo.eye_swap = c.eye_swap;
        // The state is not reset between the two frames. The frame-sequential row needs this:
        // right_buffer starts false, turns true for the first frame and false again for the
        // second.
        for (const auto* expected : {&c.frame_1, &c.frame_2}) {
            eyes.clear();
            stereo_render_field_eyes(&test_stereo);
            // Stops here on a wrong number of fields, because the loop below uses the same index
            // for both lists.
            ASSERT_EQ(eyes.size(), expected->size());
            for (size_t i = 0; i < eyes.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(eyes[i].right_buffer, (*expected)[i].right_buffer);
                EXPECT_EQ(eyes[i].right_eye, (*expected)[i].right_eye);
                EXPECT_EQ(eyes[i].field_first, (*expected)[i].field_first);
                EXPECT_EQ(eyes[i].field_for_update, (*expected)[i].field_for_update);
                EXPECT_EQ(eyes[i].draw_buffer, (*expected)[i].draw_buffer);
            }
        }
    }
}

// A quad-buffered node that the first field switches off draws the second
// field as a first one.
TEST_F(FramePass, StereoNodeSwitchedOffBetweenFields)
{
    test_stereo = stereo_frame_state{};
    test_stereo.active = true;
    test_stereo.quad_buffer_used = true;
    render_service.stereo = [] { return &test_stereo; };
    // Records the field first and then switches the node off, so the change lies between the two
    // fields. Both are still drawn, but the second no longer has field_first false as in the plain
    // quad-buffered row.
    render_service.modules_update_and_draw = [] {
        record_eye();
        test_stereo.active = false;
    };
    eyes.clear();
    stereo_render_field_eyes(&test_stereo);
    ASSERT_EQ(eyes.size(), 2u);
    EXPECT_TRUE(eyes[1].field_first);
    EXPECT_TRUE(eyes[1].field_for_update);
}

// Quad buffering is used only when asked and available; the line code is
// kept free at the bottom of the render area.
TEST_F(FramePass, StereoQuadBufferAndLineCode)
{
    render_service.stereo = [] { return &test_stereo; };
    for (bool asked : {false, true}) {
        for (bool have : {false, true}) {
            test_stereo = stereo_frame_state{};
            test_stereo.quad_buffer_asked = asked;
            test_stereo.quad_buffer_have = have;
            // The frame start works out quad_buffer_used from the two flags set above. The frame
            // is closed with render_after so that each of the four combinations begins a new one.
            render_begin();
            EXPECT_EQ(test_stereo.quad_buffer_used, asked && have);
            render_after();
        }
    }
    test_stereo = stereo_frame_state{};
    test_stereo.active = true;
    test_stereo.line_code = true;
    test_stereo.line_code_pixel_nb = 8;
    // Called directly, without a frame, since only the geometry matters. Of the 120 lines of the
    // window the 8 at the bottom are reserved, so the area starts at y 8 and is 112 high.
    draw::compute_render_area();
    EXPECT_EQ(render_geometry.bottom_reserve, 8.0f);
    EXPECT_EQ(render_geometry.y, 8.0f);
    EXPECT_EQ(render_geometry.h, 112.0f);
}

// ------------------------------------------------------------------ render area

TEST_F(FramePass, RenderArea)
{
    // Mode 1 is 640 x 480 here, so on a 1000 x 700 window an area set from the right and top
    // starts at 1000 - 640 = 360 and 700 - 480 = 220. The side, focus and format columns count
    // only with clean_render. The -1 entries are not compared; the loop computes them.
    struct {
        const char* name;
        INT32 window_w, window_h;
        bool clean_render, clean_focus, from_right, from_top, four_view, full_screen;
        INT32 mode;
        FLOAT32 x, y, w, h;
    } cases[] = {
        {"whole window", 800, 600, false, false, true, true, false, false, 1, 0, 0, 800, 600},
        {"focus panel without clean_render", 800, 600, false, true, true, true, false, false, 1, 0, 0, 800, 600},
        {"four views", 800, 600, false, false, true, true, true, false, 1, 0, 0, 400, 300},
        {"clean, from the right and top", 1000, 700, true, false, true, true, false, false, 1, 360, 220, 640, 480},
        {"clean, from the left and bottom", 1000, 700, true, false, false, false, false, false, 1, 0, 0, 640, 480},
        {"clean with the focus panel", 1000, 700, true, true, false, false, false, false, 1, 120, 0, 640, 480},
        {"clean, custom format", 1000, 700, true, false, false, false, false, false, 23, 0, 0, 600, 800},
        {"clean, full screen, from the left and bottom", 1920, 1080, true, false, false, false, false, true, 0, 29,
         25, -1, -1},
        {"clean, full screen, from the right and top", 1920, 1080, true, false, true, true, false, true, 0, -1, -1,
         -1, -1},
    };
    static INT32 view_type = VIEW_TYPE_ONE;
    ui_input_service.view_type = [] { return &view_type; };
    // The panel ends at 20 + 100 = 120, which is the x expected in the row with the focus panel
    // and clean_render.
    ui_overlay.focus_x = 20;
    ui_overlay.focus_width = 100;
    // The offsets appear only in the full-screen rows. The windowed rows place the area flush with
    // the window's edge although the offsets are set.
    clean_render_x_offset = 25;
    clean_render_y_offset = 25;
    camera_format_factor = 1.0f;
    // The custom format is multiplied by this factor: 300 x 400 becomes 600 x 800. That is higher
    // than the 700 lines of the window, and the height is expected unclipped.
    camera_format_custom_factor = 2.0f;
    camera_format_custom_x = 300;
    camera_format_custom_y = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        area.width = c.window_w;
        area.height = c.window_h;
        clean_render = c.clean_render;
        clean_focus = c.clean_focus;
        clean_render_from_right = c.from_right;
        clean_render_from_top = c.from_top;
        view_type = c.four_view ? VIEW_TYPE_FOUR : VIEW_TYPE_ONE;
        camera_format = c.full_screen ? WINDOW_MODE_FULLSCREEN : c.mode;
        draw::compute_render_area();
        const render_area_geometry& g = render_geometry;
        FLOAT32 x = c.x, y = c.y, w = c.w, h = c.h;
        if (c.full_screen) {
            // The format of the windowed mode that full screen came from.
            const INT32 format = window_mode_last_windowed();
            // The size depends on the last windowed mode, so it is computed here and not written
            // in the table. With a format 640 wide, x is 1920 - 640 - 25 = 1255 from the right,
            // and 25 + 4 = 29 from the left.
            w = static_cast<FLOAT32>(window_mode_width(format));
            h = static_cast<FLOAT32>(window_mode_height(format));
            x = c.from_right ? c.window_w - w - 25 : 25 + 4;
            y = c.from_top ? c.window_h - h - 25 : 25;
        }
        EXPECT_EQ(g.window_w, static_cast<FLOAT32>(c.window_w));
        EXPECT_EQ(g.window_h, static_cast<FLOAT32>(c.window_h));
        EXPECT_EQ(g.x, x);
        EXPECT_EQ(g.y, y);
        EXPECT_EQ(g.w, w);
        EXPECT_EQ(g.h, h);
        // The centre is taken before the four-view halving.
        const FLOAT32 full_w = c.four_view ? w * 2 : w;
        // Undoes the halving: in the four-view row the width of 400 and the height of 300 are
        // doubled, so the centre is expected at 400, 300, the middle of the 800 x 600 window.
        const FLOAT32 full_h = c.four_view ? h * 2 : h;
        EXPECT_EQ(g.cx, x + full_w * 0.5f);
        EXPECT_EQ(g.cy, y + full_h * 0.5f);
    }
}

// ------------------------------------------------------------------ views

struct view_record {
    // The switches that the pass changes from view to view, copied while the view is drawn. After
    // the frame they are back at their values for the main view and would show nothing.
    INT32 view;
    bool traxs;
    bool multi_screen;
    bool fog;
    GLint rect[4];  // the GL viewport for the main view, the side-view rectangle otherwise
};
std::vector<view_record> views;
std::vector<std::string> captions;
std::vector<std::vector<GLint>> gizmo_viewports;

void record_view()
{
    view_record r{view_type_cur, traxs_update_allowed, multi_screen_on, GOL::fog_allow, {}};
    if (view_type_cur == VIEW_MAIN) {
        qgl::glGetIntegerv(GL_VIEWPORT, r.rect);
    } else {
        r.rect[0] = view_viewport.x;
        r.rect[1] = view_viewport.y;
        r.rect[2] = view_viewport.width;
        r.rect[3] = view_viewport.height;
    }
    views.push_back(r);
}

TEST_F(FramePass, FourViewLayout)
{
    static INT32 view_type = VIEW_TYPE_FOUR;
    ui_input_service.view_type = [] { return &view_type; };
    render_service.modules_update_and_draw = record_view;
    // The hook returns true to say that the caption was drawn. With the hook empty, the second
    // frame of this test expects a message for each caption instead.
    render_service.camera_caption = [](C_PCHAR text) {
        captions.push_back(text);
        return true;
    };
    // The cameras draw their gizmos inside the side view's viewport.
    render_service.cameras_draw_gizmos = [] {
        GLint v[4] = {};
        qgl::glGetIntegerv(GL_VIEWPORT, v);
        gizmo_viewports.push_back({v[0], v[1], v[2], v[3]});
    };
    // Switched on beforehand so that the test can see it go off for the side views and come back
    // after the frame.
    GOL::fog_allow = true;
    area.width = 800;
    area.height = 600;
    // These lists are at namespace scope and the hooks only append, so they are emptied before the
    // frame whose entries are counted.
    views.clear();
    captions.clear();
    gizmo_viewports.clear();
    render_frame();

    ASSERT_EQ(views.size(), 4u);
    // The main view in the upper right quarter, then Right, Top, Front.
    const INT32 expected_view[] = {VIEW_MAIN, VIEW_RIGHT, VIEW_TOP, VIEW_FRONT};
    // The origin is at the lower left, as in GL, and each quarter of the 800 x 600 window is 400 x
    // 300. So 400, 300 is the upper right quarter and 0, 300 the upper left one.
    const GLint expected_rect[4][4] = {{400, 300, 400, 300}, {400, 0, 400, 300}, {0, 300, 400, 300}, {0, 0, 400, 300}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(views[i].view, expected_view[i]);
        EXPECT_EQ(views[i].traxs, i == 0);
        EXPECT_EQ(views[i].multi_screen, i == 0);
        EXPECT_EQ(views[i].fog, i == 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(views[i].rect[k], expected_rect[i][k]);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Right", "Top", "Front"}));
    ASSERT_EQ(gizmo_viewports.size(), 3u);
    // Shifted by one, because the main view comes first in the table and has no gizmo pass.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gizmo_viewports[i], std::vector<GLint>(expected_rect[i + 1], expected_rect[i + 1] + 4));
    EXPECT_TRUE(traxs_update_allowed);
    EXPECT_TRUE(multi_screen_on);
    EXPECT_TRUE(GOL::fog_allow);
    EXPECT_EQ(view_viewport.x, 0);
    EXPECT_TRUE(view_viewport.valid);

    // Without a current camera each caption reports it.
    render_service.camera_caption = nullptr;
    print_probe probe;
    // The message is expected three times, once for each side view; the main view has no caption.
    render_frame();
    EXPECT_EQ(probe.count("render_view_caption() No cur Cam"), 3);
}

// A side view of no size is marked invalid with its size clamped to 0.
TEST_F(FramePass, SideViewWithoutSize)
{
    // The geometry is written by hand, because a negative width is wanted that no window size in
    // these tests gives. Only the width is clamped, from -3 to 0; the height of 10 stays.
    render_geometry = render_area_geometry{};
    render_geometry.w = -3;
    render_geometry.h = 10;
    draw::set_view_viewport(VIEW_TOP);
    EXPECT_FALSE(view_viewport.valid);
    EXPECT_EQ(view_viewport.width, 0);
    EXPECT_EQ(view_viewport.height, 10);
    EXPECT_EQ(view_type_cur, VIEW_TOP);
    draw::set_view_viewport(3);  // not a view: nothing changes
    EXPECT_EQ(view_type_cur, VIEW_TOP);
}

struct cell_record {
    INT32 x_index, y_index, cell;
};
std::vector<cell_record> cells;
INT32 cells_x = 0;
INT32 cells_y = 0;

TEST_F(FramePass, MultiScreenCellsInRows)
{
    // Hands out the grid size through the two references. The values sit at namespace scope so
    // that the test can change the grid between frames without plugging a new hook.
    render_service.multi_screen_cells = [](INT32& x_nb, INT32& y_nb) {
        x_nb = cells_x;
        y_nb = cells_y;
        return true;
    };
    render_service.multi_screen_cell_select = [](INT32 x, INT32 y, INT32 cell) { cells.push_back({x, y, cell}); };
    static int draws = 0;
    render_service.modules_update_and_draw = [] { draws++; };

    cells_x = 3;
    cells_y = 2;
    cells.clear();
    draws = 0;
    render_frame();
    ASSERT_EQ(cells.size(), 6u);
    // Cells are numbered along x first: cell = y * 3 + x, so cell 4 is x 1, y 1. The modules are
    // drawn once for each cell, hence the six draws below.
    for (INT32 i = 0; i < 6; ++i) {
        EXPECT_EQ(cells[i].cell, i);
        EXPECT_EQ(cells[i].x_index, i % 3);
        EXPECT_EQ(cells[i].y_index, i / 3);
    }
    EXPECT_EQ(draws, 6);

    // No cell along one axis: nothing is drawn.
    cells_x = 0;
    cells.clear();
    draws = 0;
    render_frame();
    EXPECT_TRUE(cells.empty());
    EXPECT_EQ(draws, 0);
}

// ------------------------------------------------------------------ picking

c_obj_ui* const PICKER = reinterpret_cast<c_obj_ui*>(0x1000);

TEST_F(FramePass, PickingPassAfterTheFields)
{
    static std::vector<std::string> order;
    static bool traxs_during_pass = true;
    order.clear();
    // Setting picking_current is what asks for the extra pass; the pass is expected to run only
    // because this hook leaves it non-null. The pointer is a mere marker, and the hooks here only
    // test it against null.
    render_service.picking_update = [] {
        order.push_back("update");
        picking_current = PICKER;
    };
    render_service.picking_begin_pass = [] { order.push_back("begin"); };
    render_service.picking_end_pass = [] { order.push_back("end"); };
    render_service.modules_update_and_draw = [] {
        order.push_back("draw");
        // The ordinary draw comes before picking_update and finds no picking object, so only the
        // draw of the picking pass stores the flag. The flag starts true, so a pass that never ran
        // would fail the check.
        if (picking_current)
            traxs_during_pass = traxs_layers_update;
    };
    traxs_layers_update = true;
    render_begin();
    draw::render_field();
    EXPECT_EQ(order, (std::vector<std::string>{"draw", "update", "begin", "draw", "end"}));
    EXPECT_FALSE(traxs_during_pass);
    EXPECT_TRUE(traxs_layers_update);
    render_after();
    // The next frame start forgets the picking object.
    render_service.picking_update = nullptr;
    render_begin();
    EXPECT_EQ(picking_current, nullptr);
    render_after();
}

// ------------------------------------------------------------------ counters

TEST_F(FramePass, FrameNumbersAndVerboseLine)
{
    print_probe probe;
    for (int i = 0; i < 3; ++i)
        render_frame();
    // The index, the count of finished frames and the function agree between frames. Inside a
    // frame they differ, as the index goes up at the frame start and the count at the end.
    EXPECT_EQ(frame_render_index, 3);
    EXPECT_EQ(frames_rendered, 3);
    EXPECT_EQ(render_frame_number(), 3);
    EXPECT_EQ(probe.count("Render frame :"), 0);
    frame_render_verbose = true;
    render_frame();
    EXPECT_EQ(probe.count("Render frame : 4"), 1);
}

TEST_F(FramePass, FrameRateLineOnlyWithItsSwitch)
{
    print_probe quiet;
    render_frame();
    EXPECT_EQ(quiet.count("Rendering : MilSec"), 0);

    print_probe probe;
    flip_print_frame_rate();
    EXPECT_TRUE(print_frame_rate_on);
    EXPECT_TRUE(probe.has("Print frame rate"));
    // One frame has run before the switch, so 99 more make 100. A line for each frame with the
    // switch on gives 99 lines, the last of them for frame 100.
    for (int i = 0; i < 99; ++i)
        render_frame();
    EXPECT_EQ(frames_rendered, 100);
    EXPECT_EQ(probe.count("Rendering : MilSec"), 99);
    EXPECT_EQ(probe.count("just rendered frame 100"), 1);
    // The same call flips the switch back, which also leaves it off for the tests that follow.
    flip_print_frame_rate();
    EXPECT_FALSE(print_frame_rate_on);
}

// The render meter times the fields and publishes the figures.
TEST_F(FramePass, RenderMeterPublishesTheFrameTime)
{
    keep.keep(clock_frequency);
    keep.keep(clock_real_time_possible);
    // The meter needs a working clock frequency. The call may change the two globals kept just
    // above, so it has to come after them.
    ASSERT_TRUE(clock_check_frequency());
    // The sleep puts a floor under the measured time: 2000 microseconds are 0.002 seconds, so the
    // rate cannot pass 1 / 0.002 = 500 frames per second. No upper limit is set on the time, since
    // a busy machine may sleep longer.
    render_service.modules_update_and_draw = [] { sleep_microseconds(2000); };
    render_frame();
    EXPECT_GE(frame_time_in_sec, 0.002f);
    EXPECT_GT(frame_per_sec, 0.0f);
    EXPECT_LE(frame_per_sec, 500.0f);
}

// ------------------------------------------------------------------ frame start

TEST_F(FramePass, ShootingSnapshotDrivesTime)
{
    static bool shooting = false;
    render_service.snap_active = [] { return shooting; };
    shooting = true;
    const INT32 ticks = clock_tick_count;
    render_frame();
    // While a snapshot is being shot, a frame must not advance the clock by itself. Once shooting
    // is false the next frame does, and trax_time follows the clock again.
    EXPECT_EQ(clock_tick_count, ticks);
    shooting = false;
    render_frame();
    EXPECT_NE(clock_tick_count, ticks);
    EXPECT_EQ(trax_time, static_cast<FLOAT32>(clock_time));
}

TEST_F(FramePass, TextureStreamMasterUpdatedEveryFrame)
{
    static int updates = 0;
    // The initializer of a static runs only once per process, so the count is set again here for
    // the case of the test being repeated.
    updates = 0;
    render_service.texture_flux_update = [] { updates++; };
    render_frame();
    render_frame();
    EXPECT_EQ(updates, 2);
}

// The frame start refreshes the filter state of the three texture tables
// from the GL preferences.
TEST_F(FramePass, TextureTablesFilterState)
{
    // Generation for the 2D table takes all three switches set here together. Later only fbo_can
    // is cleared, which shows that one missing switch is enough to stop it.
    GOL::fbo_can = true;
    GOL::texture_mipmap_generate_allow = true;
    GOL::texture_2d_mipmap_generate = true;
    GOL::texture_1d_force_linear = true;
    GOL::texture_3d_force_nearest = true;
    GOL::texture_3d_force_linear = false;
    render_frame();
    EXPECT_TRUE(c_tex2d_base::mipmap_generate);
    // filter_force is 1 for forced linear, 0 for forced nearest and -1 when nothing is forced. No
    // force is set for the 2D table, hence -1.
    EXPECT_EQ(c_tex1d_base::filter_force, 1);
    EXPECT_EQ(c_tex2d_base::filter_force, -1);
    EXPECT_EQ(c_tex3d_base::filter_force, 0);
    // Without mipmap generation from the context, nothing generates.
    GOL::fbo_can = false;
    render_frame();
    EXPECT_FALSE(c_tex2d_base::mipmap_generate);
}

TEST_F(FramePass, FrameEndClearsTheKeyboardOutputs)
{
    // Any non-zero values do; what counts is that the frame end brings all four back to 0, so that
    // a key is not seen again by the next frame.
    keyboard_alphabet_out = 3;
    keyboard_ascii_out = 65;
    keyboard_special_out = 7;
    keyboard_double_alt = 1;
    app_window_fullscreen = true;
    render_frame();
    EXPECT_EQ(keyboard_alphabet_out, 0);
    EXPECT_EQ(keyboard_ascii_out, 0);
    EXPECT_EQ(keyboard_special_out, 0);
    EXPECT_EQ(keyboard_double_alt, 0);
    EXPECT_TRUE(fullscreen) << "the window's full-screen state is copied at frame start";
}

TEST_F(FramePass, SnapshotShootReadsTheDrawBuffer)
{
    static UINT32 read = 0;
    static bool pending = true;
    render_service.snap_shoot_pending = [] { return pending; };
    // The hook clears the pending flag itself, so one request gives one shot. The test raises the
    // flag again before its second frame.
    render_service.snap_shoot = [](UINT32 buffer) {
        read = buffer;
        pending = false;
    };
    GOL::no_erase_force_no_swap = false;
    render_frame();
    // The buffer handed over is the one this frame was drawn into, not the one chosen for the
    // next. The first frame drew into the front buffer, and its decision to swap sends the second
    // to the back buffer.
    EXPECT_EQ(read, static_cast<UINT32>(GL_FRONT));
    pending = true;
    render_frame();
    EXPECT_EQ(read, static_cast<UINT32>(GL_BACK));
}

// ------------------------------------------------------------------ GL state

TEST_F(FramePass, StencilTestSwitchedOffAndGlErrorsReported)
{
    qgl::glEnable(GL_STENCIL_TEST);
    // The direct GL call above does not go through the state cache, so the cache is brought in
    // line by hand. Otherwise the pass could take the stencil test for already off and leave it on
    // in GL.
    GOL::state_cache.stencil_test = true;
    draw::render_field();
    EXPECT_FALSE(GOL::state_cache.stencil_test);
    EXPECT_EQ(qgl::glIsEnabled(GL_STENCIL_TEST), GL_FALSE);

    // An error left by the modules is reported with the place of the check
    // that finds it: after each field when the per-frame check is on, else
    // after the fields.
    GOL::error_check = true;
    // An unknown capability makes GL record an error, which stays until glGetError reads it. That
    // lets the pass find it at a later check.
    render_service.modules_update_and_draw = [] { qgl::glEnable(0xFFFF); };
    for (bool by_frame : {false, true}) {
        SCOPED_TRACE(by_frame ? "per-frame check" : "field check");
        GOL::b_error_check_frame = by_frame;
        print_probe probe;
        draw::render_field();
        EXPECT_EQ(probe.has("check by QVK frame"), by_frame);
        EXPECT_EQ(probe.has("While rendering"), !by_frame);
        // The check inside the pass has already taken the error, so nothing is left here and the
        // next round starts clean.
        EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Without error_check nothing is looked up.
    GOL::error_check = false;
    GOL::b_error_check_frame = false;
    print_probe quiet;
    draw::render_field();
    EXPECT_FALSE(quiet.has("While rendering"));
    // The error is still pending because the pass did not ask for it. Reading it here also removes
    // it.
    EXPECT_NE(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FramePass, TextureMatrixPutBack)
{
    GOL::set_matrix_mode_texture();
    const GLfloat scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    qgl::glLoadMatrixf(scale);
    // The matrix was loaded by a direct GL call, so the copy that the GL layer holds is set to the
    // same scale by hand. Both are expected to return to 1.
    GOL::matrix_texture[0] = 2;
    GOL::set_matrix_mode_modelview();
    // Tells the pass that a module has changed the texture matrix. The frame then loads the
    // identity, clears the flag and has to leave the modelview mode selected.
    texture_matrix_changed = true;
    render_frame();
    EXPECT_FALSE(texture_matrix_changed);
    GLfloat m[16] = {};
    qgl::glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(GOL::matrix_texture[0], 1.0f);
    GLint mode = 0;
    qgl::glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// ------------------------------------------------------------------ plugs

TEST_F(FramePass, PlugFillsTheRendererAndTheStart)
{
    // Covers the tables that the fixture does not save. It is destroyed at the end of the test
    // body, before TearDown runs.
    restorer more;
    more.keep(frame_service);
    more.keep(start_service);
    more.keep(connex_frame_current);
    // SetUp has already run the plug once, so the table is emptied first. The checks then prove
    // that this second call fills it.
    frame_service = frame_services{};
    render_plug();
    EXPECT_EQ(frame_service.render_begin, &render_begin);
    EXPECT_EQ(frame_service.render_field, &draw::render_field);
    EXPECT_EQ(frame_service.render_after, &render_after);
    EXPECT_EQ(ui_input_service.clear_screen, &draw::clear_screen);
    ASSERT_NE(connex_frame_current, nullptr);
    render_frame();
    render_frame();
    EXPECT_EQ(connex_frame_current(), 2);

    // The render-area record: the window events keep the client size in it.
    ASSERT_NE(start_service.render_area_create, nullptr);
    // Cleared so that the check below proves the plugged function makes a record. The fixture puts
    // the original pointer back after the test.
    render_area = nullptr;
    start_service.render_area_create();
    ASSERT_NE(render_area, nullptr);
    // A new record has no size until a window event writes one, yet it is already enabled.
    EXPECT_EQ(render_area->width, 0);
    EXPECT_EQ(render_area->enabled, 1);
}

}  // namespace
