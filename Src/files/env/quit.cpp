// Quitting: the confirmation, the script hook, the optional save, the
// environment teardown, the optional shutdown or reboot, the exit event and
// the end of the process. Each function says its thread in quit.h; the
// script functions of quitting are in lua/lua_quit.cpp.
#include "files/env/quit.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/box.h"
#include "base/print.h"
#include "base/run_once.h"
#include "files/env/env.h"
#include "files/file.h"
#include "files/files_async.h"
#include "platform/box.h"
#include "platform/process_spawn.h"
#include "files/ui_settings.h"

bool quit_do_save = true;
bool force_shutdown = false;
bool force_shutdown_reboot = false;
bool quit_free_tracker = true;
bool exit_quick_and_dirty = false;
bool shutdown_allow = false;

namespace {

void end_process(int code)
{
    std::exit(code);
}

// Starts the program and waits for its answer.
int run_power_command(const char* const* argv, char* error, INT32 error_size)
{
    std::string output;
    int exit_code = 0;
    const int status = system_process_run_capture(argv, output, &exit_code);
    if (status != 0) {
        std::snprintf(error, static_cast<size_t>(error_size), "%s", c_file::strerror(status));
        return status;
    }
    if (exit_code != 0) {
        std::snprintf(error, static_cast<size_t>(error_size), "%s exited with code %d", argv[0], exit_code);
        return exit_code;
    }
    return 0;
}

// A quit recorded for the loop's top: the first request stands until it
// has run. A request made while one that asks a confirmation waits is kept
// as its stand-in: it runs at the same top when that confirmation is
// declined.
struct quit_record {
    bool asked = false;
    bool confirm = false;
    bool save = false;
    bool shutdown = false;
    bool reboot = false;
    bool hook_shutdown = false;  // what the script hook is told
    bool hook_reboot = false;
    bool saves = false;  // asked with a save while quit_do_save was on
};
std::mutex pending_lock;
quit_record pending;
quit_record pending_if_declined;

// On from the moment a quit that saves the environment is past its
// confirmation until it ends: a signal's quit then says that this one goes
// on, save included.
std::atomic<bool> quit_saving{false};

// On while a quit runs its path: a quit or an exit asked from inside it (its
// script hook, the hooks of its save) is that quit.
std::atomic<bool> quit_running{false};

// The last steps of exit, also those of a running quit.
void exit_now(bool shutdown, bool reboot)
{
    // Holding SHIFT while quitting cancels the shutdown, not the quit.
    if (shutdown && !(key_modifiers & KEY_MODIFIER_SHIFT))
        stop::shutdown(reboot);
    if (stop::app_exit_fire)
        stop::app_exit_fire();
    stop::process_end(stop::exit_code.load());
}

}  // namespace

namespace stop {

process_end_fn process_end = end_process;
power_command_fn power_command = run_power_command;
bool (*net_is_slave)() = nullptr;
void (*app_exit_fire)() = nullptr;
void (*script_quit)(bool shutdown, bool reboot) = nullptr;
std::atomic<bool> quit_at_loop_top{false};
std::atomic<int> exit_code{0};

namespace {

void request_hook_told(bool confirm, bool save, bool shutdown, bool reboot, bool hook_shutdown, bool hook_reboot)
{
    std::lock_guard<std::mutex> hold(pending_lock);
    quit_record* slot = &pending;
    if (pending.asked) {
        if (!pending.confirm || pending_if_declined.asked)
            return;
        slot = &pending_if_declined;
    }
    // A request that asks no save reads nothing of the settings (a signal's,
    // from its own thread).
    *slot = {true, confirm, save, shutdown, reboot, hook_shutdown, hook_reboot, save && quit_do_save};
}

}  // namespace

void quit_request(bool confirm, bool save, bool shutdown, bool reboot)
{
    request_hook_told(confirm, save, shutdown, reboot, shutdown, reboot);
}

bool quit_saves()
{
    if (quit_saving.load())
        return true;
    std::lock_guard<std::mutex> hold(pending_lock);
    return pending.asked && pending.saves;
}

bool quit_pending()
{
    std::lock_guard<std::mutex> hold(pending_lock);
    return pending.asked;
}

bool quit_pending_run()
{
    quit_record taken;
    quit_record if_declined;
    {
        std::lock_guard<std::mutex> hold(pending_lock);
        taken = pending;
        if_declined = pending_if_declined;
        pending = {};
        pending_if_declined = {};
    }
    if (!taken.asked)
        return false;
    // The loop's top: the request runs now, whatever the loop's flag says.
    const bool deferring = quit_at_loop_top.exchange(false);
    quit_hook_told(taken.confirm, taken.save, taken.shutdown, taken.reboot, taken.hook_shutdown, taken.hook_reboot);
    // Its confirmation declined: the request made after it runs now.
    if (if_declined.asked && !app_quitting.load())
        quit_hook_told(if_declined.confirm, if_declined.save, if_declined.shutdown, if_declined.reboot,
                       if_declined.hook_shutdown, if_declined.hook_reboot);
    // Declined: later quits are recorded again.
    quit_at_loop_top = deferring;
    return app_quitting.load();
}

bool quit(bool confirm, bool save, bool shutdown, bool reboot)
{
    return quit_hook_told(confirm, save, shutdown, reboot, shutdown, reboot);
}

bool quit_hook_told(bool confirm, bool save, bool shutdown, bool reboot, bool hook_shutdown, bool hook_reboot)
{
    if (quit_at_loop_top.load()) {
        request_hook_told(confirm, save, shutdown, reboot, hook_shutdown, hook_reboot);
        return false;
    }
    const c_run_once once(quit_running, "stop::quit", "the quit");
    if (!once.entered())
        return false;
    if (confirm) {
        // Brought to the foreground with the input focus, kept topmost. One
        // box at a time: while another is open this prints "dialog already
        // used will return 2" and answers Cancel.
        const int answer = box_with_flags(nullptr, save ? "Really quit ?" : "Really exit without save ?",
                                          "Confirmation", BOX_ICON_WARNING | BOX_OK_CANCEL | BOX_TOPMOST,
                                          BOX_RESULT_CANCEL);
        if (answer != BOX_RESULT_OK)
            return false;
    }

    // An instance that is not the network master does not save; it says so
    // rather than leave the user to find the files unchanged.
    const bool net_slave = net_is_slave && net_is_slave();
    struct saving_scope {
        explicit saving_scope(bool on) { quit_saving = on; }
        ~saving_scope() { quit_saving = false; }
    } saving(save && quit_do_save && !net_slave);

    if (script_quit)
        script_quit(hook_shutdown, hook_reboot);

    // A save that could not write every file has shown its box; the process
    // then ends with status 1, so that whoever started it knows.
    if (save && quit_do_save && !net_slave) {
        if (qvk_env::save(nullptr) != 0) {
            exit_code = 1;
            print_error("%s() the environment could not be saved whole: the program ends with status 1",
                        "stop::quit");
        }
    } else if (save && quit_do_save)
        print_debug("%s() this instance is not the network master: the environment is not saved", "stop::quit");

    qvk_env::quit();
    print_good_news("in %s() env_quit() is Done now calling exit.", "stop::quit");
    exit_now(shutdown, reboot);
    return false;
}

void exit(bool shutdown, bool reboot)
{
    // Asked from inside a quit (its hook): the quit goes on to its own end,
    // with its save and its teardown.
    const c_run_once once(quit_running, "stop::exit", "the quit");
    if (!once.entered())
        return;
    exit_now(shutdown, reboot);
}

bool shutdown(bool reboot)
{
    print_good_news("%s", reboot ? "Quorvel triggers a reboot" : "Quorvel triggers a shutdown");
    if (!shutdown_allow) {
        print_error("in %s(), the system is not shut down: the setting shutdown_allow is off", "stop::shutdown");
        return false;
    }
    const char* const argv[] = {started_program_name(started_program::power), reboot ? "reboot" : "poweroff", nullptr};
    char error[256] = {0};
    if (power_command == nullptr || power_command(argv, error, static_cast<INT32>(sizeof error)) != 0) {
        print_error("in %s(), problem calling InitiateSystemShutdownW() : %s", "stop::shutdown", error);
        return false;
    }
    return true;
}

}  // namespace stop
