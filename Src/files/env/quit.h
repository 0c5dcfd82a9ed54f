#pragma once
// Quitting: one path whatever starts it (a key, the window's close, the
// context menu, the scripts): an optional confirmation, the script hook
// "hook_quit", an optional environment save, the environment teardown, an
// optional shutdown or reboot of the computer, the application's exit event
// and the end of the process with code 0 (1 when the quit's own save could
// not write every file).
#include <atomic>

#include "base/types.h"

// Settings of the application object (its parameters bind to them).
extern bool quit_do_save;           // save the environment on a quit that asks for it (on)
extern bool force_shutdown;         // shut the computer down after quitting (off)
extern bool force_shutdown_reboot;  // reboot instead of shutting down (off)
extern bool quit_free_tracker;      // delete the trackers at quit (on)
extern bool exit_quick_and_dirty;   // quit without freeing (off)

// Machine power: stop::shutdown asks the system for a shutdown or a reboot
// only while this setting is on (off by default, never on in tests).
extern bool shutdown_allow;

namespace stop {

// Runs the whole path. Returns only when it does not quit: the confirmation
// was declined, or another box was open (then "dialog already used will
// return 2" is printed). Callers ignore the result: false.
// While a loop runs quits at its top (quit_at_loop_top is on), the request
// is only recorded and this returns at once: nothing is torn down under
// the running caller (a script, an event handler); the loop then runs it
// through quit_pending_run. Any thread. A quit asked while one runs (by its
// script hook, by the hooks of its save) is that quit: one line says so and
// it returns false.
bool quit(bool confirm, bool save, bool shutdown, bool reboot);
// The same, the script hook "hook_quit" told `hook_shutdown` and
// `hook_reboot` in place of the quit's own shutdown and reboot (the
// application's quit triggers tell it neither).
bool quit_hook_told(bool confirm, bool save, bool shutdown, bool reboot, bool hook_shutdown, bool hook_reboot);

// Set by the loop that carries out recorded quits (the view thread's loop
// while it runs).
extern std::atomic<bool> quit_at_loop_top;

// Records a quit for the loop's top whatever the caller (the quit asked by
// a signal). The first request stands until it has run; while it asks a
// confirmation, the next request is kept too and runs at the same top when
// that confirmation is declined. Any thread.
void quit_request(bool confirm, bool save, bool shutdown, bool reboot);

// True while a recorded quit waits for its loop. Any thread.
bool quit_pending();

// True while a quit that saves the environment runs (past its confirmation)
// or waits for its loop. Any thread.
bool quit_saves();

// Run by the loop at its top: carries out a recorded quit (the whole path
// of quit), and after a declined confirmation the request kept behind it;
// false when none was recorded, or when none of them quit.
bool quit_pending_run();

// The last steps: the shutdown or reboot request (skipped while SHIFT was
// held at the last reading of the modifier keys), the exit event, the end of
// the process. Does not return, unless the process end is replaced (tests),
// or it is asked while a quit runs: that quit goes on to its own end (one
// line says so).
void exit(bool shutdown, bool reboot);

// Asks the system to shut down (or reboot) the computer: "systemctl
// poweroff" / "systemctl reboot", started with an argument vector. False,
// with an error line, when shutdown_allow is off or the request failed.
bool shutdown(bool reboot);

// Whether this instance is on a network without being its master: such an
// instance does not save at quit. Set by the network folder at start; null:
// not on a network.
extern bool (*net_is_slave)();
// Fires the application's exit event (exit). Set by the application at
// start; null: no event.
extern void (*app_exit_fire)();
// Calls the script hook "hook_quit" with the shutdown and reboot flags (quit).
// Set when the script state is made; null: no script is told.
extern void (*script_quit)(bool shutdown, bool reboot);

// The status the quit path ends the process with (exit gives it to
// process_end): 0, or 1 once the quit's own save could not write every file.
// Any thread reads it.
extern std::atomic<int> exit_code;

// How the process ends: std::exit by default. Tests put a recorder here.
typedef void (*process_end_fn)(int code);
extern process_end_fn process_end;

// How the power request runs: the argument vector (null-terminated) is
// started and waited for; 0 when the program ran and answered 0, otherwise
// a system error number or the program's exit code, with its text in
// `error`. Tests put a recorder here.
typedef int (*power_command_fn)(const char* const* argv, char* error, INT32 error_size);
extern power_command_fn power_command;

}  // namespace stop
