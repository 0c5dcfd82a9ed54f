// The sleeps the application object's parameters set (app_sleep.h), in a
// file of their own: the loops that read them need nothing else of the tree.
// Written on the view thread, read anywhere without a lock.
#include "tree/app_sleep.h"

std::atomic<bool> sleep_runner{false};
std::atomic<INT32> sleep_runner_millisec{1};
std::atomic<bool> sleep_message{false};
std::atomic<INT32> sleep_message_millisec{1};
