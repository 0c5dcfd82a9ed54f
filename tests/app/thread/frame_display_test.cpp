/*
 * Checks what one display() call does and in which order, by replacing the services the frame code
 * calls with lambdas that record their names. The fixture saves the process-wide hooks and
 * switches, plugs in the recorders, and puts everything back after each test. Tests then set the
 * shared state (first-frame request, dialog count, quitting flag, control surface slots), run a
 * frame or fire a window event, and compare the recorded sequence. Trace output is checked through
 * a print_probe that must exist before the code that prints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "app/app_settings.h"
#include "app/thread/frame_display.h"
#include "app/input/global_events.h"
#include "base/box.h"
#include "files/env/data_dialogs.h"
#include "files/files_async.h"

namespace {

// Names of the plugged services in call order, so one vector comparison checks both which ran and
// their sequence. It outlives a single test, hence the clear in SetUp().
std::vector<std::string> calls;

struct window_event_call {
    UINT32 type;
    UINT32 sub_type;
    INT32 a;
    INT32 b;
};
// Kept apart from calls, so window events don't disturb the sequences compared there.
std::vector<window_event_call> window_events;

// Counts the calls and returns a chosen result from open(). It leaves requested_open and is_open
// alone, so any change a test sees in them was made by the code that drives the surface.
class fake_surface : public control_surface {
public:
    INT32 open_result = 0;
    int opens = 0, closes = 0, updates = 0;
    INT32 open() override
    {
        opens++;
        return open_result;
    }
    void close() override { closes++; }
    void update() override { updates++; }
};

// Plugs recording services and restores the process-wide state afterwards.
class FrameDisplay : public ::testing::Test {
protected:
    frame_services saved_services;
    bool saved_first_frame = false;
    bool saved_verbose = false, saved_verbose_display = false;

    // The saving has to come before the plugging, otherwise TearDown() would restore the recorders
    // instead of the previous services.
    void SetUp() override
    {
        saved_services = frame_service;
        saved_first_frame = first_frame_window_request;
        saved_verbose = verbose_callback;
        saved_verbose_display = verbose_callback_display;
        calls.clear();
        window_events.clear();
        frame_service.monitors_enumerate = [] { calls.push_back("monitors"); };
        frame_service.window_mode_apply = [] { calls.push_back("mode"); };
        frame_service.key_modifiers_update = [] { calls.push_back("modifiers"); };
        frame_service.mouse_frame_update = [] { calls.push_back("mouse"); };
        frame_service.render_begin = [] { calls.push_back("begin"); };
        frame_service.render_field = [] { calls.push_back("field"); };
        frame_service.render_after = [] { calls.push_back("after"); };
        frame_service.window_event = [](UINT32 type, UINT32 sub, INT32 a, INT32 b) {
            window_events.push_back({type, sub, a, b});
        };
    }

    void TearDown() override
    {
        frame_service = saved_services;
        first_frame_window_request = saved_first_frame;
        verbose_callback = saved_verbose;
        verbose_callback_display = saved_verbose_display;
        // The tests put addresses of local devices in these slots; without the reset they would
        // dangle into the next test.
        control_surface_devices[0] = nullptr;
        control_surface_devices[1] = nullptr;
        app_quitting = false;
        data_request_param.result_pending = false;
        // Loops because the state is entered and left in pairs: this drains however many enters a
        // test left unmatched.
        while (dialog_in_use.load())
            dialog_in_use_leave();
    }
};

TEST_F(FrameDisplay, FirstFrameRunsTheWindowRequestOnceThenTheFrame)
{
    first_frame_window_request = true;
    core::renderer_QVK* r = core::renderer_QVK::create();
    r->display();
    EXPECT_EQ(calls, (std::vector<std::string>{"monitors", "mode", "modifiers", "mouse", "begin", "field", "after"}));
    EXPECT_FALSE(first_frame_window_request);
    calls.clear();
    r->display();
    // The second frame lacks "monitors" and "mode": the first one consumed the request.
    EXPECT_EQ(calls, (std::vector<std::string>{"modifiers", "mouse", "begin", "field", "after"}));
    core::renderer::release_ptr(r);
}

TEST_F(FrameDisplay, MessageBoxOpenLeavesPendingRequestsForLater)
{
    first_frame_window_request = false;
    fake_surface device;
    device.requested_open = 1;
    control_surface_devices[1] = &device;
    // A pending parameter text without a parameter: refused when applied.
    data_request_param.param = nullptr;
    data_request_param.obj_id = 0;
    data_request_param.result_pending = true;

    dialog_in_use_enter();
    // Lives across both frames, so the single message expected further down covers the two
    // together.
    print_probe probe;
    core::renderer_QVK* r = core::renderer_QVK::create();
    r->display();
    // Devices, modifiers and the frame run; the request and the mouse wait.
    EXPECT_EQ(calls, (std::vector<std::string>{"modifiers", "begin", "field", "after"}));
    EXPECT_EQ(device.opens, 1);
    EXPECT_TRUE(data_request_param.result_pending.load());
    EXPECT_FALSE(probe.has("param is locked"));

    dialog_in_use_leave();
    calls.clear();
    r->display();
    // With the dialog left, the next frame takes the request and clears the flag even though the
    // parameter is refused, so it isn't tried again every frame.
    EXPECT_FALSE(data_request_param.result_pending.load());
    EXPECT_EQ(probe.count("c_param::set_value_str() param is locked"), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"modifiers", "mouse", "begin", "field", "after"}));
    core::renderer::release_ptr(r);
}

TEST_F(FrameDisplay, NoFrameOnceTheTeardownBegan)
{
    first_frame_window_request = true;
    app_quitting = true;
    core::renderer_QVK* r = core::renderer_QVK::create();
    r->display();
    EXPECT_TRUE(calls.empty());
    // The request is not consumed either: display() returns before touching it.
    EXPECT_TRUE(first_frame_window_request);
    core::renderer::release_ptr(r);
}

TEST_F(FrameDisplay, ControlSurfaceRequests)
{
    struct row {
        const char* what;
        UINT8 requested, open;
        bool active;
        INT32 open_result;
        int opens, closes, updates;
        UINT8 requested_after, open_after;
    };
    // Each row gives the state before one run, then the calls and state expected after it. In the
    // first, requested 1 and open 0 lead to one open() returning 0, and the same run already
    // updates the device, leaving both flags at 1. In the third, open() returns -1: no update, and
    // both flags end at 0.
    const row rows[] = {
        {"open asked, succeeds", 1, 0, true, 0, 1, 0, 1, 1, 1},
        {"open asked, inactive", 1, 0, false, 0, 1, 0, 0, 1, 1},
        {"open asked, fails", 1, 0, true, -1, 1, 0, 0, 0, 0},
        {"close asked", 0, 1, true, 0, 0, 1, 0, 0, 0},
        {"open and active", 1, 1, true, 0, 0, 0, 1, 1, 1},
        {"closed, nothing asked", 0, 0, true, 0, 0, 0, 0, 0, 0},
    };
    first_frame_window_request = false;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh device per row starts its counters at zero.
        fake_surface device;
        device.requested_open = r.requested;
        device.is_open = r.open;
        device.active = r.active;
        device.open_result = r.open_result;
        control_surface_devices[0] = &device;
        core::deferred_requests_run();
        EXPECT_EQ(device.opens, r.opens);
        EXPECT_EQ(device.closes, r.closes);
        EXPECT_EQ(device.updates, r.updates);
        EXPECT_EQ(device.requested_open, r.requested_after);
        EXPECT_EQ(device.is_open, r.open_after);
    }
    // A failed open is retried only when asked again.
    fake_surface device;
    device.requested_open = 1;
    device.open_result = -1;
    // Also replaces the pointer to the last row's device, which ended with the loop.
    control_surface_devices[0] = &device;
    core::deferred_requests_run();
    core::deferred_requests_run();
    // Two runs, one open(): the failure cleared requested_open, so the second run finds nothing to
    // do.
    EXPECT_EQ(device.opens, 1);
}

TEST_F(FrameDisplay, MoveAndResizeBecomeWindowEvents)
{
    core::renderer_QVK* r = core::renderer_QVK::create();
    verbose_callback = true;
    print_probe probe;
    evt::fire::window_move(15, -20);
    evt::fire::window_resize(800, 600);
    // An ASSERT, since the lines below index both elements.
    ASSERT_EQ(window_events.size(), 2u);
    EXPECT_EQ(window_events[0].type, 0x6E6F6E65u);
    EXPECT_EQ(window_events[0].sub_type, 0x4D4F5645u);
    EXPECT_EQ(window_events[0].a, 15);
    EXPECT_EQ(window_events[0].b, -20);
    EXPECT_EQ(window_events[1].type, 0x6E6F6E65u);
    EXPECT_EQ(window_events[1].sub_type, 0x52535A45u);
    EXPECT_EQ(window_events[1].a, 800);
    EXPECT_EQ(window_events[1].b, 600);
    EXPECT_EQ(probe.count("CALLBACK move Started"), 1);
    EXPECT_EQ(probe.count("CALLBACK move Done"), 1);
    // The move is traced with verbose_callback alone, while the resize prints no such line even
    // with it on.
    EXPECT_EQ(probe.count("CALLBACK resize"), 0);

    // Released: no delegate is left on either event.
    core::renderer::release_ptr(r);
    EXPECT_TRUE(evt::window_move.empty());
    EXPECT_TRUE(evt::window_resize.empty());
    evt::fire::window_move(1, 1);
    // Still the two events from before the release: the move just fired reached nobody.
    EXPECT_EQ(window_events.size(), 2u);
}

TEST_F(FrameDisplay, RenderTraceFollowsBothSwitches)
{
    struct row {
        bool verbose, display;
        int lines;
    };
    const row rows[] = {{false, false, 0}, {true, false, 0}, {false, true, 0}, {true, true, 1}};
    first_frame_window_request = false;
    core::renderer_QVK* r = core::renderer_QVK::create();
    for (const row& w : rows) {
        verbose_callback = w.verbose;
        verbose_callback_display = w.display;
        // One probe per row, so lines from an earlier row aren't counted.
        print_probe probe;
        r->display();
        EXPECT_EQ(probe.count("CALLBACK render Started"), w.lines);
        EXPECT_EQ(probe.count("CALLBACK render Done"), w.lines);
    }
    core::renderer::release_ptr(r);
}

TEST_F(FrameDisplay, ReleaseOfANullRendererIsReported)
{
    print_probe probe;
    core::renderer::release_ptr(nullptr);
    EXPECT_EQ(probe.count("core::renderer::release_ptr() null ptr"), 1);
}

TEST_F(FrameDisplay, MissingServicesAreSkipped)
{
    // Drops the recorders as well, so the point is that display() and the move event get through
    // with nothing plugged in, and that the first-frame request is still consumed.
    frame_service = frame_services{};
    first_frame_window_request = true;
    core::renderer_QVK* r = core::renderer_QVK::create();
    r->display();
    evt::fire::window_move(3, 4);
    EXPECT_FALSE(first_frame_window_request);
    EXPECT_TRUE(calls.empty());
    core::renderer::release_ptr(r);
}

}  // namespace
