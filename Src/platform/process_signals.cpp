// The quit signals: held back from all threads, waited for by one.
// Any thread may call system_signals_hold; only the signal thread waits.
#include "platform/process_signals.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

namespace {

bool quit_set(sigset_t& set)
{
    return sigemptyset(&set) == 0 && sigaddset(&set, SIGINT) == 0 && sigaddset(&set, SIGTERM) == 0 &&
           sigaddset(&set, SIGHUP) == 0;
}

}  // namespace

bool system_signals_hold()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const bool pipe_ok = sigaction(SIGPIPE, &ignore, nullptr) == 0;
    sigset_t set;
    if (!quit_set(set))
        return false;
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0 && pipe_ok;
}

INT32 system_signal_wait()
{
    sigset_t set;
    if (!quit_set(set))
        return 0;
    for (;;) {
        int number = 0;
        const int result = sigwait(&set, &number);
        if (result == 0)
            return number;
        if (result != EINTR)
            return 0;
    }
}

INT32 system_signal_wait_for(INT32 timeout_ms)
{
    sigset_t set;
    if (!quit_set(set))
        return 0;
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        struct timespec left;
        left.tv_sec = deadline.tv_sec - now.tv_sec;
        left.tv_nsec = deadline.tv_nsec - now.tv_nsec;
        if (left.tv_nsec < 0) {
            left.tv_sec--;
            left.tv_nsec += 1000000000L;
        }
        if (left.tv_sec < 0)
            return 0;
        const int number = sigtimedwait(&set, nullptr, &left);
        if (number > 0)
            return number;
        if (errno != EINTR)
            return 0;
    }
}

C_PCHAR system_signal_name(INT32 signal_number)
{
    switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}
