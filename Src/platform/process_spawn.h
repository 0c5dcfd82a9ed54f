#pragma once
// Starting programs: an argument vector, never a shell string.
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
