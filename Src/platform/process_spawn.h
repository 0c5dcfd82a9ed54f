#pragma once
// Starting programs: an argument vector, never a shell string.
#include "base/types.h"

// Starts the program argv[0] (looked up in PATH when it has no "/") with the
// null-terminated argument vector, in a session of its own, with only the
// standard input, output and error inherited, and returns at once: the
// child is reaped in the background when it ends. Returns 0 when the program
// was started, else the system's error number (ENOENT for a missing program).
int system_process_spawn_detached(const char* const* argv);
