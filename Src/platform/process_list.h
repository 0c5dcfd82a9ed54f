#pragma once
// The processes of the system as /proc shows them, their termination, the
// right to end other users' processes, and the scheduling class of the
// calling process.
#include <string>
#include <vector>

#include "base/types.h"

// Ids of the running processes, ascending; false when /proc can't be read.
bool process_list_ids(std::vector<UINT32>& ids);

// The full path of a process's executable: the file that /proc/<pid>/exe
// links to (a replaced or removed file by its old name). False when the link
// can't be read (a process of another user, a kernel thread, an ended one).
bool process_exe_path(UINT32 pid, std::string& path);

// The base name of a process's executable: the file that /proc/<pid>/exe
// links to, else the first word of its command line (the full names, not
// the 15-byte kernel name). False when neither can be read (a process of
// another user whose command line is hidden, a kernel thread, an ended one).
bool process_base_name(UINT32 pid, std::string& name);

// Outcomes of process_terminate.
enum : INT32 {
    PROCESS_TERMINATED = 0,
    PROCESS_ACCESS_DENIED = 1,  // the process exists, the caller may not end it
    PROCESS_NOT_FOUND = 2,
    PROCESS_BAD_ID = 3,         // 0, or beyond the system's ids (never sent)
};
// Ends a process at once (SIGKILL). Only ids 1 .. 2^31-1 are sent: 0 and the
// negative values of the kill call stand for process groups or every
// process.
INT32 process_terminate(UINT32 pid);

// Outcomes of process_kill_privilege_raise.
enum : INT32 {
    PROCESS_PRIVILEGE_RAISED = 0,
    PROCESS_PRIVILEGE_MISSING = 1,  // not among the thread's permitted capabilities
    PROCESS_PRIVILEGE_REFUSED = 2,  // the system refused the change
};
// Makes the right to end any process (CAP_KILL) effective on the calling
// thread when the thread is permitted to have it.
INT32 process_kill_privilege_raise();

// Puts every thread of the calling process in the real-time round-robin
// class at its lowest priority; false when the system refuses it.
bool process_realtime_set();

// The system's text for the calling thread's last error (errno).
const char* process_last_error_text();
