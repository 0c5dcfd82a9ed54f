// The quit signals: held back from the threads and taken by one waiting
// thread; SIGPIPE ignored; children start with the default handling.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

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
    for (const char* command : {"kill -TERM $$; sleep 5; echo survived", "kill -HUP $$; sleep 5; echo survived"})
        EXPECT_EXIT(child_ends_itself(command), ::testing::ExitedWithCode(0), "") << command;
}

TEST(ProcessSignals, Names)
{
    EXPECT_STREQ(system_signal_name(SIGINT), "SIGINT");
    EXPECT_STREQ(system_signal_name(SIGTERM), "SIGTERM");
    EXPECT_STREQ(system_signal_name(SIGHUP), "SIGHUP");
    EXPECT_STREQ(system_signal_name(SIGUSR1), "signal");
}
