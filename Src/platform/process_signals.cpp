// The quit signals: a process-wide handler that writes into the signal
// pipe (safe on any thread), held back from our own threads, read by the
// one signal thread. Any thread may call system_signals_catch,
// system_signals_hold and the child begin and end (their state is the
// calling thread's); only the signal thread waits.
#include "platform/process_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>

namespace {

bool quit_set(sigset_t& set)
{
    return sigemptyset(&set) == 0 && sigaddset(&set, SIGINT) == 0 && sigaddset(&set, SIGTERM) == 0 &&
           sigaddset(&set, SIGHUP) == 0;
}

// The signal pipe: the handler writes one byte (the signal's number) to its
// write end, the signal thread reads its read end. Both ends close on exec
// and never block. Set once, before the handler is installed.
std::atomic<int> pipe_read{-1};
std::atomic<int> pipe_write{-1};
std::once_flag catch_once;
std::atomic<bool> catch_done{false};

// What the thread held back before system_signals_child_begin, and how
// many begins are open on it.
thread_local sigset_t child_saved_mask;
thread_local int child_depth = 0;

// Runs on whatever thread the system chose: only async-signal-safe calls.
// A full pipe loses the byte; the ones before it are enough to quit.
extern "C" void quit_signal_caught(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    const ssize_t written = write(pipe_write.load(std::memory_order_relaxed), &byte, 1);
    (void)written;
    errno = saved;
}

// SIGPIPE is caught by a handler that does nothing: the write that met a
// pipe without reader fails with EPIPE, as with the signal ignored, while a
// program we start begins with the default handling (an ignored signal
// would stay ignored across exec, a caught one does not).
extern "C" void pipe_signal_caught(int) {}

void catch_now()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    pipe_read = fds[0];
    pipe_write = fds[1];
    sigset_t set;
    if (!quit_set(set))
        return;
    struct sigaction action = {};
    action.sa_handler = quit_signal_caught;
    // One quit signal's handler at a time; calls it interrupts go on.
    action.sa_mask = set;
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        if (sigaction(number, &action, nullptr) != 0)
            return;
    catch_done = true;
}

// The signal thread lets the quit signals through to itself (so that one
// thread at least takes them when every other holds them back) and reads
// the pipe: the signal's number, 0 when nothing came within timeout_ms
// (negative: no limit) or the wait failed.
INT32 pipe_wait(INT32 timeout_ms)
{
    if (!system_signals_catch())
        return 0;
    sigset_t set;
    if (!quit_set(set) || pthread_sigmask(SIG_UNBLOCK, &set, nullptr) != 0)
        return 0;
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (timeout_ms >= 0) {
        deadline.tv_sec += timeout_ms / 1000;
        deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec++;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    const int fd = pipe_read.load();
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = read(fd, &byte, 1);
        if (n == 1 && byte != 0)
            return byte;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return 0;
        int wait_ms = -1;
        if (timeout_ms >= 0) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long left_ms = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000LL +
                                      (deadline.tv_nsec - now.tv_nsec) / 1000000L;
            if (left_ms <= 0)
                return 0;
            wait_ms = static_cast<int>(left_ms);
        }
        struct pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, wait_ms) < 0 && errno != EINTR)
            return 0;
    }
}

}  // namespace

bool system_signals_catch()
{
    std::call_once(catch_once, catch_now);
    return catch_done.load();
}

bool system_signals_pipe_catch()
{
    struct sigaction pipe_action = {};
    pipe_action.sa_handler = pipe_signal_caught;
    pipe_action.sa_flags = SA_RESTART;
    sigemptyset(&pipe_action.sa_mask);
    return sigaction(SIGPIPE, &pipe_action, nullptr) == 0;
}

bool system_signals_hold()
{
    const bool pipe_ok = system_signals_pipe_catch();
    sigset_t set;
    if (!quit_set(set))
        return false;
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0 && pipe_ok;
}

bool system_signals_child_begin()
{
    if (child_depth > 0) {
        child_depth++;
        return true;
    }
    sigset_t none;
    sigemptyset(&none);
    if (pthread_sigmask(SIG_SETMASK, &none, &child_saved_mask) != 0)
        return false;
    // Ignored stays ignored across exec; caught goes back to the default.
    struct sigaction now = {};
    if (sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
        system_signals_pipe_catch();
    child_depth = 1;
    return true;
}

void system_signals_child_end()
{
    if (child_depth == 0 || --child_depth > 0)
        return;
    pthread_sigmask(SIG_SETMASK, &child_saved_mask, nullptr);
}

INT32 system_signal_wait()
{
    return pipe_wait(-1);
}

INT32 system_signal_wait_for(INT32 timeout_ms)
{
    return pipe_wait(timeout_ms < 0 ? 0 : timeout_ms);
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
