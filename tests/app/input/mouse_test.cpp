// Mouse, selection and camera handling: buttons on the parameter list, drags
// of parameters, cameras and modules, the wheel, camera editing, and the
// once-per-frame update.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/action.h"
#include "app/app_settings.h"
#include "app/input/event.h"
#include "app/input/global_events.h"
#include "app/input/input_controller.h"
#include "app/input/keyboard.h"
#include "app/input/mouse.h"
#include "app/input/param_activate.h"
#include "app/registrations.h"
#include "app/sysutils.h"
#include "base/clock.h"
#include "base/print_probe.h"
#include "files/files_async.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "ui/dadozidi.h"
#include "files/ui_settings.h"

namespace {

// The order of the rows is the index used by the enum, by param_bind and by line_of. A new row
// also needs a binding, and the count of 4 given to param_init_with has to grow.
const c_param_def drag_defs[] = {
    {param_type::Fp32, "gain", 0, 5, -1000, 1000},
    {param_type::Int32, "count", 0, 10, 0, 100},
    {param_type::Bool, "go_trig", 0, 0, 0, 1},
    {param_type::Bool, "on", 0, 0, 0, 1},
};
// Indexes in drag_defs. Line 0 of the list is the overlay's status line,
// line 1 the object's header, row i is on line i + 2.
enum : INT32 { GAIN, COUNT, GO_TRIG, ON };
INT32 line_of(INT32 row)
{
    return row + 2;
}

// A UI object whose parameters write straight into public fields, so a test can read what a click
// or drag did without going through the parameter code.
class drag_thing : public c_obj_ui {
public:
    drag_thing() : c_obj_ui(get_factory()) { param_init_with(drag_defs, 4); }
    // The factory is built on the first call and shared by all objects of the class; the
    // constructor hands it to the base.
    static c_factory_base* get_factory()
    {
        static c_factory<drag_thing> factory("mouse_drag_thing", c_obj_ui::get_factory(), "Mouse drag test",
                                             "mdtest", nullptr);
        return &factory;
    }
    // Ties each parameter to its field. From then on a drag of "gain" changes gain itself.
    void param_bind() override
    {
        p(GAIN)->value = &gain;
        p(COUNT)->value = &count;
        p(GO_TRIG)->value = &go_trig;
        p(ON)->value = &on;
    }
    // Counts the calls instead of doing the base's work, so tests can tell that a press selected
    // the object once, or not at all.
    void become_ui() override { became_ui++; }
    c_param* p(INT32 i) { return _params.get_param(i); }

    FLOAT32 gain = 0;
    INT32 count = 0;
    bool go_trig = false;
    bool on = false;
    int became_ui = 0;
};

// The overlay of the tests: the list covers x 0..300 of a 600-pixel high
// window (its header band reaches x 600); line n lies at y = 100 + 12 n ..
// 111 + 12 n, above it is line -1.
constexpr INT32 LIST_TOP = 100;
INT32 y_of_line(INT32 line)
{
    return LIST_TOP + 12 * line + 6;
}
// The test for y above the list is needed because integer division rounds towards zero: y = 95
// would give -5 / 12 = 0 and pass for the first line. Inside the list y = 130 gives 30 / 12 = 2.
INT32 test_list_line_at(INT32 x, INT32 y)
{
    if (x > 300)
        return -1;
    return y < LIST_TOP ? -1 : (y - LIST_TOP) / 12;
}
// Wider and higher than the lines themselves, since presses on the header band, at y below 100 and
// x up to 600, have to count as being on the list too.
bool test_list_contains(INT32 x, INT32 y)
{
    return x >= 0 && x <= 600 && y >= 0 && y <= 600;
}

// A camera without a scene. Tests read its pose directly, and its description appears in the
// message about a locked camera.
class test_camera : public ui_camera {
public:
    std::vector<std::vector<FLOAT32>> rotations;
    void rotate_by_angles(FLOAT32 x, FLOAT32 y, FLOAT32 z) override { rotations.push_back({x, y, z}); }
    C_PCHAR description() const override { return "mouse test camera"; }
};
// What the ui_cam service returns; null means that there is no camera. Tests point it at a local
// camera, so TearDown has to clear it.
test_camera* the_camera = nullptr;

// Writes down the calls it gets, in order. A test sets over to place it under the mouse and accept
// to let it take or refuse the drag.
class drag_module : public ui_edit_module {
public:
    bool over = false;
    bool accept = true;
    std::vector<std::string> log;
    bool do_key(INT32, bool, INT32, INT32, INT32) override { return false; }
    bool is_mouse_over(INT32, INT32) override { return over; }
    // Gives the start point (0.5, 0.25) even when it refuses, so the caller has to go by the
    // return value.
    bool drag_start(double* x0, double* y0) override
    {
        log.push_back("start");
        *x0 = 0.5;
        *y0 = 0.25;
        return accept;
    }
    // Two decimals are enough for the expected values and let a whole sequence of calls be
    // compared as text.
    void drag_move(double x, double y) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "move %.2f %.2f", x, y);
        log.push_back(text);
    }
    void drag_end(double x0, double y0) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "end %.2f %.2f", x0, y0);
        log.push_back(text);
    }
    // Returning true tells the caller that the wheel was used here.
    bool wheel(double w) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "wheel %.2f", w);
        log.push_back(text);
        return true;
    }
};

// Holds the button number of each queued event. It is a static of a function so that the service's
// lambda can reach it without a capture, and it outlives a test, so SetUp empties it.
std::vector<INT32>& touch_queue()
{
    static std::vector<INT32> buttons;
    return buttons;
}

class Mouse : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        clock_init();
        // A frame of 50 ms; the camera smoothing test gets its expected angles from it.
        time_delta = 0.05;
        // The real services are kept for TearDown. The fresh record below starts without hooks,
        // and just the ones a test can observe are filled in.
        saved_services = ui_input_service;
        ui_input_service = ui_input_services();
        ui_input_service.list_line_at = test_list_line_at;
        ui_input_service.list_contains = test_list_contains;
        ui_input_service.ui_cam = []() -> ui_camera* { return the_camera; };
        ui_input_service.touch_queue_append = [](const c_event_mouse& e) { touch_queue().push_back(e.values[2]); };
        touch_queue().clear();
        area.height = 600;
        area.width = 800;
        // Points into the fixture, so TearDown sets it back to null before the fixture goes away.
        render_area = &area;
        ui_overlay = ui_overlay_rec();
        ui_overlay.list_x = 0;
        ui_overlay.list_y = 0;
        ui_overlay.list_width = 300;
        ui_overlay.list_height = 600;
        overlay_char_width = 6;
        // Must agree with the 12 pixels a line takes in test_list_line_at and y_of_line, or a
        // click would land on another line than the drawn one.
        overlay_char_height = 12;
        overlay_pref.character_zone = 66;
        mouse_state = mouse_record();
        mouse_drag = mouse_drag_rec();
        // The buttons' read-outs, which a button test before may leave down.
        mouse_button_left = false;
        mouse_button_middle = false;
        mouse_button_right = false;
        mouse_grabbed = false;
        move_type = 0;
        move_left_type = 0;
        edit = true;
        camera_edit = false;
        camera_editing = false;
        Draw_Focus = true;
        key_modifiers = 0;
        // With all sensitivities at 1 the drag tests can use plain factors, such as 0.001 of angle
        // per pixel for the camera.
        mouse_sensitivity = 1;
        for (FLOAT32& s : mouse_sensitivity_by_mode)
            s = 1;
        mouse_multiplier = 4;
        mouse_wheel_factor = 4;
        mouse_slider_turn = false;
        ui_camera_inter = 0;
        mouse_click_double_interval = 0.5f;
        param_focus = param_focus_rec();
        param_list = param_list_rec();
        param_list_menu_on = false;
        menu_choice = menu_choice_rec();
        // The pointer starts away from the list.
        cursor_client_x = 700;
        cursor_client_y = 300;
        // Created after the base's SetUp and after the focus and list records were emptied. The
        // values 5 and 10 are the ones the tests compare against.
        obj = c_obj_ui::obj_new<drag_thing>(nullptr);
        obj->gain = 5;
        obj->count = 10;
    }
    // By now the test's cameras and modules are destroyed, and the focus may still refer to
    // parameters of obj. The pointers to them are dropped before the base class cleans up.
    void TearDown() override
    {
        ui_input_service = saved_services;
        render_area = nullptr;
        the_camera = nullptr;
        ui_edit_modules().clear();
        param_focus = param_focus_rec();
        param_list = param_list_rec();
        edit = false;
        Draw_Focus = false;
        key_modifiers = 0;
        mouse_grabbed = false;
        camera_edit = false;
        camera_editing = false;
        object_model_test::TearDown();
    }

    // Shows the object's list with the pointer over the list at a point, as
    // the frame does before a click.
    void show_list(INT32 x, INT32 y)
    {
        // The order matters: the object gets the focus, drawing fills the list, and then hover can
        // find the line under the pointer. A failing ASSERT in here leaves just this helper, and
        // the test itself goes on.
        param_focus_set(obj, nullptr);
        ASSERT_EQ(param_list_draw(obj), 0);
        ASSERT_GE(param_list.line_count, 5);
        hover(x, y);
    }
    // Sets the pointer and lets mouse_menu_update find what is under it. A press on the list
    // relies on that result, so a test calls this before it clicks at another place.
    void hover(INT32 x, INT32 y)
    {
        cursor_client_x = x;
        cursor_client_y = y;
        mouse_menu_update();
    }
    // Sends a press or release through the event's own processing. The four values are x, y,
    // button and state, so values[2] in the touch queue hook is the button.
    void button(INT32 x, INT32 y, INT32 b, INT32 s)
    {
        c_event_mouse e;
        e.set(event_code::MOUS, event_code::BUTT, 4, x, y, b, s);
        e.process();
    }
    // The third value is 1 for a passive motion, one without a button held.
    void move(INT32 x, INT32 y, bool passive = false)
    {
        c_event_mouse e;
        e.set(event_code::MOUS, event_code::MOVE, 3, x, y, passive ? 1 : 0);
        e.process();
    }
    // A move, then the frame's update.
    void drag_to(INT32 x, INT32 y)
    {
        // The motion event just notes the position and marks the drag as moved; the value, camera
        // or module changes in the frame update that follows.
        move(x, y);
        mouse_frame_update();
    }

    render_area_rec area;
    drag_thing* obj = nullptr;
    ui_input_services saved_services;
};

using Actions = std::vector<INT32>;

}  // namespace

// ---------------------------------------------------------------- buttons

TEST_F(Mouse, ButtonStatesGoToTheirReadOuts)
{
    // Pairs a button with the flag it drives. The scroll and extra buttons use the array in
    // mouse_state, from index 0 for scroll left to index 3 for Y.
    const struct {
        INT32 button;
        bool* flag;
    } cases[] = {
        {MOUSE_BUTTON_LEFT, &mouse_button_left},       {MOUSE_BUTTON_MIDDLE, &mouse_button_middle},
        {MOUSE_BUTTON_RIGHT, &mouse_button_right},     {MOUSE_BUTTON_WHEEL_UP, &mouse_wheel_up},
        {MOUSE_BUTTON_WHEEL_DOWN, &mouse_wheel_down},  {MOUSE_BUTTON_SCROLL_LEFT, &mouse_state.extra_button[0]},
        {MOUSE_BUTTON_Y, &mouse_state.extra_button[3]},
    };
    for (const auto& c : cases) {
        ui::set_but_state(c.button, MOUSE_STATE_DOWN);
        EXPECT_TRUE(*c.flag) << c.button;
        ui::set_but_state(c.button, MOUSE_STATE_UP);
        EXPECT_FALSE(*c.flag) << c.button;
    }
    // Numbers on both sides of the valid range, with 0 and 1 among them: they have to be reported
    // instead of setting a flag. A new probe per number ties the message to that call.
    for (INT32 b : {0, 1, 11, -3}) {
        print_probe probe;
        ui::set_but_state(b, MOUSE_STATE_DOWN);
        EXPECT_TRUE(probe.has("ui::set_but_state() " + std::to_string(b) + " don't represent a valid mouse button"));
    }
}

// The first argument is the present time, the second the earlier press, and the interval is 0.5. A
// gap of 0.2 or 0 counts, 0.6 is too long, and a press that lies later than the present time, by
// 0.1, does not count.
TEST_F(Mouse, DoubleClicksAreTwoPressesWithinTheInterval)
{
    EXPECT_TRUE(ui::is_double(1.0, 0.8));
    EXPECT_TRUE(ui::is_double(1.0, 1.0));
    EXPECT_FALSE(ui::is_double(1.0, 0.4));
    EXPECT_FALSE(ui::is_double(1.0, 1.1));
}

// A middle press records position and time; the steps after it show which later events may change
// them.
TEST_F(Mouse, PositionsAndTimes)
{
    button(10, 20, MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    EXPECT_EQ(mouse_state.x, 10);
    EXPECT_EQ(mouse_state.down[MOUSE_BUTTON_MIDDLE], 1);
    EXPECT_GE(mouse_state.press_time[MOUSE_BUTTON_MIDDLE], 0.0f);
    // A release and a right press never move the recorded position.
    button(30, 40, MOUSE_BUTTON_MIDDLE, MOUSE_STATE_UP);
    button(50, 60, MOUSE_BUTTON_RIGHT, MOUSE_STATE_DOWN);
    EXPECT_EQ(mouse_state.x, 10);
    EXPECT_EQ(mouse_state.y, 20);
    EXPECT_EQ(mouse_state.down[MOUSE_BUTTON_MIDDLE], 0);
    EXPECT_GE(mouse_state.release_time[MOUSE_BUTTON_MIDDLE], mouse_state.press_time[MOUSE_BUTTON_MIDDLE]);

    // A move to the same place does not renew the time of the last movement.
    move(11, 21, true);
    // The mark of -5 cannot come from the clock, so finding it again after a repeated move proves
    // that the time was not written.
    const FLOAT64 moved_at = mouse_last_motion_time;
    mouse_last_motion_time = -5;
    move(11, 21, true);
    EXPECT_EQ(mouse_last_motion_time, -5);
    move(12, 21, true);
    EXPECT_GE(mouse_last_motion_time, moved_at);
}

// The double click state is not accepted as an event's state; double clicks are worked out from
// the times of two presses.
TEST_F(Mouse, OnlyDownAndUpAreStates)
{
    print_probe probe;
    button(1, 1, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOUBLE_CLICK);
    EXPECT_TRUE(probe.has("ui::mouse_do() called with state 4 : not mouse::UP OR mouse::DOWN  ?"));
}

TEST_F(Mouse, APassiveMotionLongAfterALeftReleaseAddsALeftPress)
{
    core::QVK_controller* controller = core::QVK_controller::create();
    app_quitting = false;
    // SetUp does not touch this switch, so the test turns it off again at its end; otherwise later
    // passive motions could add presses.
    mouse_motion_generate_click = true;
    edit = false;
    // Released just now, then long ago (far from the 0.3 s on either side;
    // "just now" is put a minute ahead so that a slow event pass on a loaded
    // machine cannot carry it past the delay).
    last_left_release_time = clock_seconds_since_start() + 60.0;
    // The release lies a minute in the future, so the time since it is about -60 s, below the 0.3
    // s delay, and no press is added.
    evt::fire::mouse_passive_motion(70, 80);
    EXPECT_EQ(mouse_state.down[MOUSE_BUTTON_LEFT], 0);
    EXPECT_FALSE(mouse_button_left);
    // One second since the release is more than the delay, so the next motion counts as a left
    // press at its own position, x = 71.
    last_left_release_time = clock_seconds_since_start() - 1.0;
    evt::fire::mouse_passive_motion(71, 80);
    EXPECT_EQ(mouse_state.down[MOUSE_BUTTON_LEFT], 1);
    EXPECT_TRUE(mouse_button_left);
    EXPECT_EQ(mouse_state.x, 71);
    mouse_motion_generate_click = false;
    core::Controller::release_ptr(controller);
}

// A passive move is ignored by drags, except while the camera is edited, when no button needs to
// be held. The frame update clears the mark, so one motion is used once.
TEST_F(Mouse, MovesWithAButtonOrWhileCameraEditingAreUsedByTheFrame)
{
    move(5, 5, true);
    EXPECT_FALSE(mouse_drag.moved);
    move(6, 6, false);
    EXPECT_TRUE(mouse_drag.moved);
    mouse_frame_update();
    EXPECT_FALSE(mouse_drag.moved);
    camera_editing = true;
    move(7, 7, true);
    EXPECT_TRUE(mouse_drag.moved);
}

TEST_F(Mouse, EveryButtonEventGoesToTheTouchQueueOutsideParameterDrags)
{
    edit = false;
    button(1, 1, MOUSE_BUTTON_RIGHT, MOUSE_STATE_DOWN);
    button(1, 1, MOUSE_BUTTON_WHEEL_DOWN, MOUSE_STATE_DOWN);
    EXPECT_EQ(touch_queue(), (std::vector<INT32>{MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_WHEEL_DOWN}));
    // During a parameter drag the events belong to the drag, so the release below must leave the
    // queue at its two entries.
    move_type = MOVE_PARAM;
    button(1, 1, MOUSE_BUTTON_RIGHT, MOUSE_STATE_UP);
    EXPECT_EQ(touch_queue().size(), 2u);
}

// ---------------------------------------------------------------- the parameter list

TEST_F(Mouse, DraggingAParameterChangesIt)
{
    // Far enough right to miss the first columns, where a press would scroll the list instead of
    // taking the parameter.
    const INT32 x = 60;
    const INT32 y = y_of_line(line_of(GAIN));
    show_list(x, y);
    ASSERT_TRUE(param_list_menu_on);
    button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    ASSERT_EQ(param_focus.focus_param, obj->p(GAIN));
    // After the press it is still open whether this is a click or a drag; the confirm state waits
    // for enough movement or for the release.
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_PARAM_CONFIRM));
    EXPECT_EQ(cursor_type_requested, MOUSE_CURSOR_PARAM);
    EXPECT_EQ(obj->became_ui, 1);
    // Start and step are read from the focus, so the expected values below follow the parameter's
    // own step size.
    const double start = param_focus.start_value;
    const double step = param_focus.step;
    ASSERT_EQ(start, 5.0);

    // Three pixels: not yet a drag.
    drag_to(x, y + 3);
    // These three pixels are used up by the frame although they change nothing, which is why the
    // next motion counts 37 pixels and not 40.
    EXPECT_EQ(obj->gain, 5.0f);
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_PARAM_CONFIRM));

    // Down 40 pixels from the press: the value goes down.
    drag_to(x, y + 40);
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_PARAM));
    const double after_down = obj->gain;
    EXPECT_LT(after_down, 5.0);
    // Only the motion since the last frame counts: 37 pixels.
    EXPECT_NEAR(after_down, start + step * -37, 1e-4);
    // The read-out for other parts of the program has to follow the value in the same frame.
    EXPECT_FLOAT_EQ(ui_param_value_out, obj->gain);

    // Right 30 pixels: up again by 30 steps.
    drag_to(x + 30, y + 40);
    // The motion adds up from the start value: -37 steps down and +30 to the right leave -7.
    EXPECT_NEAR(obj->gain, start + step * (30 - 37), 1e-4);

    // The release ends the drag without opening the parameter.
    button(x + 30, y + 40, MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
    EXPECT_EQ(move_type, 0u);
    EXPECT_FALSE(mouse_drag.in_progress);
    // A release in the confirm state would have opened the parameter; after a real drag the flag
    // must stay clear.
    EXPECT_EQ(obj->p(GAIN)->flags & PARAM_EXPAND_ALL, 0u);
}

TEST_F(Mouse, OneTurnOfTheSliderChangesTheValueBy256Steps)
{
    // Set before the press, because the press decides whether the drag works as a slider turn.
    mouse_slider_turn = true;
    const INT32 cx = 150;
    const INT32 cy = y_of_line(line_of(GAIN));
    show_list(cx, cy);
    button(cx, cy, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    ASSERT_TRUE(mouse_drag.slider_turn);
    EXPECT_EQ(cursor_type_requested, MOUSE_CURSOR_SLIDER);
    const double start = param_focus.start_value;
    const double step = param_focus.step;
    // Around the press point at 40 pixels, back to the first point.
    const INT32 steps = 24;
    // 25 points at 15 degrees apart, on a circle of 40 pixels around the press, beginning straight
    // below it. The last point equals the first, so the turn is complete and the rounding to whole
    // pixels cancels out.
    for (INT32 i = 0; i <= steps; i++) {
        const double a = 2 * 3.14159265358979 * i / steps;
        drag_to(cx + static_cast<INT32>(std::lround(40 * std::sin(a))),
                cy + static_cast<INT32>(std::lround(40 * std::cos(a))));
    }
    // The absolute value is taken because the test fixes the size of the change, 256 steps, and
    // not its direction.
    EXPECT_NEAR(std::fabs(obj->gain - start), 256 * step, 1e-3);
    button(cx, cy + 40, MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
}

// Press and release without movement leave the confirm state as a click, which flips the expand
// flag and must not change the value of 10.
TEST_F(Mouse, AClickOnAParameterLineOpensOrClosesIt)
{
    const INT32 x = 60;
    const INT32 y = y_of_line(line_of(COUNT));
    show_list(x, y);
    EXPECT_EQ(param_focus.param_focus_menu, obj->p(COUNT));
    button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
    EXPECT_EQ(obj->p(COUNT)->flags & PARAM_EXPAND_ALL, PARAM_EXPAND_ALL);
    EXPECT_EQ(obj->count, 10);
}

// A trigger acts on the press itself, so no drag starts and no release is needed.
TEST_F(Mouse, ATriggerIsSetByItsPress)
{
    const INT32 x = 60;
    const INT32 y = y_of_line(line_of(GO_TRIG));
    show_list(x, y);
    button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    EXPECT_TRUE(obj->go_trig);
    EXPECT_FALSE(mouse_drag.in_progress);
    EXPECT_EQ(move_type, 0u);
}

TEST_F(Mouse, ADoubleClickActivatesTheParameter)
{
    const INT32 x = 60;
    const INT32 y = y_of_line(line_of(ON));
    show_list(x, y);
    button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
    EXPECT_FALSE(obj->on);
    // The second press falls within the 0.5 s interval, so it activates the parameter; the first
    // press and release alone left the value false.
    button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    EXPECT_TRUE(obj->on) << "a Bool flips on activation";
    EXPECT_EQ(obj->became_ui, 1) << "the double click does not repeat the single click's work";
}

TEST_F(Mouse, CtrlClickOnALineAndTheColumnsBeforeTheNames)
{
    show_list(60, y_of_line(line_of(GAIN)));
    key_modifiers = KEY_MODIFIER_CTRL;
    {
        // Records the actions of this press alone; the plain clicks after the block are checked by
        // their drag state instead.
        do_action_recorder recorder;
        button(60, y_of_line(line_of(GAIN)), MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
        EXPECT_EQ(recorder.numbers(), Actions{124});
        EXPECT_FALSE(mouse_drag.in_progress);
    }
    key_modifiers = 0;
    // Columns 1..3 scroll the list.
    button(10, y_of_line(line_of(GAIN)), MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
    // The left button was still down from the CTRL click and was released just before, so this
    // counts as a new press.
    button(10, y_of_line(line_of(GAIN)), MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_SCROLL_CONFIRM));
    EXPECT_EQ(cursor_type_requested, MOUSE_CURSOR_SCROLL);
}

// Outside edit mode a left press on a parameter's line (past the first
// three columns) moves the list cursor there and starts the list's scroll
// drag, as a press on the first columns does: the parameter is neither
// grabbed nor opened.
TEST_F(Mouse, OutsideEditModeAPressOnALineMovesTheCursorAndScrolls)
{
    const INT32 x = 60;
    const INT32 y = y_of_line(line_of(GAIN));
    // The list is drawn while edit mode is still on, and the mode is switched off before the
    // press, which is the step under test.
    show_list(x, y);
    edit = false;
    button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    EXPECT_EQ(param_focus.focus_param, obj->p(GAIN));
    EXPECT_EQ(param_focus.focus_line, line_of(GAIN));
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_SCROLL_CONFIRM));
    EXPECT_TRUE(mouse_drag.in_progress);
    EXPECT_EQ(cursor_type_requested, MOUSE_CURSOR_SCROLL);
    // Outside edit mode the press must not select the object, unlike the same press in the drag
    // test, which counts one call.
    EXPECT_EQ(obj->became_ui, 0);
    button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
    EXPECT_FALSE(mouse_drag.in_progress);
    EXPECT_FLOAT_EQ(obj->gain, 5.0f);
}

TEST_F(Mouse, HeaderLinesOfTheList)
{
    show_list(60, y_of_line(0));
    const struct {
        INT32 x;
        INT32 y;
        Actions actions;
    } cases[] = {
        // Line -1: the modules, or the application from column 16 on.
        {12, LIST_TOP - 4, {75}},
        {150, LIST_TOP - 4, {4}},
        // Line 0 by columns.
        {1, y_of_line(0), {72}},
        {40, y_of_line(0), {69}},
        {70, y_of_line(0), {66}},
        {100, y_of_line(0), {9}},
    };
    for (const auto& c : cases) {
        // The press uses what the last hover found, so the pointer is placed first. The recorder
        // is made after that and sees just the actions of the click.
        hover(c.x, c.y);
        do_action_recorder recorder;
        button(c.x, c.y, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
        button(c.x, c.y, MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
        EXPECT_EQ(recorder.numbers(), c.actions) << c.x << " " << c.y;
        // Forgets the time of this press. The next case follows well within 0.5 s and would
        // otherwise pass for a double click.
        mouse_state = mouse_record();
    }
}

TEST_F(Mouse, TheHeaderBandSimulatesFunctionKeys)
{
    // No line is hovered, so the press goes to the band above the list and not to a parameter.
    param_list_menu_on = false;
    param_keyboard_change = true;
    // Rows -2 and above: y from 0 to 11 on a 600-pixel window with the list
    // reaching the top.
    const struct {
        INT32 column;
        Actions actions;
    } cases[] = {
        {1, {165}}, {5, {166}}, {9, {167}}, {53, {130}},
    };
    for (const auto& c : cases) {
        // Turns a column, counted from 1, into a pixel inside it, at 7.2 pixels a column: column 5
        // gives 29 and column 53 gives 375, both within the band's 600 pixels.
        const INT32 x = static_cast<INT32>((c.column - 1) * 7.2 + 1);
        do_action_recorder recorder;
        print_probe probe;
        button(x, 2, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
        button(x, 2, MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
        EXPECT_EQ(recorder.numbers(), c.actions) << c.column;
        if (c.column == 53) {
            EXPECT_TRUE(probe.has("simulate a F10"));
        }
        mouse_state = mouse_record();
        // The click went through a simulated key, so the keyboard record is emptied as well and
        // the next case starts without a held key.
        keyboard_state = keyboard_state_rec();
    }
    // Outside edit mode the band does nothing.
    edit = false;
    do_action_recorder recorder;
    button(1, 2, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    EXPECT_TRUE(recorder.numbers().empty());
}

TEST_F(Mouse, MiddleClickOpensTheHoveredParameterAMiddleDragScrolls)
{
    show_list(60, y_of_line(line_of(COUNT)));
    button(60, y_of_line(line_of(COUNT)), MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_SCROLL_CONFIRM));
    // Three pixels right and one down stay within the limit of 4, so the release still counts as a
    // click and opens the parameter.
    button(63, y_of_line(line_of(COUNT)) + 1, MOUSE_BUTTON_MIDDLE, MOUSE_STATE_UP);
    EXPECT_EQ(obj->p(COUNT)->flags & PARAM_EXPAND_ALL, PARAM_EXPAND_ALL);
    EXPECT_EQ(move_type, 0u);

    // A drag of more than 4 pixels scrolls instead.
    mouse_state = mouse_record();
    // The scroll is kept twice, as a float for smooth movement and as the whole line to show; a
    // test has to set both to the same place.
    param_list.scroll = 2;
    param_list.scroll_line = 2;
    button(60, y_of_line(line_of(COUNT)), MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    // The press copies the scroll into the read-out, where the drag starts from.
    EXPECT_FLOAT_EQ(ui_value_y, 2.0f);
    // Away from the list, whose layout would bring a scroll of five lines back.
    cursor_client_x = 700;
    drag_to(60, y_of_line(line_of(COUNT)) + 10);
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_SCROLL_PARAM));
    // One pixel is one line here: a start of 2 plus 10 pixels gives 12.
    EXPECT_FLOAT_EQ(param_list.scroll, 12.0f);
    EXPECT_EQ(param_list.scroll_line, 12);
    button(60, y_of_line(line_of(COUNT)) + 10, MOUSE_BUTTON_MIDDLE, MOUSE_STATE_UP);
    // The first click had opened the parameter. The flag would be clear now if the release after
    // the drag had counted as another click.
    EXPECT_EQ(obj->p(COUNT)->flags & PARAM_EXPAND_ALL, PARAM_EXPAND_ALL) << "not flipped back";
}

// With one modifier the press sets a flag on the hovered parameter, a different one for ALT, SHIFT
// and CTRL, and starts no scroll drag.
TEST_F(Mouse, MiddleWithModifiersOverTheList)
{
    show_list(60, y_of_line(line_of(COUNT)));
    key_modifiers = KEY_MODIFIER_ALT;
    button(60, y_of_line(line_of(COUNT)), MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    EXPECT_EQ(obj->p(COUNT)->flags & PARAM_MARKED, PARAM_MARKED);
    key_modifiers = KEY_MODIFIER_SHIFT;
    button(60, y_of_line(line_of(COUNT)), MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    EXPECT_EQ(obj->p(COUNT)->flags & PARAM_SHOW_OUTS, PARAM_SHOW_OUTS);
    key_modifiers = KEY_MODIFIER_CTRL;
    button(60, y_of_line(line_of(COUNT)), MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    EXPECT_EQ(obj->p(COUNT)->flags & PARAM_SHOW_INS, PARAM_SHOW_INS);
    EXPECT_EQ(move_type, 0u);
    // A double middle click without modifier scrolls back to the top.
    key_modifiers = 0;
    param_list.scroll = 7;
    param_list.scroll_line = 7;
    // Clears the times of the presses above, so that the double click is made by the next three
    // events alone.
    mouse_state = mouse_record();
    button(60, y_of_line(line_of(COUNT)), MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    button(60, y_of_line(line_of(COUNT)), MOUSE_BUTTON_MIDDLE, MOUSE_STATE_UP);
    button(60, y_of_line(line_of(COUNT)), MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    EXPECT_EQ(param_list.scroll_line, 0);
    EXPECT_FLOAT_EQ(param_list.scroll, 0.0f);
}

TEST_F(Mouse, TheWheelScrollsTheList)
{
    show_list(60, y_of_line(line_of(COUNT)));
    // A step is the wheel factor times the modifiers. CTRL halves the 4 to 2, SHIFT with it
    // doubles to 8 and ALT on top gives 16, which fits a multiplier of 2. The scroll stops at 0,
    // as going up from 3 shows, and a factor of 0.1 still moves a whole line.
    const struct {
        UINT32 mods;
        FLOAT32 factor;
        INT32 button;
        FLOAT32 from;
        FLOAT32 to;
    } cases[] = {
        {0, 4, MOUSE_BUTTON_WHEEL_DOWN, 0, 4},
        {0, 4, MOUSE_BUTTON_WHEEL_UP, 3, 0},
        {0, 4, MOUSE_BUTTON_WHEEL_UP, 10, 6},
        {KEY_MODIFIER_CTRL, 4, MOUSE_BUTTON_WHEEL_DOWN, 0, 2},
        {KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT, 4, MOUSE_BUTTON_WHEEL_DOWN, 0, 8},
        {KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT | KEY_MODIFIER_ALT, 4, MOUSE_BUTTON_WHEEL_DOWN, 0, 16},
        {0, 0.1f, MOUSE_BUTTON_WHEEL_DOWN, 0, 1},
        {0, 0.1f, MOUSE_BUTTON_WHEEL_UP, 5, 4},
    };
    for (const auto& c : cases) {
        key_modifiers = c.mods;
        mouse_wheel_factor = c.factor;
        param_list.scroll = c.from;
        param_list.scroll_line = static_cast<INT32>(c.from);
        button(60, y_of_line(line_of(COUNT)), c.button, MOUSE_STATE_DOWN);
        EXPECT_FLOAT_EQ(param_list.scroll, c.to) << c.mods << " " << c.factor << " " << c.button;
        EXPECT_EQ(param_list.scroll_line, static_cast<INT32>(c.to));
    }
}

// ---------------------------------------------------------------- modules, camera

TEST_F(Mouse, AModuleUnderTheMouseIsDragged)
{
    drag_module under, other;
    under.over = true;
    // Two modules are listed and just the first reports the mouse over it, so the other one must
    // not get a start call.
    ui_edit_modules() = {&under, &other};
    button(400, 300, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_BDD));
    EXPECT_TRUE(other.log.empty());
    drag_to(400, 310);
    // The release passes the start point to drag_end, with y negated, and not the last position
    // reached.
    button(400, 310, MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
    // Start (0.5, 0.25) with y negated; 10 pixels down at k = 0.01.
    EXPECT_EQ(under.log, (std::vector<std::string>{"start", "move 0.50 0.25", "move 0.50 0.15", "end 0.50 -0.25"}));
    EXPECT_EQ(move_type, 0u);

    // A module that refuses: the drag ends at once.
    under.log.clear();
    under.accept = false;
    // Without this reset the next press could count as the second one of a double click.
    mouse_state = mouse_record();
    button(400, 300, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    EXPECT_EQ(under.log, std::vector<std::string>{"start"});
    EXPECT_FALSE(mouse_drag.in_progress);
    EXPECT_EQ(move_type, 0u);
}

TEST_F(Mouse, TheWheelGoesToTheModuleUnderTheMouse)
{
    drag_module under;
    under.over = true;
    ui_edit_modules() = {&under};
    // One notch down reaches the module as a positive 4, from the factor set in SetUp.
    button(400, 300, MOUSE_BUTTON_WHEEL_DOWN, MOUSE_STATE_DOWN);
    // 120 / 120 x 4 x k (1).
    EXPECT_EQ(under.log, std::vector<std::string>{"wheel 4.00"});
    // With ALT the module is not asked.
    key_modifiers = KEY_MODIFIER_ALT;
    // The log still holds one entry after this call, which shows that the wheel went elsewhere.
    button(400, 300, MOUSE_BUTTON_WHEEL_UP, MOUSE_STATE_DOWN);
    EXPECT_EQ(under.log.size(), 1u);
}

TEST_F(Mouse, CameraEditingWithTheMiddleButton)
{
    test_camera cam;
    cam.pose.rot[0] = 0.1f;
    cam.pose.rot[1] = 0.2f;
    the_camera = &cam;
    // This switch is what turns a middle press into the start of camera editing.
    camera_edit = true;
    print_probe probe;
    button(400, 300, MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    EXPECT_TRUE(camera_editing);
    EXPECT_EQ(move_left_type, static_cast<UINT32>(MOVE_ROTATE));
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_ROTATE));
    EXPECT_STREQ(mouse_move_label.c_str(), "Rot");
    EXPECT_TRUE(probe.has("# Switch Left mouse button to Rotation"));
    // The middle release keeps editing and rotates with the left button.
    button(400, 300, MOUSE_BUTTON_MIDDLE, MOUSE_STATE_UP);
    EXPECT_TRUE(camera_editing);
    // Letting go of the middle button must not end the drag: the camera goes on following the
    // mouse until a left or right release decides whether the change is kept.
    EXPECT_TRUE(mouse_drag.in_progress);
    // Moving 100 pixels right turns the camera: rot_y = start + 100 x 0.001.
    drag_to(500, 300);
    // The horizontal motion of 100 pixels changes rot[1] from 0.2 to 0.3; rot[0] belongs to the
    // vertical motion, which is zero here.
    EXPECT_NEAR(cam.pose.rot[1], 0.2f + 0.1f, 1e-5);
    EXPECT_NEAR(cam.pose.rot[0], 0.1f, 1e-5);
    // The right release puts the camera back.
    button(500, 300, MOUSE_BUTTON_RIGHT, MOUSE_STATE_UP);
    // A right release cancels: the angle from the start of the drag is written back.
    EXPECT_FALSE(camera_editing);
    EXPECT_FLOAT_EQ(cam.pose.rot[1], 0.2f);
    EXPECT_EQ(move_type, 0u);

    // A left release keeps the new angle.
    mouse_state = mouse_record();
    button(400, 300, MOUSE_BUTTON_MIDDLE, MOUSE_STATE_DOWN);
    button(400, 300, MOUSE_BUTTON_MIDDLE, MOUSE_STATE_UP);
    drag_to(450, 300);
    // Confirms the drag: 50 pixels add 0.05 to the 0.2 that the cancelled drag had restored.
    button(450, 300, MOUSE_BUTTON_LEFT, MOUSE_STATE_UP);
    EXPECT_FALSE(camera_editing);
    EXPECT_NEAR(cam.pose.rot[1], 0.25f, 1e-5);
}

TEST_F(Mouse, CameraSmoothingFollowsUiCameraInter)
{
    test_camera cam;
    the_camera = &cam;
    time_delta = 0.05;
    // The wanted angle for 100 pixels is 0.1, scaled by 1 + (t - 1) x inter with a frame time t of
    // 0.05. No smoothing gives 0.1, full smoothing 0.005 and half of it 0.0525.
    const struct {
        FLOAT32 inter;
        double expected;
    } cases[] = {{0, 0.1}, {1, 0.1 * 0.05}, {0.5, 0.1 * (1 + (0.05 - 1) * 0.5)}};
    for (const auto& c : cases) {
        ui_camera_inter = c.inter;
        // Pose, mouse and drag records start from zero in each case, so the motion to x = 100 is a
        // full 100 pixels and the angle read is the change itself.
        cam.pose = ui_camera_pose();
        mouse_state = mouse_record();
        mouse_drag = mouse_drag_rec();
        move_type_set(MOVE_ROTATE);
        mouse_drag_start();
        drag_to(100, 0);
        EXPECT_NEAR(cam.pose.rot[1], c.expected, 1e-6) << c.inter;
        mouse_drag_end();
    }
    // A very long frame counts as 0.1 s, a very short one as 0.001 s.
    ui_camera_inter = 1;
    // The frame time is kept within limits: 5 s counts as 0.1 and gives an angle of 0.01, 0 s
    // counts as 0.001 and gives 0.0001. Without the lower limit a zero frame would not move the
    // camera at all.
    for (const auto& [dt, t] : {std::pair<double, double>{5.0, 0.1}, {0.0, 0.001}}) {
        time_delta = dt;
        cam.pose = ui_camera_pose();
        mouse_state = mouse_record();
        mouse_drag = mouse_drag_rec();
        move_type_set(MOVE_ROTATE);
        mouse_drag_start();
        drag_to(100, 0);
        EXPECT_NEAR(cam.pose.rot[1], 0.1 * t, 1e-6) << dt;
        mouse_drag_end();
    }
}

TEST_F(Mouse, ADragRestartsWhenSomeoneElseMovesTheCamera)
{
    test_camera cam;
    the_camera = &cam;
    move_type_set(MOVE_ROTATE);
    mouse_drag_start();
    drag_to(100, 0);
    EXPECT_NEAR(cam.pose.rot[1], 0.1f, 1e-6);
    cam.pose.rot[1] = 0.7f;  // a script turned the camera
    // The frame finds a pose that the drag did not write, so these 10 pixels are dropped and 0.7
    // becomes the new start. Otherwise the drag would overwrite the script's change.
    drag_to(110, 0);
    EXPECT_NEAR(cam.pose.rot[1], 0.7f, 1e-6) << "the drag starts again from the camera's angle";
    // The next 10 pixels count from the new start and add 0.01.
    drag_to(120, 0);
    EXPECT_NEAR(cam.pose.rot[1], 0.71f, 1e-6);
}

TEST_F(Mouse, EscapeCancelsADrag)
{
    test_camera cam;
    the_camera = &cam;
    // With no drag running there is nothing to cancel, and the function says so.
    EXPECT_FALSE(mouse_drag_cancel());
    move_type_set(MOVE_ROTATE);
    mouse_drag_start();
    drag_to(100, 0);
    ASSERT_NEAR(cam.pose.rot[1], 0.1f, 1e-6);
    // The key goes through the normal keyboard path, so this also covers the link from Escape to
    // the cancelling of the drag, which restores the angle of 0.
    c_keyboard::process(KEY_ESCAPE, 0, 0, 0);
    EXPECT_FLOAT_EQ(cam.pose.rot[1], 0.0f);
}

TEST_F(Mouse, WithoutAUsableCameraTheDragSaysSo)
{
    print_probe probe;
    move_type_set(MOVE_ROTATE);
    mouse_drag_start();
    EXPECT_TRUE(probe.has("No ui cam, can't use it"));
    test_camera cam;
    cam.ui_lock = true;
    the_camera = &cam;
    mouse_drag_start();
    EXPECT_TRUE(probe.has("Ui cam is locked, can't use it : mouse test camera"));
    // The refused start must leave the drag without effect, so the motion may not turn the locked
    // camera.
    drag_to(100, 0);
    EXPECT_EQ(cam.pose.rot[1], 0.0f);
}

TEST_F(Mouse, GrabbedMouseStaysIdle)
{
    mouse_grabbed = true;
    // Goes through the functions that choose a mode for a mouse button; while the mouse is grabbed
    // none of them may set one. The direct setter below follows the same rule.
    for (auto set_mode : {mouse_left_rotation, mouse_left_translation, mouse_left_ortho, mouse_left_confirm,
                          mouse_middle_scroll, mouse_left_module}) {
        set_mode();
        EXPECT_EQ(move_type, 0u);
    }
    move_type_set(MOVE_PARAM);
    EXPECT_EQ(move_type, 0u);
}

TEST_F(Mouse, ModifierMultiplier)
{
    mouse_multiplier = 4;
    // CTRL switches the factor on, SHIFT turns the division into a multiplication and ALT squares
    // it: with 4 that gives 1/4, 4, 1/16 and 16. SHIFT without CTRL has no effect.
    const struct {
        UINT32 mods;
        double m;
    } cases[] = {
        {0, 1},
        {KEY_MODIFIER_SHIFT, 1},
        {KEY_MODIFIER_CTRL, 0.25},
        {KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT, 4},
        {KEY_MODIFIER_CTRL | KEY_MODIFIER_ALT, 1.0 / 16},
        {KEY_MODIFIER_CTRL | KEY_MODIFIER_ALT | KEY_MODIFIER_SHIFT, 16},
    };
    for (const auto& c : cases) {
        key_modifiers = c.mods;
        EXPECT_DOUBLE_EQ(mouse_modifier_factor(mouse_multiplier), c.m) << c.mods;
    }
}

// The speed factor with the default preferences (sensitivity 1, multiplier
// 4), and without CTRL the sensitivity alone whatever else is held.
TEST_F(Mouse, SpeedFactorOfTheModifiers)
{
    mouse_multiplier = 4;
    mouse_sensitivity = 1;
    const struct {
        UINT32 mods;
        FLOAT32 factor;
    } cases[] = {
        {KEY_MODIFIER_CTRL, 0.25f},
        {KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT, 4},
        {KEY_MODIFIER_CTRL | KEY_MODIFIER_ALT, 0.0625f},
        {KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT | KEY_MODIFIER_ALT, 16},
        {KEY_MODIFIER_SHIFT | KEY_MODIFIER_ALT, 1},
    };
    for (const auto& c : cases) {
        key_modifiers = c.mods;
        EXPECT_FLOAT_EQ(mouse_speed_factor(), c.factor) << c.mods;
    }
    mouse_sensitivity = 0.5f;
    key_modifiers = KEY_MODIFIER_SHIFT | KEY_MODIFIER_ALT;
    EXPECT_FLOAT_EQ(mouse_speed_factor(), 0.5f);
    key_modifiers = 0;
    mouse_sensitivity = 1;
}

// Noting the same position twice changes the time of the last motion only
// the first time; the grabbed flag's switch line only while verbose.
TEST_F(Mouse, NotedPositionAndGrabbedSwitch)
{
    // The position goes into the record passed in, while the time of the last motion is a global.
    // The negative marks cannot come from the clock, so they show whether the time was written.
    mouse_record rec;
    rec.x = 3;
    rec.y = 4;
    mouse_last_motion_time = -1;
    mouse_note_pos(rec, 3, 4);
    EXPECT_EQ(mouse_last_motion_time, -1);
    mouse_note_pos(rec, 10, 20);
    EXPECT_EQ(rec.x, 10);
    EXPECT_EQ(rec.y, 20);
    const FLOAT64 first = mouse_last_motion_time;
    EXPECT_GE(first, 0.0);
    mouse_last_motion_time = -2;
    mouse_note_pos(rec, 10, 20);
    EXPECT_EQ(mouse_last_motion_time, -2) << "the same position again keeps the time";

    // Setting the flag has to work with verbose off as well; just the printed line depends on the
    // switch.
    verbose_mouse = false;
    {
        print_probe probe;
        mouse_verbose_grabbed_set(true);
        EXPECT_TRUE(mouse_grabbed);
        EXPECT_FALSE(probe.has("Verbose Mouse Grabbed"));
    }
    {
        print_probe probe;
        mouse_verbose_set(true);
        mouse_verbose_grabbed_set(false);
        EXPECT_FALSE(mouse_grabbed);
        EXPECT_TRUE(probe.has("Verbose Mouse"));
        EXPECT_TRUE(probe.has("Verbose Mouse Grabbed"));
    }
    // Leaves the verbose switch off again for the tests that follow.
    mouse_verbose_toggle();
    EXPECT_FALSE(verbose_mouse);
}

TEST_F(Mouse, FrameUpdateValues)
{
    // The focus values are the pointer's place inside this area as a fraction: (150 - 100) / 200 =
    // 0.25 and (100 - 50) / 100 = 0.5.
    ui_overlay.focus_x = 100;
    ui_overlay.focus_y = 50;
    ui_overlay.focus_width = 200;
    ui_overlay.focus_height = 100;
    move(150, 100, true);
    // Both modes are set by hand to a state that needs camera editing, which is off here, so that
    // the frame update has something to clear.
    move_left_type = MOVE_TRANSLATE;
    move_type = MOVE_TRANSLATE;
    mouse_frame_update();
    EXPECT_EQ(mouse_x, 150);
    EXPECT_EQ(mouse_y, 100);
    EXPECT_FLOAT_EQ(mouse_focus_x, 0.25f);
    EXPECT_FLOAT_EQ(mouse_focus_y, 0.5f);
    // Without camera_edit the left button's camera mode goes away.
    EXPECT_EQ(move_left_type, 0u);
    EXPECT_EQ(move_type, 0u);
    // An empty focus area gives 0.
    ui_overlay.focus_width = 0;
    // A width of 0 must not be divided by; the fraction is set to 0 instead.
    mouse_frame_update();
    EXPECT_EQ(mouse_focus_x, 0.0f);
}

TEST_F(Mouse, SwitchLines)
{
    print_probe probe;
    // SetUp left edit mode on, so this call is a real change, and the flip after it brings the On
    // line.
    edit_set(false);
    edit_flip();
    EXPECT_TRUE(edit);
    camera_edit_flip();
    EXPECT_TRUE(camera_edit);
    // Turning camera editing on also chooses the rotation, so the user can move the camera without
    // picking a mode first.
    EXPECT_EQ(move_type, static_cast<UINT32>(MOVE_ROTATE));
    camera_edit_set(false);
    EXPECT_TRUE(probe.has("# Switch Edit mode to Off."));
    EXPECT_TRUE(probe.has("# Switch Edit mode to On."));
    EXPECT_TRUE(probe.has("# Switch Camera Edit to On."));
    EXPECT_TRUE(probe.has("# Switch Camera Edit to Off."));
    mouse_left_translation();
    EXPECT_STREQ(mouse_move_label.c_str(), "Tra");
    EXPECT_TRUE(probe.has("# Switch Left mouse button to Translation XY"));
    EXPECT_STREQ(move_type_name(MOVE_SCROLL_CONFIRM), "scroll param confirm waiting");
    // A number without a name gives an empty string and not null, so the result can be printed as
    // it is.
    EXPECT_STREQ(move_type_name(13), "");
}

TEST(CameraPose, ValuesCompareEqualWhenNeitherIsLessNorGreater)
{
    // Comparisons with NaN are false both ways, so an equality made of "neither less nor greater"
    // takes NaN as equal to any number.
    const FLOAT32 nan = std::nanf("");
    ui_camera_pose a, b;
    EXPECT_TRUE(a == b);
    // Each of the nine values, changed, makes the poses differ; a NaN
    // against a NaN (or against a number) reads as the same value.
    FLOAT32* fields[] = {&b.tra[0], &b.tra[1], &b.tra[2], &b.rot[0], &b.rot[1],
                         &b.rot[2], &b.ortho_size, &b.focal};
    for (FLOAT32* f : fields) {
        // Starts again from the equal pose, so the field under test is the one that differs.
        b = a;
        *f += 0.5f;
        EXPECT_TRUE(a != b);
        *f = nan;
        EXPECT_TRUE(a == b);
        // A copy carries the same NaN. With the usual float comparison it would differ from its
        // own source.
        ui_camera_pose c = b;
        EXPECT_TRUE(c == b);
    }
    b = a;
    // The ninth value is not a float and cannot go through the loop, so it is changed on its own.
    b.perspective = !a.perspective;
    EXPECT_TRUE(a != b);
}
