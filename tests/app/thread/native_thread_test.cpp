// The thread base of the window and view threads: start lines and the
// started handshake, stops from outside and from the thread itself, restart,
// join, a thread that does not stop, auto-delete and priorities.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/thread/native_thread.h"
#include "base/print_probe.h"
#include "platform/thread_id.h"
#include "platform/thread_native.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// A thread whose body loops on keep_running, counting passes; hooks let a
// test act from inside init, run or release.
class probe_thread : public NativeT::Thread {
public:
    std::atomic<int> inits{0};
    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
    std::atomic<INT64> passes{0};
    std::atomic<bool> started_seen_in_run{false};
    std::atomic<UINT32> body_id{0};
    std::atomic<bool> after_self_stop{false};
    char thread_name_seen[32] = {};
    bool stop_self_in_run = false;
    int ignore_stop_ms = 0;  // the body sleeps this long before it looks
    std::atomic<bool> body_done{false};

    probe_thread() { name = "qvk_probe"; }
    ~probe_thread() override { Stop(); }

    void init() override
    {
        inits++;
        body_id = system_thread_id();
        system_thread_get_name(thread_name_seen, sizeof thread_name_seen);
    }
    void run() override
    {
        runs++;
        started_seen_in_run = started_event.is_signalled();
        if (ignore_stop_ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ignore_stop_ms));
            body_done = true;
            return;
        }
        while (keep_running("probe_thread::run")) {
            passes++;
            if (stop_self_in_run && passes >= 3) {
                Stop();
                after_self_stop = true;  // never reached
            }
            std::this_thread::yield();
        }
    }
    void release() override { releases++; }
};

// Deletes itself at its end.
class self_deleting_thread : public NativeT::Thread {
public:
    std::atomic<bool>* deleted;
    explicit self_deleting_thread(std::atomic<bool>* flag) : deleted(flag) { set_auto_delete(true); }
    ~self_deleting_thread() override { *deleted = true; }
    void init() override {}
    void run() override {}
    void release() override {}
};

// Waits (bounded) until a condition holds.
template <class F>
bool wait_until(F condition, double seconds = 10)
{
    const auto t0 = clock_type::now();
    while (!condition()) {
        if (seconds_since(t0) > seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(NativeThread, StartLinesHandshakeAndStop)
{
    probe_thread t;
    EXPECT_EQ(t.thread_id.load(), 0u);
    EXPECT_EQ(t.exit_code(), 0u);
    {
        print_probe probe;
        ASSERT_TRUE(t.start());
        EXPECT_EQ(probe.count("THREAD NativeT::Thread::start will begin"), 1);
        EXPECT_EQ(probe.count("THREAD NativeT::Thread::start started"), 1);
    }
    ASSERT_TRUE(t.wait_started());
    // init ran on the new thread before the started signal; run sees it set.
    EXPECT_EQ(t.inits.load(), 1);
    EXPECT_NE(t.body_id.load(), system_thread_id());
    EXPECT_NE(t.thread_id.load(), 0u);
    EXPECT_EQ(t.exit_code(), NativeT::STILL_ACTIVE_CODE);
    EXPECT_STREQ(t.thread_name_seen, "qvk_probe");
    ASSERT_TRUE(wait_until([&] { return t.passes.load() > 10; }));
    EXPECT_TRUE(t.started_seen_in_run.load());

    // A second start while it runs does nothing and prints nothing.
    {
        print_probe probe;
        const UINT32 id = t.thread_id.load();
        EXPECT_TRUE(t.start());
        EXPECT_TRUE(probe.quiet());
        EXPECT_EQ(t.thread_id.load(), id);
        EXPECT_EQ(t.inits.load(), 1);
    }

    const auto t0 = clock_type::now();
    t.Stop();
    EXPECT_LT(seconds_since(t0), 0.9);
    EXPECT_EQ(t.thread_id.load(), 0u);
    EXPECT_EQ(t.handle, nullptr);
    EXPECT_EQ(t.releases.load(), 1);
    EXPECT_FALSE(t.stop_event.is_signalled()) << "reset so that the object can start again";
    EXPECT_EQ(t.exit_code(), 0u);
    EXPECT_TRUE(t.Join());
}

TEST(NativeThread, NeverStartedObject)
{
    probe_thread t;
    print_probe probe;
    t.Stop();
    EXPECT_TRUE(t.Join());
    EXPECT_EQ(t.close_handle(), 0);
    EXPECT_FALSE(t.wait_started()) << "no thread: the started event can never come";
    INT32 level = 0;
    EXPECT_FALSE(t.get_priority(level));
    EXPECT_FALSE(t.set_priority(NativeT::THREAD_PRIORITY_NORMAL));
    EXPECT_TRUE(probe.quiet());
    EXPECT_EQ(t.inits.load(), 0);
}

TEST(NativeThread, SecondStartAfterStopMakesANewThread)
{
    probe_thread t;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_started());
    ASSERT_TRUE(wait_until([&] { return t.passes.load() > 0; }));
    t.Stop();
    const INT64 passes_first = t.passes.load();

    print_probe probe;
    ASSERT_TRUE(t.start());
    EXPECT_EQ(probe.count("THREAD NativeT::Thread::start will begin"), 1);
    // The started event is never reset: it answers at once now.
    EXPECT_TRUE(t.wait_started());
    ASSERT_TRUE(wait_until([&] { return t.runs.load() == 2; }));
    EXPECT_EQ(t.inits.load(), 2);
    // The new body runs: the stop event was reset.
    ASSERT_TRUE(wait_until([&] { return t.passes.load() > passes_first + 5; }));
    t.Stop();
    EXPECT_EQ(t.releases.load(), 2);
}

TEST(NativeThread, StopFromTheThreadsOwnBodyEndsIt)
{
    probe_thread t;
    t.stop_self_in_run = true;
    const auto t0 = clock_type::now();
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_started());
    // The body ends after about one second; its release still runs.
    ASSERT_TRUE(wait_until([&] { return t.thread_id.load() == 0; }));
    const double took = seconds_since(t0);
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 5.0);
    EXPECT_FALSE(t.after_self_stop.load());
    EXPECT_EQ(t.releases.load(), 1);
    EXPECT_EQ(t.passes.load(), 3);
    // Join on a thread that has ended returns at once.
    const auto t1 = clock_type::now();
    EXPECT_TRUE(t.Join());
    EXPECT_LT(seconds_since(t1), 0.5);
    EXPECT_EQ(t.exit_code(), 0u);
    // It can start again, with no stop asked.
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(wait_until([&] { return t.runs.load() == 2; }));
    t.Stop();
}

TEST(NativeThread, JoinWaitsForAThreadEndingByItself)
{
    probe_thread t;
    t.ignore_stop_ms = 300;
    ASSERT_TRUE(t.start());
    const auto t0 = clock_type::now();
    EXPECT_TRUE(t.Join());
    EXPECT_GE(seconds_since(t0), 0.2);
    EXPECT_TRUE(t.body_done.load());
    EXPECT_EQ(t.thread_id.load(), 0u);
    EXPECT_EQ(t.releases.load(), 1);
}

// A body that does not look at the stop request for 1.5 s is reported, and
// waited for: it is never killed, so its work completes.
TEST(NativeThread, ThreadThatDoesNotStopIsReportedNotKilled)
{
    probe_thread t;
    t.ignore_stop_ms = 1500;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_started());
    print_probe probe;
    const auto t0 = clock_type::now();
    t.Stop();
    const double took = seconds_since(t0);
    EXPECT_GE(took, 1.3);
    EXPECT_TRUE(t.body_done.load());
    EXPECT_EQ(t.releases.load(), 1);
    EXPECT_EQ(probe.count("did not stop within 1000 ms"), 1);
    EXPECT_EQ(t.thread_id.load(), 0u);
}

TEST(NativeThread, KeepRunningWaitsItsTimeout)
{
    probe_thread t;
    t.stop_timeout_ms = 30;
    const auto t0 = clock_type::now();
    EXPECT_TRUE(t.keep_running("test"));
    EXPECT_GE(seconds_since(t0), 0.025);
    t.stop_event.set();
    const auto t1 = clock_type::now();
    EXPECT_FALSE(t.keep_running("test"));
    EXPECT_LT(seconds_since(t1), 0.02);
    t.stop_event.reset();
    // started() answers at once once set, and stays set.
    t.signal_started();
    EXPECT_TRUE(t.started());
    EXPECT_TRUE(t.started());
}

TEST(NativeThread, NullEntryArgumentAndAutoDelete)
{
    print_probe probe;
    EXPECT_EQ(NativeT::Thread::Run_Wrapper(nullptr), 1u);
    EXPECT_TRUE(probe.has("NativeT::Thread::Run_Wrapper() _beginthreadex() NULL thread user data"));

    std::atomic<bool> deleted{false};
    auto* t = new self_deleting_thread(&deleted);
    ASSERT_TRUE(t->start());
    EXPECT_TRUE(wait_until([&] { return deleted.load(); }));
}

TEST(NativeThread, Priorities)
{
    // The levels are absolute nice values: a suite started under `nice`
    // gives its threads another start level.
    errno = 0;
    if (getpriority(PRIO_PROCESS, 0) != 0 && errno == 0)
        GTEST_SKIP() << "the tests run under nice " << getpriority(PRIO_PROCESS, 0);
    probe_thread t;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.wait_started());
    INT32 level = 99;
    ASSERT_TRUE(t.get_priority(level));
    EXPECT_EQ(level, NativeT::THREAD_PRIORITY_NORMAL);
    // Lowering needs no rights: below normal, lowest, idle in turn.
    for (INT32 wanted : {NativeT::THREAD_PRIORITY_BELOW_NORMAL, NativeT::THREAD_PRIORITY_LOWEST,
                         NativeT::THREAD_PRIORITY_IDLE}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(t.set_priority(wanted));
        ASSERT_TRUE(t.get_priority(level));
        EXPECT_EQ(level, wanted);
    }
    // Idle is the system's lowest scheduling priority.
    INT32 nice = 0;
    ASSERT_TRUE(system_thread_nice_get(t.thread_id.load(), nice));
    EXPECT_EQ(nice, 19);
    t.Stop();
}
