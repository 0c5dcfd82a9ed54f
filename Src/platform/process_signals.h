#pragma once
// The quit signals of the process: SIGINT, SIGTERM and SIGHUP (the
// terminal or the session that started it went away) are held back from
// every thread and taken, one at a time, by the one thread that waits for
// them; SIGPIPE is ignored (a closed socket or pipe gives an error instead).
// Children started by the platform layer begin with the default handling.
#include "base/types.h"

// Holds the quit signals back in the calling thread (and so in every
// thread it makes afterwards) and ignores SIGPIPE. Called by main before
// any other thread exists. False when the system refused.
bool system_signals_hold();

// Waits for a quit signal (held back as above) and gives its number;
// 0 when the wait failed. For the signal thread only.
INT32 system_signal_wait();

// The same wait for at most timeout_ms milliseconds: the signal's number,
// 0 when none came in time or the wait failed.
INT32 system_signal_wait_for(INT32 timeout_ms);

// "SIGINT", "SIGTERM", "SIGHUP", or "signal" for any other number.
C_PCHAR system_signal_name(INT32 signal_number);
