#pragma once
// The application run: what main does in the normal (non-watchdog) mode
// after start-up phases 1 and 2. core::app creates the process-wide services
// of the view thread (context-menu factory, GL engine), turns the starting
// preferences into the GL context request and the first window size, starts
// the view thread and waits for its started event, subscribes the app-exit
// callback, then parks the main thread in core::runner until that callback
// clears the run flag. Teardown follows in a fixed order.
//
// Main thread, except callback_event_app_exit (view thread).
#include <atomic>

#include "base/types.h"
#include "object/obj.h"
#include "platform/event.h"
#include "tree/app_sleep.h"

class system_view_QVK;

// The app-exit callback acts only while this is set: start sets it to the
// negation of start_with_stereo.
extern std::atomic<bool> app_exit_flag;
// The runner's sleep: tree/app_sleep.h.
// The stereo-asked flag read by the renderer: a copy of start_with_stereo.
extern bool stereo_asked;
// Set when the quit path asked the process to end during the run: a runner
// running or made afterwards returns at once.
extern std::atomic<bool> app_end_requested;
// Set when the run could not start (no window, no view thread): main then
// ends with status 1.
extern std::atomic<bool> app_run_failed;
// The code the quit path asked the process to end with during the run
// (app_process_end); main returns it.
extern std::atomic<int> app_exit_code;

namespace core {

class runner : public c_obj {
public:
    std::atomic<UINT8> run_flag{0};
    c_event_manual wake;  // set by stop: ends the runner's wait

    runner() = default;
    ~runner() override;

    // "%s() have an instance already" (the existing one is given back).
    static runner* create_instance();
    // Null with "%s() no instance" when there is none.
    static runner* get_instance();
    // Deletes the instance; "%s() no instance" when there is none.
    static void release_instance();

    // Sets the run flag, then waits for stop (the exit event) until the
    // flag reads 0, with nothing to do in between; while sleep_runner is on
    // the wait is the profiling range "sleep_runner".
    static void run(runner* self);
    // Clears the run flag.
    static void stop(runner* self);
};

class app : public c_obj {
public:
    system_view_QVK* view = nullptr;  // set once the view thread has started
    runner* _runner = nullptr;        // set while the runner runs

    app() = default;
    // "%s() Runner should be null pointer" while a runner is still set.
    ~app() override;

    static app* create_instance();
    static app* get_instance();
    static void release_instance();

    // start, the runner until it returns, then the teardown (runner,
    // release_view). Returns when the program is over.
    static void run(app* self);
    // The services, the context request, the first window size, the view
    // thread (waited for until it has started) and the app-exit
    // subscription. False when the view thread could not be started: the
    // run then ends through the normal teardown.
    static bool start(app* self);
    // Stops, joins and deletes the view thread; the GL layer's teardown; the
    // GL engine and the context-menu factory released; COM released.
    static void release_view(app* self);
    // Delegate of the app-exit event: while app_exit_flag is set, prints the
    // exit lines and clears the runner's run flag.
    static void callback_event_app_exit(app* self);
    // Clears the run flag of the app's runner.
    static void stop_runner(app* self);

    // The subscription's member form of callback_event_app_exit.
    void on_app_exit(const void* sender);
};

// The first window size for a window mode: the mode's table size times
// camera_format_custom_factor (mode 23) or camera_format_factor (others),
// truncated. Full screen (24) and modes outside the table give 0 by 0.
void initial_window_size(INT32 mode, INT32& width, INT32& height);
// The context request from the starting preferences: flag bits 0x1, 0x2,
// 0x8, 0x20, 0x40, 0x200 set or cleared (other bits kept), the stereo-asked
// flag, debug, profile (1 or 2, else 0), version.
void fill_context_request();

// The end of the process that the quit path asks for (stop::process_end
// while main runs): during the application run, the runner is stopped and
// the call returns, so that the main thread stops and joins the threads and
// returns from main (the environment teardown has run already and does not
// run again); outside the run, the process ends with exit(code).
void app_process_end(int code);

}  // namespace core

// Plugs the application's check into the scripts' file dialogs
// (lua_file_dialog_owner_check): without the application it prints its
// message. Called by the program's start with the script tables.
void lua_file_dialog_owner_plug();
