// The application run: singletons, the runner and its sleep, the app-exit
// callback, the context request, the first window size, the quit path's end
// of the process, and a whole run with a real view thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/app_settings.h"
#include "app/input/global_events.h"
#include "app/thread/native_thread.h"
#include "app/start_settings.h"
#include "app/thread/view_thread.h"
#include "base/print_probe.h"
#include "base/thread.h"
#include "files/env/env.h"
#include "files/env/quit.h"
#include "platform/system_context.h"
#include "platform/thread_id.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Restores the settings a test changes.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_sleep = sleep_runner.load();
        saved_ms = sleep_runner_millisec.load();
        saved_stereo = start_with_stereo;
        saved_request = context_request;
        app_end_requested = false;
        env_was_alive = qvk_env::alive();
        was_quitting = app_quitting.load();
    }
    // A whole run ends its view loop with the quit's teardown (the process
    // is left quitting, which stops every later loader and frame of the
    // executable): the environment and the flag are given back as they were.
    void TearDown() override
    {
        if (env_was_alive && !qvk_env::alive())
            qvk_env::revive();
        app_quitting.store(was_quitting);
        sleep_runner = saved_sleep;
        sleep_runner_millisec = saved_ms;
        start_with_stereo = saved_stereo;
        context_request = saved_request;
        app_end_requested = false;
        app_exit_flag = false;
        app_exit_code = 0;
        stop::exit_code = 0;
    }
    bool saved_sleep = false;
    INT32 saved_ms = 1;
    bool saved_stereo = false;
    system_pixel_format saved_request;
    bool env_was_alive = false, was_quitting = false;
};

}  // namespace

TEST_F(AppTest, Singletons)
{
    {
        print_probe probe;
        EXPECT_EQ(core::app::get_instance(), nullptr);
        EXPECT_TRUE(probe.has("core::app::get_instance() no instance"));
        core::app::release_instance();
        EXPECT_TRUE(probe.has("core::app::release_instance() no instance"));
        EXPECT_EQ(core::runner::get_instance(), nullptr);
        EXPECT_TRUE(probe.has("core::runner::get_instance() no instance"));
        core::runner::release_instance();
        EXPECT_TRUE(probe.has("core::runner::release_instance() no instance"));
    }
    core::app* a = core::app::create_instance();
    ASSERT_NE(a, nullptr);
    {
        print_probe probe;
        EXPECT_EQ(core::app::create_instance(), a);
        EXPECT_TRUE(probe.has("core::app::create_instance() have an instance already"));
        EXPECT_EQ(core::app::get_instance(), a);
    }
    core::runner* r = core::runner::create_instance();
    ASSERT_NE(r, nullptr);
    {
        print_probe probe;
        EXPECT_EQ(core::runner::create_instance(), r);
        EXPECT_TRUE(probe.has("core::runner::create_instance() have an instance already"));
    }
    // An application deleted while its runner is still set says so.
    a->_runner = r;
    {
        print_probe probe;
        core::app::release_instance();
        EXPECT_TRUE(probe.has("core::app::~app() Runner should be null pointer"));
    }
    core::runner::release_instance();
    EXPECT_EQ(core::runner::get_instance(), nullptr);
}

// The runner's loop: polled without sleep, with a sleep of 0 and with a
// real sleep; each ends once the flag is cleared from another thread.
TEST_F(AppTest, RunnerSleepsOrPolls)
{
    struct {
        bool sleep;
        INT32 ms;
        double min_seconds_between_passes;
    } cases[] = {{false, 50, 0}, {true, 0, 0}, {true, -5, 0}, {true, 40, 0.03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sleep) + " " + std::to_string(c.ms));
        sleep_runner = c.sleep;
        sleep_runner_millisec = c.ms;
        core::runner r;
        auto done = std::async(std::launch::async, [&] { core::runner::run(&r); });
        while (r.run_flag.load() == 0)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "still running";
        const auto t0 = clock_type::now();
        core::runner::stop(&r);
        ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const double took = seconds_since(t0);
        // Without sleep the flag is seen at once; with one, within a pass.
        EXPECT_LT(took, c.min_seconds_between_passes + 0.2);
    }
}

// What a thread of this process has cost since it began: its time on a
// processor (ns) and its switches, from /proc.
struct thread_cost {
    long long cpu_ns = -1;
    long switches = -1;
};
thread_cost cost_of(UINT32 tid)
{
    thread_cost c;
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    std::ifstream sched(task + "/schedstat");
    sched >> c.cpu_ns;
    std::ifstream status(task + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    c.switches = total;
    return c;
}

// A runner with nothing to do rests whatever its sleep settings say: over a
// quarter of a second it takes a few milliseconds of processor at most and
// wakes a few times (a sleep of 0 ms kept a core busy, one of 1 ms woke it
// hundreds of times), and its stop still ends it at once.
TEST_F(AppTest, RunnerRestsWhateverItsSleepSettings)
{
    struct {
        bool sleep;
        INT32 ms;
    } cases[] = {{false, 50}, {true, 0}, {true, 1}, {true, -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sleep) + " " + std::to_string(c.ms));
        sleep_runner = c.sleep;
        sleep_runner_millisec = c.ms;
        core::runner r;
        std::atomic<UINT32> tid{0};
        auto done = std::async(std::launch::async, [&] {
            tid = system_thread_id();
            core::runner::run(&r);
        });
        while (r.run_flag.load() == 0 || tid.load() == 0)
            std::this_thread::yield();
        const thread_cost before = cost_of(tid.load());
        ASSERT_GE(before.cpu_ns, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const thread_cost after = cost_of(tid.load());
        EXPECT_LT(after.cpu_ns - before.cpu_ns, 30000000LL);
        EXPECT_LE(after.switches - before.switches, 10);
        const auto t0 = clock_type::now();
        core::runner::stop(&r);
        ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_LT(seconds_since(t0), 0.2);
    }
}

TEST_F(AppTest, RunnerReturnsAtOnceAfterAnEndRequest)
{
    app_end_requested = true;
    core::runner r;
    const auto t0 = clock_type::now();
    core::runner::run(&r);
    EXPECT_LT(seconds_since(t0), 0.5);
}

// The app-exit callback clears the run flag only while app_exit_flag is set
// (start_with_stereo off at start).
TEST_F(AppTest, AppExitCallback)
{
    core::app* a = core::app::create_instance();
    ASSERT_NE(a, nullptr);
    core::runner* r = core::runner::create_instance();
    ASSERT_NE(r, nullptr);
    a->_runner = r;
    evt::subscribe(evt::app_exit, a, &core::app::on_app_exit);
    // The line gives the status the quit path chose, whichever it is.
    struct exit_case {
        bool stereo;
        int code;
    };
    for (const exit_case c : {exit_case{true, 0}, exit_case{false, 0}, exit_case{false, 1}}) {
        const bool stereo = c.stereo;
        SCOPED_TRACE(testing::Message() << "stereo " << stereo << ", code " << c.code);
        app_exit_flag = !stereo;
        stop::exit_code = c.code;
        auto done = std::async(std::launch::async, [&] { core::runner::run(r); });
        while (r->run_flag.load() == 0)
            std::this_thread::yield();
        print_probe probe;
        evt::fire::app_exit();
        if (stereo) {
            EXPECT_EQ(done.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
            EXPECT_TRUE(probe.quiet());
            core::app::stop_runner(a);
        } else {
            EXPECT_TRUE(probe.has("CALLBACK Exit with code " + std::to_string(c.code) +
                                  " in core::app::callback_event_app_exit()"));
            EXPECT_TRUE(probe.has("  Exiting Quorvel now"));
            EXPECT_TRUE(probe.has("  Bye"));
        }
        ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    }
    stop::exit_code = 0;
    a->_runner = nullptr;
    core::runner::release_instance();
    core::app::release_instance();
    // The deleted application left the event: firing it reaches nobody.
    app_exit_flag = true;
    print_probe probe;
    evt::fire::app_exit();
    EXPECT_FALSE(probe.has("CALLBACK Exit"));
}

TEST_F(AppTest, ContextRequestFromTheStartingPreferences)
{
    const bool saved[] = {start_with_double, start_with_depth, start_with_alpha, start_with_stencil,
                          start_with_stereo, start_with_multisample, start_with_debug};
    const INT32 major = start_opengl_major, minor = start_opengl_minor;
    const UINT32 profile = start_opengl_profile;

    // Bits that are not preferences stay as they are.
    context_request.options = system_pixel_format::OPT_RGBA | system_pixel_format::OPT_ACCUM | 0x1 | 0x8;
    start_with_double = false;
    start_with_depth = true;
    start_with_alpha = false;
    start_with_stencil = true;
    start_with_stereo = true;
    start_with_multisample = true;
    start_with_debug = true;
    start_opengl_major = 3;
    start_opengl_minor = 1;
    struct {
        UINT32 pref;
        INT32 profile;
    } profiles[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {77, 0}};
    for (const auto& p : profiles) {
        SCOPED_TRACE(p.pref);
        start_opengl_profile = p.pref;
        core::fill_context_request();
        EXPECT_EQ(context_request.profile, p.profile);
    }
    EXPECT_EQ(context_request.options, (UINT32)(system_pixel_format::OPT_RGBA | system_pixel_format::OPT_ACCUM | 0x2 |
                                                 0x20 | 0x40 | 0x200));
    EXPECT_TRUE(stereo_asked);
    EXPECT_EQ(context_request.debug_context, 1);
    EXPECT_EQ(context_request.major_version, 3);
    EXPECT_EQ(context_request.minor_version, 1);

    start_with_double = saved[0];
    start_with_depth = saved[1];
    start_with_alpha = saved[2];
    start_with_stencil = saved[3];
    start_with_stereo = saved[4];
    start_with_multisample = saved[5];
    start_with_debug = saved[6];
    start_opengl_major = major;
    start_opengl_minor = minor;
    start_opengl_profile = profile;
    stereo_asked = false;
}

TEST_F(AppTest, FirstWindowSize)
{
    const FLOAT32 factor = camera_format_factor, custom_factor = camera_format_custom_factor;
    const INT32 cx = camera_format_custom_x, cy = camera_format_custom_y;
    camera_format_custom_x = 300;
    camera_format_custom_y = 400;
    struct {
        INT32 mode;
        FLOAT32 factor;
        FLOAT32 custom;
        INT32 width;
        INT32 height;
    } cases[] = {
        {23, 1.0f, 2.0f, 600, 800}, {3, 1.5f, 1.0f, 1536, 1152}, {0, 1.0f, 3.0f, 320, 240},
        {24, 2.0f, 2.0f, 0, 0},     {-1, 1.0f, 1.0f, 0, 0},      {25, 1.0f, 1.0f, 0, 0},
        {1, 0.5f, 1.0f, 320, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        camera_format_factor = c.factor;
        camera_format_custom_factor = c.custom;
        INT32 w = -7, h = -7;
        core::initial_window_size(c.mode, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    camera_format_factor = factor;
    camera_format_custom_factor = custom_factor;
    camera_format_custom_x = cx;
    camera_format_custom_y = cy;
}

// Outside the run, the quit path's end of the process is exit(code).
TEST_F(AppTest, ProcessEndOutsideTheRunExits)
{
    EXPECT_EXIT(core::app_process_end(0), ::testing::ExitedWithCode(0), "");
}

// During the run it stops the runner and returns, so main can join the
// threads.
TEST_F(AppTest, ProcessEndDuringTheRunStopsTheRunner)
{
    core::app* a = core::app::create_instance();
    core::runner* r = core::runner::create_instance();
    auto done = std::async(std::launch::async, [&] { core::runner::run(r); });
    while (r->run_flag.load() == 0)
        std::this_thread::yield();
    core::app_process_end(1);
    EXPECT_TRUE(app_end_requested.load());
    // main ends with the code asked.
    EXPECT_EQ(app_exit_code.load(), 1);
    app_exit_code = 0;
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    core::runner::release_instance();
    (void)a;
    core::app::release_instance();
}

// A view thread that cannot be made: the start reports it and the run ends
// through the normal teardown instead of waiting for ever.
TEST_F(AppTest, RunEndsWhenTheViewThreadCannotBegin)
{
    core::app* a = core::app::create_instance();
    ASSERT_NE(a, nullptr);
    NativeT::Thread::refuse_next_creation = true;
    print_probe probe;
    auto done = std::async(std::launch::async, [&] { core::app::run(a); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(probe.has("THREAD NativeT::Thread::start failed to begin : "));
    EXPECT_TRUE(probe.has("core::app::start() the view thread could not begin, the run ends"));
    EXPECT_FALSE(probe.has("Jump to main loop"));
    EXPECT_EQ(a->view, nullptr);
    EXPECT_EQ(a->_runner, nullptr);
    EXPECT_FALSE(NativeT::Thread::refuse_next_creation.load());
    core::app::release_instance();
}

// A whole run with a real view thread (and its window thread): the run
// waits for the view's start, parks in the runner, and once the app-exit
// event is fired (as the quit path does) tears everything down and returns.
TEST_F(AppTest, WholeRunEndsOnTheAppExitEvent)
{
    void (*saved_phase_3)() = view_phase_3;
    std::atomic<int> phase_3_runs{0};
    static std::atomic<int>* counter = nullptr;
    counter = &phase_3_runs;
    view_phase_3 = [] { (*counter)++; };
    start_with_stereo = false;
    const INT32 saved_format = camera_format;
    camera_format = 1;

    core::app* a = core::app::create_instance();
    ASSERT_NE(a, nullptr);
    auto done = std::async(std::launch::async, [&] { core::app::run(a); });
    // Fire the exit event until the run returns (before the subscription it
    // reaches nobody).
    const auto t0 = clock_type::now();
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        evt::fire::app_exit();
        ASSERT_LT(seconds_since(t0), 60.0) << "the run did not end";
    }
    EXPECT_EQ(a->view, nullptr);
    EXPECT_EQ(a->_runner, nullptr);
    core::app::release_instance();
    // Phase 3 ran on the view thread only when the GL context could be
    // taken (a display with GLX).
    EXPECT_LE(phase_3_runs.load(), 1);
    view_phase_3 = saved_phase_3;
    camera_format = saved_format;
}
