// Waitable objects: the manual-reset event and the base of thread handles,
// waited for with a timeout. Any thread; each object's state is guarded by
// its _lock.
#include "platform/event.h"

#include <cerrno>
#include <chrono>
#include <ctime>

c_waitable::~c_waitable() = default;

bool c_waitable::wait(UINT32 timeout_ms)
{
    // The state is tested under the lock, so a signal_set() on another thread falls either before
    // this test or after the wait has begun and is not lost between the two.
    std::unique_lock<std::mutex> hold(_lock);
    if (_signalled)
        return true;
    if (timeout_ms == 0)
        return false;
    if (timeout_ms == WAITABLE_INFINITE) {
        _cond.wait(hold, [this] { return _signalled; });
        return true;
    }
    // The end point is fixed once on the steady clock. A wake-up without a signal goes back to
    // waiting for the rest of the time only, and a change of the wall clock does not matter.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    return _cond.wait_until(hold, deadline, [this] { return _signalled; });
}

bool c_waitable::is_signalled() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _signalled;
}

void c_waitable::signal_set()
{
    {
        std::lock_guard<std::mutex> hold(_lock);
        _signalled = true;
    }
    // The lock is released first, so that a woken waiter can take it at once.
    _cond.notify_all();
}

void c_waitable::signal_reset()
{
    std::lock_guard<std::mutex> hold(_lock);
    _signalled = false;
}

c_event_manual::c_event_manual(bool initially_set)
{
    if (initially_set)
        signal_set();
}

c_event_manual::~c_event_manual() = default;

void c_event_manual::set()
{
    signal_set();
}

void c_event_manual::reset()
{
    signal_reset();
}

INT64 system_monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<INT64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void system_sleep_until_ns(INT64 instant_ns)
{
    if (instant_ns <= 0)
        return;
    timespec until{};
    // For example 2500000000 ns becomes 2 s and 500000000 ns.
    until.tv_sec = static_cast<time_t>(instant_ns / 1000000000LL);
    until.tv_nsec = static_cast<long>(instant_ns % 1000000000LL);
    // The call returns its error number and does not use errno. Because the time is absolute, a
    // repeat after a signal needs no new calculation and does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
