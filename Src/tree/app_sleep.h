#pragma once
// The sleeps the application object's parameters set, read by the loops of
// the application core without a lock.
#include <atomic>

#include "base/types.h"

// The loops wait for their work whatever these say (a thread with nothing to
// do never polls); a switch that is on names the wait's profiling range, the
// lengths are kept for the parameter files.
// The runner's sleep (parameters "sleep_runner", "sleep_runner_millisec").
extern std::atomic<bool> sleep_runner;
extern std::atomic<INT32> sleep_runner_millisec;
// The message loop's sleep on an empty poll (parameters "sleep_message",
// "sleep_message_millisec").
extern std::atomic<bool> sleep_message;
extern std::atomic<INT32> sleep_message_millisec;
