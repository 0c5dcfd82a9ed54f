// Waitable objects, the manual-reset event, the steady-clock sleep and the
// run-time library binding.
#include <gtest/gtest.h>

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/library.h"

namespace {

// Nanoseconds in a millisecond. Being INT64, it keeps the products below in 64 bits: 30000 * MS is
// 30,000,000,000, more than 32 bits hold.
constexpr INT64 MS = 1000000;

TEST(Event, ManualResetStaysSetUntilReset)
{
    c_event_manual event;
    EXPECT_FALSE(event.is_signalled());
    // A zero timeout is a poll: it gives the present state without blocking.
    EXPECT_FALSE(event.wait(0));
    event.set();
    EXPECT_TRUE(event.is_signalled());
    // A manual-reset event is not consumed by a wait.
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(10));
    // An endless wait can be tried here just because the event is set; had an earlier wait
    // consumed the signal, this line would hang.
    EXPECT_TRUE(event.wait(WAITABLE_INFINITE));
    // Sets are not counted: after this second one, a single reset still clears the event.
    event.set();
    EXPECT_TRUE(event.wait(0));
    event.reset();
    EXPECT_FALSE(event.wait(0));
    event.reset();
    EXPECT_FALSE(event.is_signalled());

    // The constructor's argument gives the starting state, so no set is needed before the first
    // wait.
    c_event_manual already(true);
    EXPECT_TRUE(already.wait(0));
}

TEST(Event, TimedWaitLastsItsTimeout)
{
    for (UINT32 timeout : {1u, 15u, 40u}) {
        // A fresh, never set event each round, so the timeout is what ends the wait.
        c_event_manual event;
        const INT64 start = system_monotonic_ns();
        EXPECT_FALSE(event.wait(timeout));
        // Only the lower bound is checked, since a busy machine may wake the thread late. For 15
        // the wait must last at least 15,000,000 ns.
        EXPECT_GE(system_monotonic_ns() - start, INT64(timeout) * MS) << timeout;
    }
}

TEST(Event, SetWakesEveryWaiter)
{
    c_event_manual event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            // A wait that returned false would not be counted, and the total would stay below 4.
            if (event.wait(WAITABLE_INFINITE))
                ++woken;
        });
    // Time for the threads to reach their wait. One that starts later still passes, because the
    // event stays set.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(woken.load(), 0);
    event.set();
    // Joined before the final count is read, and before the event and the counter, which the
    // threads hold by reference, go out of scope.
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 4);
}

TEST(Event, TimedWaitEndsEarlyWhenSet)
{
    c_event_manual event;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.set();
    });
    const INT64 start = system_monotonic_ns();
    // The timeout is far longer than the setter's 20 ms, so a wait that missed the set would last
    // a minute and return false.
    EXPECT_TRUE(event.wait(60000));
    const INT64 elapsed = system_monotonic_ns() - start;
    setter.join();
    // Half the timeout as the limit leaves ample room for a slow machine, yet still tells a wake
    // by set from a timeout.
    EXPECT_LT(elapsed, 30000 * MS);
}

TEST(SteadyClock, MonotonicAndSleepsUntilTheInstant)
{
    const INT64 a = system_monotonic_ns();
    const INT64 b = system_monotonic_ns();
    EXPECT_GT(a, 0);
    EXPECT_GE(b, a);

    for (INT64 wait_ms : {1, 10, 30}) {
        const INT64 start = system_monotonic_ns();
        system_sleep_until_ns(start + wait_ms * MS);
        EXPECT_GE(system_monotonic_ns(), start + wait_ms * MS) << wait_ms;
    }
    // Instants in the past, zero or negative return at once.
    for (INT64 instant : {system_monotonic_ns() - 1000 * MS, INT64(0), INT64(-5)}) {
        // Started anew for each instant, so the 50 ms allowance covers one call.
        const INT64 start = system_monotonic_ns();
        system_sleep_until_ns(instant);
        EXPECT_LT(system_monotonic_ns() - start, 50 * MS);
    }
}

// Does nothing, but has to be installed: SIGUSR1 would end the process by default, and an ignored
// signal would not interrupt the sleep.
void on_signal(int) {}

TEST(SteadyClock, InterruptedSleepIsResumed)
{
    struct sigaction action{};
    struct sigaction previous{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no automatic restart: the sleep sees EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    std::atomic<bool> sleeping{false};
    INT64 target = 0;
    INT64 woke = 0;
    std::thread sleeper([&] {
        // 80 ms leaves room for the three signals, sent roughly 10, 20 and 30 ms after the sleep
        // begins.
        target = system_monotonic_ns() + 80 * MS;
        sleeping = true;
        system_sleep_until_ns(target);
        woke = system_monotonic_ns();
    });
    // No signal is sent before the thread has fixed its target and is about to sleep.
    while (!sleeping)
        std::this_thread::yield();
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pthread_kill(sleeper.native_handle(), SIGUSR1);
    }
    sleeper.join();
    // Put back after the join, so the signals sent to the sleeper meet the empty handler.
    sigaction(SIGUSR1, &previous, nullptr);
    // Both are plain variables written by the sleeper; the join makes them readable here.
    EXPECT_GE(woke, target);
}

TEST(Library, OpensAndBindsEntryPoints)
{
    void* library = system_library_open("libm.so.6");
    ASSERT_NE(library, nullptr) << system_library_error();
    typedef double (*cos_fn)(double);
    auto cosine = reinterpret_cast<cos_fn>(system_library_symbol(library, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    EXPECT_EQ(system_library_symbol(library, "qvk_no_such_entry_point"), nullptr);
    EXPECT_NE(std::string(system_library_error()).find("qvk_no_such_entry_point"), std::string::npos)
        << system_library_error();
    EXPECT_TRUE(system_library_close(library));
}

TEST(Library, FailuresGiveNullAndAReason)
{
    struct row {
        const char* name;
        const char* in_reason;
    };
    const row rows[] = {
        {"libqvk_no_such_library.so.1", "libqvk_no_such_library.so.1"},
        {"", "empty"},
        {nullptr, "empty"},
    };
    for (const row& r : rows) {
        // A null name is refused, whereas dlopen would answer it with a handle to the main
        // program.
        EXPECT_EQ(system_library_open(r.name), nullptr);
        EXPECT_NE(std::string(system_library_error()).find(r.in_reason), std::string::npos)
            << system_library_error();
    }
    // Null handles are accepted: a lookup gives null, and a close counts as done.
    EXPECT_EQ(system_library_symbol(nullptr, "cos"), nullptr);
    EXPECT_TRUE(system_library_close(nullptr));
}

// A call table bound from several libraries: each call from the first
// library that holds it; a library that will not open or a call found in
// none fails the whole binding with the name in the reason.
TEST(Library, CallTablesBindFromTheirLibrariesOrSayWhatIsMissing)
{
    struct calls {
        double (*cos)(double) = nullptr;
        size_t (*strlen)(const char*) = nullptr;
    } table;
    // Each row pairs a name with the address of the pointer that the binding fills in.
    const library_call rows[] = {{"cos", &table.cos}, {"strlen", &table.strlen}};
    const C_PCHAR files[] = {"libm.so.6", "libc.so.6"};
    std::string why;
    ASSERT_TRUE(system_library_bind(files, 2, rows, 2, &why)) << why;
    ASSERT_NE(table.cos, nullptr);
    ASSERT_NE(table.strlen, nullptr);
    EXPECT_DOUBLE_EQ(table.cos(0.0), 1.0);
    EXPECT_EQ(table.strlen("four"), 4u);

    struct failure {
        std::vector<C_PCHAR> files;
        C_PCHAR call;
        const char* in_reason;
    };
    // In the first row "cos" could be bound from libm, yet the second file, which does not open,
    // fails the whole binding.
    const failure failures[] = {
        {{"libm.so.6", "libqvk_no_such_library.so.1"}, "cos", "libqvk_no_such_library.so.1"},
        {{"libm.so.6"}, "qvk_no_such_entry_point", "qvk_no_such_entry_point"},
    };
    for (const failure& f : failures) {
        void* slot = nullptr;
        const library_call row[] = {{f.call, &slot}};
        // Emptied so that a reason left by the previous row cannot satisfy the check.
        why.clear();
        EXPECT_FALSE(system_library_bind(f.files.data(), f.files.size(), row, 1, &why)) << f.in_reason;
        EXPECT_NE(why.find(f.in_reason), std::string::npos) << why;
    }
}

// A binding is tried once: a second bind gives the first one's outcome and
// reason, whatever it is handed.
TEST(Library, ABindingIsTriedOnceAndKeepsItsOutcome)
{
    double (*cosine)(double) = nullptr;
    const library_call good[] = {{"cos", &cosine}};
    const library_call bad[] = {{"qvk_no_such_entry_point", &cosine}};
    const C_PCHAR files[] = {"libm.so.6"};
    library_binding failing;
    std::string why;
    EXPECT_FALSE(failing.bind(files, 1, bad, 1, &why));
    EXPECT_NE(why.find("qvk_no_such_entry_point"), std::string::npos) << why;
    why.clear();
    // These rows would bind on a fresh object; here the first failure is repeated, with its reason
    // written again into the emptied string.
    EXPECT_FALSE(failing.bind(files, 1, good, 1, &why));
    EXPECT_NE(why.find("qvk_no_such_entry_point"), std::string::npos) << why;
    EXPECT_EQ(cosine, nullptr);
    library_binding working;
    ASSERT_TRUE(working.bind(files, 1, good, 1, nullptr));
    // Both tables point at the same slot, so the checks below also show that the good pointer was
    // left in place.
    EXPECT_TRUE(working.bind(files, 1, bad, 1, nullptr));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

}  // namespace
