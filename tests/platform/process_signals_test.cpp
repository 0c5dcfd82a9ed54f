// The quit signals: caught for the whole process, held back from our
// threads and taken by one waiting thread, whichever thread the system gives
// them to; SIGPIPE ignored; children start with the default handling.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/process_signals.h"
#include "platform/process_spawn.h"

// Each case runs in a child process of its own: holding the signals back
// would change the test program itself.
TEST(ProcessSignals, AHeldSignalIsTakenByTheWaitingThread)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                if (!system_signals_hold())
                    std::_Exit(2);
                INT32 taken = 0;
                std::thread waiter([&] { taken = system_signal_wait(); });
                // Sent to the process: held back everywhere, so the waiter gets it.
                kill(getpid(), number);
                waiter.join();
                std::_Exit(taken == number ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "")
            << system_signal_name(number);
    }
}

namespace {

std::atomic<pid_t> foreign_tid{0};
std::atomic<bool> foreign_stop{false};

// A library's thread: started before the program holds anything back, it
// holds nothing back itself and waits in its own calls.
void foreign_thread()
{
    foreign_tid = static_cast<pid_t>(syscall(SYS_gettid));
    while (!foreign_stop.load())
        pause();
}

// A quit signal given to that thread (as the system may give a signal sent
// to the process) runs the handler there, and the waiting thread gets it;
// the process goes on.
void signal_to_a_foreign_thread(int number)
{
    std::thread foreign(foreign_thread);
    while (foreign_tid.load() == 0)
        std::this_thread::yield();
    if (!system_signals_catch() || !system_signals_hold())
        std::_Exit(2);
    INT32 taken = 0;
    std::thread waiter([&] { taken = system_signal_wait(); });
    if (syscall(SYS_tgkill, getpid(), foreign_tid.load(), number) != 0)
        std::_Exit(3);
    waiter.join();
    foreign_stop = true;
    syscall(SYS_tgkill, getpid(), foreign_tid.load(), number);
    foreign.join();
    std::_Exit(taken == number ? 0 : 4);
}

}  // namespace

TEST(ProcessSignals, ASignalGivenToAThreadThatHoldsNothingBackReachesTheWaitingThread)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_EXIT(signal_to_a_foreign_thread(number), ::testing::ExitedWithCode(0), "")
            << system_signal_name(number);
}

TEST(ProcessSignals, CatchingTwiceIsCatchingOnce)
{
    EXPECT_EXIT(
        {
            if (!system_signals_catch() || !system_signals_catch() || !system_signals_hold())
                std::_Exit(2);
            INT32 taken = 0;
            std::thread waiter([&] { taken = system_signal_wait(); });
            kill(getpid(), SIGTERM);
            waiter.join();
            // One signal, one number: nothing more is waiting.
            std::_Exit(taken == SIGTERM && system_signal_wait_for(100) == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// The timed wait: 0 once its time is over with no signal (not before),
// the signal's number when one comes in time.
void timed_waits()
{
    if (!system_signals_hold())
        std::_Exit(2);
    struct timespec t0;
    struct timespec t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const INT32 none = system_signal_wait_for(150);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const double waited = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) * 1e-9;
    if (none != 0 || waited < 0.14)
        std::_Exit(3);
    INT32 taken = 0;
    std::thread waiter([&] { taken = system_signal_wait_for(60000); });
    kill(getpid(), SIGINT);
    waiter.join();
    std::_Exit(taken == SIGINT ? 0 : 4);
}

}  // namespace

TEST(ProcessSignals, TheTimedWaitEndsWithItsTimeOrTheSignal)
{
    EXPECT_EXIT(timed_waits(), ::testing::ExitedWithCode(0), "");
}

TEST(ProcessSignals, APipeWithoutReaderGivesAnErrorNotTheEnd)
{
    EXPECT_EXIT(
        {
            system_signals_hold();
            int fds[2];
            if (pipe(fds) != 0)
                std::_Exit(2);
            close(fds[0]);
            const ssize_t n = write(fds[1], "x", 1);
            std::_Exit(n < 0 && errno == EPIPE ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// The child ends itself with a quit signal: held back here, not there.
void child_ends_itself(const char* command)
{
    system_signals_hold();
    const char* argv[] = {"sh", "-c", command, nullptr};
    std::string out;
    int code = 0;
    if (system_process_run_capture(argv, out, &code) != 0)
        std::_Exit(2);
    std::_Exit(out.find("survived") == std::string::npos && code == -1 ? 0 : 3);
}

}  // namespace

TEST(ProcessSignals, ChildrenStartWithTheDefaultHandling)
{
    for (const char* command : {"kill -TERM $$; sleep 5; echo survived", "kill -HUP $$; sleep 5; echo survived",
                                "kill -INT $$; sleep 5; echo survived", "kill -PIPE $$; sleep 5; echo survived"})
        EXPECT_EXIT(child_ends_itself(command), ::testing::ExitedWithCode(0), "") << command;
}

TEST(ProcessSignals, Names)
{
    EXPECT_STREQ(system_signal_name(SIGINT), "SIGINT");
    EXPECT_STREQ(system_signal_name(SIGTERM), "SIGTERM");
    EXPECT_STREQ(system_signal_name(SIGHUP), "SIGHUP");
    EXPECT_STREQ(system_signal_name(SIGUSR1), "signal");
}
