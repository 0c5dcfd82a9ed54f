#pragma once
// Quitting: one path whatever starts it (a key, the window's close, the
// context menu, the scripts): an optional confirmation, the script hook
// "hook_quit", an optional environment save, the environment teardown, an
// optional shutdown or reboot of the computer, the application's exit event
// and the end of the process with code 0.
#include "base/types.h"

struct lua_State;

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
bool quit(bool confirm, bool save, bool shutdown, bool reboot);

// The last steps: the shutdown or reboot request (skipped while SHIFT was
// held at the last reading of the modifier keys), the exit event, the end of
// the process. Does not return, unless the process end is replaced (tests).
void exit(bool shutdown, bool reboot);

// Asks the system to shut down (or reboot) the computer: "systemctl
// poweroff" / "systemctl reboot", started with an argument vector. False,
// with an error line, when shutdown_allow is off or the request failed.
bool shutdown(bool reboot);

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

// The script functions qvk.os.quit (confirm, save, shutdown, reboot),
// qvk.os.exit (shutdown, reboot) and qvk.os.shutdown (reboot) -> boolean:
// adds them to the table on top of the stack (the "os" table's registrar
// calls it). Each argument is a boolean or a number (non-zero is true).
void stop_lua_register(lua_State* L);
