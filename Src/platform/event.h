#pragma once
// Waitable objects: something a thread can wait for with a timeout, as the
// timed waits of the base layer expect. A manual-reset event stays signalled
// until it is reset; a thread handle derives from c_waitable and signals it
// when its thread ends.
#include <condition_variable>
#include <mutex>
#include "base/types.h"

// A timeout of this many milliseconds never expires.
constexpr UINT32 WAITABLE_INFINITE = 0xFFFFFFFFu;

class c_waitable {
public:
    c_waitable() = default;
    virtual ~c_waitable();
    c_waitable(const c_waitable&) = delete;
    c_waitable& operator=(const c_waitable&) = delete;

    // Waits until the object is signalled or the timeout (ms) has passed;
    // true when signalled. A timeout of 0 only tests the state.
    bool wait(UINT32 timeout_ms);
    bool is_signalled() const;

protected:
    // Sets or clears the signalled state; setting wakes every waiter.
    void signal_set();
    void signal_reset();

private:
    mutable std::mutex _lock;
    std::condition_variable _cond;
    bool _signalled = false;
};

// Manual-reset event: set() signals it for every waiter until reset().
class c_event_manual : public c_waitable {
public:
    explicit c_event_manual(bool initially_set = false);
    ~c_event_manual() override;
    void set();
    void reset();
};

// The steady clock (CLOCK_MONOTONIC) in nanoseconds; its frequency is 1e9.
INT64 system_monotonic_ns();
// Sleeps until the steady clock reaches the instant (ns); returns at once
// when the instant has passed. Interrupted sleeps are resumed.
void system_sleep_until_ns(INT64 instant_ns);
