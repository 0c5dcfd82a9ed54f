#pragma once
// Plain thread functions started under a name, with the log lines of the
// named threads ("THREAD %s will begin", "THREAD %s started", "THREAD %s
// failed to begin : %s."); thread and process priorities; the processes of
// the system by name, and their termination.
#include <thread>

#include "base/o_str.h"
#include "base/types.h"

// A thread function of the kind that gives an exit code, and the plain kind.
typedef UINT32 (*thread_start_fn)(void* argument);
typedef void (*thread_plain_fn)(void* argument);

// Starts fn(argument) on a new thread that runs at once; the system's id of
// the thread is written to *thread_id (when not null) before this returns.
// Gives the thread (the caller joins and deletes it) or null on failure.
std::thread* begin_thread_ex(C_PCHAR name, thread_start_fn fn, void* argument, UINT32* thread_id);
// Starts fn(argument) on a new thread that nobody joins (it ends on its own).
// Gives a non-zero value naming the thread, or 0 on failure.
UINT64 begin_thread(C_PCHAR name, thread_plain_fn fn, void* argument);
// Prints the failure line (with the text of errno) or the started line;
// gives failed.
bool report_thread_start(C_PCHAR name, bool failed);

// Priority of the calling thread by index: 0 normal, 1 idle, 2 highest,
// 3 time critical. A refused change prints "Can't set Thread Priority";
// another index is refused with its own line. True when set.
bool thread_set_priority(INT32 index);
// Puts the process in the real-time class; refused: "Can't set Priority
// Class". True when set.
bool process_set_realtime_priority();

// The base name of the process's executable, "<unknown>" when it can't be
// read.
void process_get_name(UINT32 pid, o_str& name);
// Debug line "%s  (PID: %u)".
void process_print(UINT32 pid);
// The line of process_print for every listed process; 0 when the list can't
// be read.
INT32 process_list_print();
// The id of the first listed process (ascending ids) whose name equals the
// text byte for byte (case and extension included), or 0.
UINT32 process_get_id_by_name(C_PCHAR name);
// Finds and ends the process: -1 (with "can't find and kill process %s")
// when none has that name, 0 otherwise whatever the ending gave.
INT32 process_kill_by_name(C_PCHAR name);
// Ends the process; a refusal raises the thread's right to end processes
// and tries once more.
void kill_process_by_id(UINT32 pid);
// Makes the right to end any process effective on the calling thread.
bool up_thread_privilege();
