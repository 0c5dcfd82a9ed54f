// The application run and the runner, and the application's check of the
// scripts' file dialogs. Main thread, except the stop calls that app.h marks
// for any thread and the dialog check (view thread).
#include "app/app.h"

#include "lua/lua_dir_file.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "app/input/global_events.h"
#include "app/main_start.h"
#include "app/start_settings.h"
#include "app/menu/system_context_menu.h"
#include "app/sysutils.h"
#include "app/thread/view_thread.h"
#include "app/thread/window_modes.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/env/quit.h"
#include "platform/system_context.h"

std::atomic<bool> app_exit_flag{false};
std::atomic<bool> app_end_requested{false};
std::atomic<bool> app_run_failed{false};
std::atomic<int> app_exit_code{0};
bool stereo_asked = false;

namespace {

std::atomic<core::app*> app_instance{nullptr};
std::atomic<core::runner*> runner_instance{nullptr};
// Held by whoever stops the runner from another thread and by its release,
// so a stop never writes into a runner that the main thread has deleted.
std::mutex runner_lifetime;

void stop_runner_instance()
{
    std::lock_guard<std::mutex> hold(runner_lifetime);
    core::runner::stop(runner_instance.load());
}

// The runner's longest wait between two looks at the end request (ms).
constexpr UINT32 RUNNER_WAIT_MS = 500;
constexpr UINT32 COLOR_RUNNER_SLEEP = 0xff606060;

// Sets or clears a flag bit of the request to match a preference, only
// when it differs.
void match_bit(UINT32 bit, bool on)
{
    if (context_request.test(bit) != on)
        context_request.set_option(bit, on);
}

}  // namespace

namespace core {

// ---------------------------------------------------------------- runner

runner::~runner() = default;

runner* runner::create_instance()
{
    if (runner* existing = runner_instance.load()) {
        print_error("%s() have an instance already", "core::runner::create_instance");
        return existing;
    }
    runner* made = new (std::nothrow) runner();
    if (made == nullptr) {
        print_error("%s() can't allocate object", "core::runner::create_instance");
        return nullptr;
    }
    runner_instance = made;
    return made;
}

runner* runner::get_instance()
{
    runner* r = runner_instance.load();
    if (r == nullptr)
        print_error("%s() no instance", "core::runner::get_instance");
    return r;
}

void runner::release_instance()
{
    runner* r = nullptr;
    {
        std::lock_guard<std::mutex> hold(runner_lifetime);
        r = runner_instance.exchange(nullptr);
    }
    if (r == nullptr) {
        print_error("%s() no instance", "core::runner::release_instance");
        return;
    }
    delete r;
}

void runner::run(runner* self)
{
    if (self == nullptr) {
        print_error("%s() null pointer", "core::runner::run");
        return;
    }
    self->run_flag = 1;
    do {
        if (app_end_requested.load())
            break;
        // The runner has nothing to do but wait for its stop: with the
        // "sleep_runner" setting on too, a sleep of a set length would only
        // wake it for nothing (or never let it rest, at 0 ms), so the same
        // wait is taken, in the setting's profiling range.
        if (sleep_runner.load()) {
            PUSH_RANGE_EVENT("sleep_runner", COLOR_RUNNER_SLEEP);
            self->wake.wait(RUNNER_WAIT_MS);
            POP_RANGE_EVENT();
        } else {
            self->wake.wait(RUNNER_WAIT_MS);
        }
    } while (self->run_flag.load() != 0);
}

void runner::stop(runner* self)
{
    if (self) {
        self->run_flag = 0;
        self->wake.set();
    }
}

// ---------------------------------------------------------------- app

app::~app()
{
    if (_runner)
        print_error("%s() Runner should be null pointer", "core::app::~app");
    // The event must not call a deleted application.
    evt::unsubscribe(evt::app_exit, this, &app::on_app_exit);
}

app* app::create_instance()
{
    if (app* existing = app_instance.load()) {
        print_error("%s() have an instance already", "core::app::create_instance");
        return existing;
    }
    app* made = new (std::nothrow) app();
    if (made == nullptr) {
        print_error("%s() can't allocate object", "core::app::create_instance");
        return nullptr;
    }
    app_instance = made;
    return made;
}

app* app::get_instance()
{
    app* a = app_instance.load();
    if (a == nullptr)
        print_error("%s() no instance", "core::app::get_instance");
    return a;
}

void app::release_instance()
{
    app* a = app_instance.exchange(nullptr);
    if (a == nullptr) {
        print_error("%s() no instance", "core::app::release_instance");
        return;
    }
    delete a;
}

void fill_context_request()
{
    match_bit(system_pixel_format::OPT_DOUBLE, start_with_double);
    match_bit(system_pixel_format::OPT_DEPTH, start_with_depth);
    match_bit(system_pixel_format::OPT_ALPHA, start_with_alpha);
    match_bit(system_pixel_format::OPT_STENCIL, start_with_stencil);
    match_bit(system_pixel_format::OPT_STEREO, start_with_stereo);
    match_bit(system_pixel_format::OPT_SAMPLE, start_with_multisample);
    stereo_asked = start_with_stereo;
    context_request.debug_context = start_with_debug ? 1 : 0;
    const UINT32 profile = start_opengl_profile;
    context_request.profile = (profile == 1 || profile == 2) ? (INT32)profile : 0;
    context_request.major_version = start_opengl_major;
    context_request.minor_version = start_opengl_minor;
}

void initial_window_size(INT32 mode, INT32& width, INT32& height)
{
    // The window modes give the scaled size (0 by 0 for the full-screen mode
    // and for modes outside the table, -1 "no change" among them).
    width = window_mode_width(mode);
    height = window_mode_height(mode);
}

bool app::start(app* self)
{
    if (self == nullptr) {
        print_error("%s() null pointer", "core::app::start");
        return false;
    }
    if (!com_started())
        com_start();
    c_system_context_menu_factory::create_instance();
    if (gl_engine_service.create_instance)
        gl_engine_service.create_instance();
    app_exit_flag = !start_with_stereo;
    screen_size_refresh();
    fill_context_request();

    INT32 width = 0;
    INT32 height = 0;
    initial_window_size(camera_format, width, height);

    system_view_QVK* view = new (std::nothrow) system_view_QVK(width, height);
    if (view == nullptr) {
        print_error("%s() can't allocate object", "core::app::start");
        return false;
    }
    view->start();
    // Phase 3, the renderer and the controller are done once this returns.
    // A thread that could not be made never signals: the run ends.
    if (!view->wait_started()) {
        print_error("%s() the view thread could not begin, the run ends", "core::app::start");
        delete view;
        return false;
    }
    if (view->start_failed.load()) {
        // Its reason is printed; the thread ends and the run with it.
        system_view::release_ptr_wait(view);
        return false;
    }
    self->view = view;
    evt::subscribe(evt::app_exit, self, &app::on_app_exit);
    return true;
}

void app::release_view(app* self)
{
    if (self && self->view)
        system_view::release_ptr_wait(self->view);
    else if (!app_run_failed.load())
        print_error("%s() null pointer", "system_view::release_ptr_wait");
    if (self)
        self->view = nullptr;
    gol_teardown();
    if (gl_engine_service.release_instance)
        gl_engine_service.release_instance();
    c_system_context_menu_factory::release_instance();
    if (com_started())
        com_stop();
}

void app::run(app* self)
{
    if (self == nullptr) {
        print_error("%s() null pointer", "core::app::run");
        return;
    }
    if (start(self)) {
        self->_runner = runner::create_instance();
        print_debug("Jump to main loop");
        runner::run(self->_runner);
        runner::release_instance();
        self->_runner = nullptr;
    } else {
        app_run_failed = true;
    }
    release_view(self);
}

void app::callback_event_app_exit(app* self)
{
    if (!app_exit_flag.load())
        return;
    // The status the process is about to end with, as the quit path decided it.
    print_debug("CALLBACK Exit with code %d in %s()", stop::exit_code.load(), "core::app::callback_event_app_exit");
    print_debug("  Exiting Quorvel now");
    print_debug("  Bye");
    (void)self;
    stop_runner_instance();
}

void app::stop_runner(app* self)
{
    (void)self;
    stop_runner_instance();
}

void app::on_app_exit(const void*)
{
    callback_event_app_exit(this);
}

void app_process_end(int code)
{
    if (app_instance.load() == nullptr)
        std::exit(code);
    app_exit_code = code;
    app_end_requested = true;
    stop_runner_instance();
}

}  // namespace core

void lua_file_dialog_owner_plug()
{
    lua_file_dialog_owner_check = [] { core::app::get_instance(); };
}
