#pragma once
// What the thread bases ask of the system beyond std::thread: the X
// library's thread support (switched on once, before any other X call of the
// process), the calling thread's name as the system shows it, and a
// thread's scheduling priority (its nice value).
#include "base/types.h"

// XInitThreads, once per process. True when the X library is thread-safe.
bool system_x_threads_init();

// Names the calling thread (the system keeps at most 15 bytes).
void system_thread_set_name(C_PCHAR name);
// The calling thread's name as the system has it ("" when unknown).
void system_thread_get_name(char* out, INT32 size);

// Nice value of a thread (by system id): -20 (most favoured) to 19.
bool system_thread_nice_get(UINT32 thread_id, INT32& nice);
// Sets it; false when the system refused (raising priority needs rights).
bool system_thread_nice_set(UINT32 thread_id, INT32 nice);

// The counterpart of the time-critical thread priority: the calling thread
// at the most favoured nice value it may take (-20 with the right to raise,
// else the bound of its RLIMIT_NICE, else the value it has). The real-time
// classes are not used: a thread there can starve the machine. False only
// when the system refuses even that.
bool system_thread_priority_raise();
// The counterpart of the real-time priority class (which a process without
// rights gets as the high class): every thread of the process as it is now
// at the most favoured nice value it may take. False only when the system
// refuses that for a thread.
bool system_process_priority_raise();
