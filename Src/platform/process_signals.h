#pragma once
// The quit signals of the process: SIGINT, SIGTERM and SIGHUP (the
// terminal or the session that started it went away) are caught for the
// whole process by a handler that only writes the signal's number into a
// pipe; the one signal thread reads it. So a quit signal reaches the quit
// path whichever thread the system gives it to, a library's own thread
// (a pool started when its library loads, before main) among them. The
// program's own threads hold the signals back as well, so that their calls
// are not interrupted. SIGPIPE does nothing (a closed socket or pipe gives
// an error instead), through a handler, so that every child (the platform
// layer's, a script's os.execute or io.popen) begins with the default
// handling; those of the platform layer begin with nothing held back.
#include "base/types.h"

// Catches the quit signals for the whole process: the pipe and the handler.
// Needs nothing else of the program, so it may run before main; called again
// it does nothing. False when the system refused (the signals then keep
// their default handling).
bool system_signals_catch();

// Holds the quit signals back in the calling thread (and so in every
// thread it makes afterwards) and turns SIGPIPE into a failed write (EPIPE)
// without leaving it ignored for the programs we start. Called by main before
// any other thread of ours exists. False when the system refused.
bool system_signals_hold();
// SIGPIPE as system_signals_hold leaves it, again: for after a library that
// set it ignored (the Lua socket library does when it opens). False when the
// system refused.
bool system_signals_pipe_catch();

// Opens the calling thread for a program that the C library starts from it
// (popen, system: a script's io.popen and os.execute), which would keep the
// thread's held signals across exec: lets every signal through in this
// thread and puts SIGPIPE's own handling back (a library may have set it
// ignored), so that the program begins with nothing held back and the
// default handling. system_signals_child_end puts back what the thread held.
// While open, a quit signal may come to this thread: the handler takes it as
// anywhere. Pairs nest; false when the system refused (nothing changed).
bool system_signals_child_begin();
void system_signals_child_end();

// Waits for a quit signal and gives its number; 0 when the wait failed.
// For the signal thread only: it catches the signals (when that was not
// done yet) and lets them through to itself.
INT32 system_signal_wait();

// The same wait for at most timeout_ms milliseconds: the signal's number,
// 0 when none came in time or the wait failed.
INT32 system_signal_wait_for(INT32 timeout_ms);

// "SIGINT", "SIGTERM", "SIGHUP", or "signal" for any other number.
C_PCHAR system_signal_name(INT32 signal_number);
