// The input controller: global events in, application events out. The
// events are seen where every processed event passes: the script hook
// EVENT.hook, which records them and lets them go on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/input/event.h"
#include "app/thread/frame_display.h"
#include "app/input/global_events.h"
#include "app/input/input_controller.h"
#include "app/input/keyboard.h"
#include "app/input/mouse.h"
#include "app/menu/system_context_menu.h"
#include "app/thread/view_thread.h"
#include "base/clock.h"
#include "base/print_probe.h"
#include "files/files_async.h"
#include "lua/lua_fixture.h"
#include "platform/box.h"
#include "ui/display_info.h"

namespace {

// Gives each test a Lua state whose hook records events as text, and one controller listening to
// the global events. A test fires a global event and compares the strings returned by seen().
class InputController : public lua_test {
protected:
    void SetUp() override
    {
        lua_test::SetUp();
        clock_init();
        master->hook_event = true;
        // The hook joins its seven values with commas, so a key event reads
        // "keyboard,regular,97,2,12,34,0". It looks up the global table seen on each call, which
        // lets the fixture replace that table later.
        ASSERT_EQ(lua_run(L, "seen = {} EVENT = { hook = function(t, s, a, b, c, d, e) "
                             "seen[#seen + 1] = table.concat({t, s, a, b, c, d, e}, ',') return false end }"),
                  "");
        // These settings are process-wide, so each test sets them to known values instead of
        // taking what the last one left.
        edit = false;
        app_quitting = false;
        verbose_callback = false;
        verbose_callback_mouse = false;
        verbose_callback_mouse_move = false;
        mouse_motion_generate_click = false;
        controller = core::QVK_controller::create();
    }
    void TearDown() override
    {
        // A test that releases the controller itself must set the pointer to null, or it would be
        // released twice here. The release comes before the base TearDown, while the Lua side of
        // the fixture is still up.
        if (controller)
            core::Controller::release_ptr(controller);
        app_quitting = false;
        mouse_motion_generate_click = false;
        lua_test::TearDown();
    }

    // The events seen since the last call.
    std::vector<std::string> seen()
    {
        std::vector<std::string> out;
        // Lua lists count from 1, hence the loop from 1 to n inclusive.
        const int n = static_cast<int>(lua_number(L, "return #seen"));
        for (int i = 1; i <= n; i++)
            out.push_back(lua_text(L, "return seen[" + std::to_string(i) + "]"));
        // A call also empties the record. Tests use it on its own to drop the events of their
        // preparation.
        lua_run(L, "seen = {}");
        return out;
    }

    core::QVK_controller* controller = nullptr;
};

// The menu handler is a plain function without a context argument, so its results go to a static
// list that each test clears first.
std::vector<int>& menu_commands()
{
    static std::vector<int> commands;
    return commands;
}
void menu_handler(int command)
{
    menu_commands().push_back(command);
}

}  // namespace

TEST(InputControllerModifiers, WindowBitsBecomeKeyboardBits)
{
    // Bits 0x1 and 0x2 change places, 0x4 stays, and higher bits are dropped: 0x5 gives 0x6, 0xC
    // gives 0x4 and 0xFF gives 0x7.
    const struct {
        INT32 window;
        INT32 keyboard;
    } cases[] = {
        {0x0, 0x0}, {0x1, 0x2}, {0x2, 0x1}, {0x3, 0x3}, {0x4, 0x4}, {0x5, 0x6}, {0xC, 0x4}, {0xFF, 0x7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_modifiers_from_window(c.window), c.keyboard) << c.window;
}

TEST_F(InputController, KeysBecomeKeyboardEventsAtTheLastPointerPosition)
{
    // Key events carry the last known pointer position, so this motion sets it to 12,34. The
    // seen() call then throws away the move event it caused.
    evt::fire::mouse_passive_motion(12, 34);
    seen();
    evt::fire::key_down('a', 0x1, 0);
    evt::fire::key_down(KEY_F5, 0x2, 1);
    evt::fire::key_up('a', 0, 0);
    evt::fire::key_char('b', 0x4);
    // Four firings give three events, as the key release makes none. The modifiers are already
    // translated: window 0x1 arrives as 2 and 0x2 as 1.
    EXPECT_EQ(seen(), (std::vector<std::string>{"keyboard,regular,97,2,12,34,0", "keyboard,special,285,1,12,34,0",
                                                "keyboard,regular,98,4,12,34,0"}));
}

TEST_F(InputController, ButtonsBecomeMouseEventsWithTheirState)
{
    // A value the clock cannot give, so an unwanted write by the middle button would show.
    last_left_release_time = -100;
    const double before = clock_seconds_since_start();
    evt::fire::mouse_down(MOUSE_BUTTON_MIDDLE, 5, 6);
    evt::fire::mouse_up(MOUSE_BUTTON_MIDDLE, 7, 8);
    EXPECT_EQ(last_left_release_time, -100) << "only the left button's release is timed";
    evt::fire::mouse_down(MOUSE_BUTTON_LEFT, 9, 10);
    evt::fire::mouse_up(MOUSE_BUTTON_LEFT, 9, 10);
    EXPECT_GE(last_left_release_time, before);
    evt::MouseEventArgs args;
    args.button = MOUSE_BUTTON_RIGHT;
    args.x = 1;
    args.y = 2;
    // Called directly on the controller, not through a global event.
    controller->double_click(args);
    // After the position come button and state: middle is 3, left 2, right 4; press is 2, release
    // 3, double click 4. The left press at 9,10 thus reads "9,10,2,2".
    EXPECT_EQ(seen(), (std::vector<std::string>{"mouse,button,5,6,3,2,0", "mouse,button,7,8,3,3,0",
                                                "mouse,button,9,10,2,2,0", "mouse,button,9,10,2,3,0",
                                                "mouse,button,1,2,4,4,0"}));
    EXPECT_EQ(controller->last_x, 1);
    EXPECT_EQ(controller->last_y, 2);
}

TEST_F(InputController, MotionsBecomeMoveEvents)
{
    evt::fire::mouse_motion(40, 41);
    evt::fire::mouse_passive_motion(42, 43);
    // The value after the position tells the two motions apart: 0 with a button held, 1 for a
    // passive one.
    EXPECT_EQ(seen(), (std::vector<std::string>{"mouse,move,40,41,0,0,0", "mouse,move,42,43,1,0,0"}));
    EXPECT_EQ(controller->last_x, 42);
}

TEST_F(InputController, APassiveMotionLongAfterALeftReleaseMakesALeftPress)
{
    const struct {
        double since_release;
        bool generate;
        std::vector<std::string> events;
    } cases[] = {
        // Released just now, and long ago (far from the 0.3 s on either
        // side: a loaded machine may stall the call a while).
        {0.0, true, {"mouse,move,50,60,1,0,0"}},
        {1.0, true, {"mouse,move,50,60,1,0,0", "mouse,button,50,60,2,2,0"}},
        {1.0, false, {"mouse,move,50,60,1,0,0"}},
    };
    for (const auto& c : cases) {
        mouse_motion_generate_click = c.generate;
        // The release time is moved into the past instead of waiting. With 1.0 the motion comes
        // well after the 0.3 s limit and adds a left press (button 2, state 2) at the same
        // position; with 0.0 it does not.
        last_left_release_time = clock_seconds_since_start() - c.since_release;
        evt::fire::mouse_passive_motion(50, 60);
        EXPECT_EQ(seen(), c.events) << c.since_release << " " << c.generate;
    }
    // A motion with a button held never makes one.
    mouse_motion_generate_click = true;
    // Five seconds would be long enough for a passive motion, so the kind of motion alone prevents
    // the press.
    last_left_release_time = clock_seconds_since_start() - 5;
    evt::fire::mouse_motion(50, 60);
    EXPECT_EQ(seen(), std::vector<std::string>{"mouse,move,50,60,0,0,0"});
}

TEST_F(InputController, TheGeneratedPressIsTraced)
{
    mouse_motion_generate_click = true;
    verbose_callback_mouse = true;
    verbose_callback_mouse_move = true;
    // One second is past the limit, so the press and its trace line must appear between Started
    // and Done.
    last_left_release_time = clock_seconds_since_start() - 1;
    print_probe probe;
    evt::fire::mouse_passive_motion(1, 1);
    EXPECT_TRUE(probe.has("CALLBACK motion passive Started"));
    EXPECT_TRUE(probe.has("generate LEFT DOWN from motion"));
    EXPECT_TRUE(probe.has("CALLBACK motion passive Done"));
    verbose_callback_mouse = false;
    verbose_callback_mouse_move = false;
}

TEST_F(InputController, MenuChoicesRunTheMenusHandler)
{
    c_system_context_menu_factory* factory = c_system_context_menu_factory::create_instance();
    ASSERT_NE(factory, nullptr);
    const int id = factory->menu_new(menu_handler);
    menu_commands().clear();

    evt::fire::menu(id, 17);
    EXPECT_EQ(menu_commands(), std::vector<int>{17});

    print_probe probe;
    // The id 0 is refused by the lookup, and do_command then reports that there is no menu. Both
    // lines are printed and no handler runs.
    evt::fire::menu(0, 3);
    EXPECT_TRUE(probe.has("c_system_context_menu_factory::find() menu_id 0 need to be > 0"));
    EXPECT_TRUE(probe.has("c_system_context_menu_factory::do_command() No menu with id 0."));
    evt::fire::menu(id + 50, 3);
    EXPECT_TRUE(probe.has("No menu with id " + std::to_string(id + 50) + "."));
    // Still the single command from the valid choice: neither wrong id reached the handler.
    EXPECT_EQ(menu_commands(), std::vector<int>{17});
    // Released before the last firing, which must cope with a choice that arrives when no factory
    // exists.
    c_system_context_menu_factory::release_instance();

    // Without the factory the choice is reported.
    print_probe after;
    evt::fire::menu(id, 1);
    EXPECT_TRUE(after.has("null instance"));
}

TEST_F(InputController, DisplayChangeMarksTheMonitorList)
{
    // The global instance is replaced by a fresh object and put back at the end, so the mark can
    // be seen without touching a real monitor list.
    c_display_info* saved = c_display_info::instance;
    c_display_info* display = c_obj_ui::obj_new<c_display_info>(nullptr);
    c_display_info::instance = display;
    // Cleared first, so a true value afterwards can come from the firing alone.
    display->update_trig = false;
    verbose_callback = true;
    print_probe probe;
    evt::fire::display_change();
    EXPECT_TRUE(display->update_trig);
    EXPECT_TRUE(probe.has("CALLBACK display change Started"));
    EXPECT_TRUE(probe.has("CALLBACK display change Done"));
    c_display_info::instance = saved;
}

TEST_F(InputController, FocusEventsBecomeWindowEventsOfTypeNone)
{
    evt::fire::focus_got();
    evt::fire::focus_lost();
    EXPECT_EQ(seen(), (std::vector<std::string>{"window,focus_got,0,0,0,0,0", "window,focus_lost,0,0,0,0,0"}));
}

TEST_F(InputController, DuringTheTeardownOnlyCloseRequestsAreProcessed)
{
    c_display_info* saved = c_display_info::instance;
    c_display_info* display = c_obj_ui::obj_new<c_display_info>(nullptr);
    c_display_info::instance = display;
    display->update_trig = false;
    c_system_context_menu_factory* factory = c_system_context_menu_factory::create_instance();
    const int id = factory->menu_new(menu_handler);
    menu_commands().clear();

    // From here the controller drops keys, buttons, menu choices and display changes. Each of them
    // is fired once, and the event list, the command list and the display mark must all stay
    // untouched.
    app_quitting = true;
    evt::fire::key_down('a', 0, 0);
    evt::fire::key_char('a', 0);
    evt::fire::mouse_down(MOUSE_BUTTON_LEFT, 1, 1);
    evt::fire::mouse_up(MOUSE_BUTTON_LEFT, 1, 1);
    evt::fire::mouse_motion(2, 2);
    evt::fire::mouse_passive_motion(3, 3);
    evt::fire::menu(id, 4);
    evt::fire::display_change();
    EXPECT_TRUE(seen().empty());
    EXPECT_TRUE(menu_commands().empty());
    EXPECT_FALSE(display->update_trig);
    // The pointer position is still followed.
    EXPECT_EQ(controller->last_x, 3);

    // The close request opens a question box. The recorder must be started before the firing, so
    // that it answers Cancel and keeps the text for the check.
    box_recorder::start(BOX_RESULT_CANCEL);
    evt::fire::window_close();
    EXPECT_EQ(seen(), std::vector<std::string>{"window,close,0,0,0,0,0"});
    EXPECT_EQ(box_recorder::text, "Really exit without save ?");
    box_recorder::stop();
    c_system_context_menu_factory::release_instance();
    c_display_info::instance = saved;
}

TEST_F(InputController, ReleaseUnsubscribesEverything)
{
    core::Controller::release_ptr(controller);
    // Tells TearDown that the release has been done.
    controller = nullptr;
    evt::fire::key_down('a', 0, 0);
    evt::fire::mouse_down(MOUSE_BUTTON_LEFT, 1, 1);
    evt::fire::mouse_passive_motion(3, 3);
    evt::fire::focus_got();
    EXPECT_TRUE(seen().empty());

    print_probe probe;
    // A null pointer is reported with a message and nothing else is expected of the call.
    core::Controller::release_ptr(nullptr);
    EXPECT_TRUE(probe.has("core::Controller::release_ptr() null ptr"));
}

TEST_F(InputController, InitTwiceLeavesOneSubscription)
{
    // create() has already subscribed the controller, so this is the second subscription. One key
    // must still give one event, not two.
    controller->init();
    evt::fire::key_down('x', 0, 0);
    EXPECT_EQ(seen().size(), 1u);
}

TEST_F(InputController, KeyTracesFollowVerboseCallback)
{
    print_probe probe;
    // SetUp left the flag off, so the flip turns it on.
    verbose_callback_flip();
    EXPECT_TRUE(verbose_callback);
    EXPECT_TRUE(probe.has("# Switch Verbose Callback to On."));
    evt::fire::key_down(KEY_F1, 0, 1);
    evt::fire::key_down('c', 0, 0);
    EXPECT_TRUE(probe.has("CALLBACK keyboard special Started"));
    EXPECT_TRUE(probe.has("CALLBACK keyboard special Done"));
    // For a regular key the word "special" is left out and its place stays empty, hence the two
    // spaces.
    EXPECT_TRUE(probe.has("CALLBACK keyboard  Started"));
    evt::fire::mouse_down(MOUSE_BUTTON_RIGHT, 4, 5);
    EXPECT_TRUE(probe.has("CALLBACK mouse Right Down at xy 4 5"));
    EXPECT_TRUE(probe.has("CALLBACK mouse Done"));
    verbose_callback_set(false);
    EXPECT_TRUE(probe.has("# Switch Verbose Callback to Off."));
}

TEST_F(InputController, PluggedIntoTheViewAndTheRenderer)
{
    // The plug overwrites two process-wide service tables. Copies are kept here and written back
    // at the end, so later tests see the tables as they were.
    const view_controller_services saved_view = view_controller_service;
    const frame_services saved_frame = frame_service;
    input_controller_plug();
    ASSERT_NE(view_controller_service.create, nullptr);
    ASSERT_NE(frame_service.window_event, nullptr);
    ASSERT_NE(frame_service.mouse_frame_update, nullptr);
    ASSERT_NE(frame_service.key_modifiers_update, nullptr);

    // The view makes and releases its controller through the plug.
    void* made = view_controller_service.create();
    ASSERT_NE(made, nullptr);
    evt::fire::key_down('v', 0, 0);
    // Each live controller has its own subscription, so one key gives two events. After the
    // release below the count falls back to 1, which shows that the plug's release really
    // unsubscribes.
    EXPECT_EQ(seen().size(), 2u) << "the test's controller and the view's one";
    view_controller_service.release(made);
    evt::fire::key_down('v', 0, 0);
    EXPECT_EQ(seen().size(), 1u);

    // The renderer's window events reach the render area.
    render_area_rec area;
    // The global points to a local object for the next two calls and must be null again before
    // that object goes away.
    render_area = &area;
    // Resize fills width and height and move fills the position. The script sees both events with
    // zeros, as the sizes go to the render area and not into the event.
    frame_service.window_event(RENDER_EVENT_TYPE_NONE, RENDER_EVENT_SUB_RESIZE, 640, 480);
    frame_service.window_event(RENDER_EVENT_TYPE_NONE, RENDER_EVENT_SUB_MOVE, 30, 20);
    render_area = nullptr;
    EXPECT_EQ(area.width, 640);
    EXPECT_EQ(area.height, 480);
    EXPECT_EQ(area.x, 30u);
    EXPECT_EQ(seen(), (std::vector<std::string>{"window,resize,0,0,0,0,0", "window,move,0,0,0,0,0"}));

    view_controller_service = saved_view;
    frame_service = saved_frame;
}
