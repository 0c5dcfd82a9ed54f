#pragma once
// Starting programs: an argument vector, never a shell string; the table of
// the programs the system starts by a name of its own.
#include <iterator>
#include <string>

#include "base/types.h"

// Starts the program argv[0] (looked up in PATH when it has no "/") with the
// null-terminated argument vector, in a session of its own, with only the
// standard input, output and error inherited, and returns at once: the
// child is reaped in the background when it ends. Returns 0 when the program
// was started, else the system's error number (ENOENT for a missing program).
int system_process_spawn_detached(const char* const* argv);

// Runs the program argv[0] (looked up in PATH when it has no "/") with the
// null-terminated argument vector and waits for it: its standard output is
// captured into `output`, its standard input reads nothing, its standard
// error is inherited. Returns 0 when the program ran, with its exit code in
// *exit_code (-1 when a signal ended it), else the system's error number
// (ENOENT for a missing program) with `output` empty.
int system_process_run_capture(const char* const* argv, std::string& output, int* exit_code);

// Every program that the system starts by a name of its own (programs a user
// or a show names are theirs). The code that starts one takes its name from
// here, and the dependency test finds each in scripts/deps.sh, so a program
// added here is installed on every machine set up by the README.
enum class started_program : INT32 { dialog, power, NB };
struct started_program_rec {
    C_PCHAR name;  // the program, looked up in PATH
    C_PCHAR use;   // what the system starts it for
};
inline constexpr started_program_rec started_programs[] = {
    {"zenity", "the file and folder dialogs"},
    {"systemctl", "the machine's power off and reboot"},
};
static_assert(std::size(started_programs) == static_cast<size_t>(started_program::NB));
inline C_PCHAR started_program_name(started_program program)
{
    return started_programs[static_cast<INT32>(program)].name;
}
