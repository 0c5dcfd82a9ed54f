// The quit signals: caught for the whole process, held back from our
// threads and taken by one waiting thread, whichever thread the system gives
// them to; SIGPIPE ignored; children start with the default handling.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

namespace {

// SigBlk and SigIgn of a program that popen or system starts (the shell
// execs the reader as it is, so that the mask it inherited shows), as
// "blocked ignored" in hex.
std::string child_masks(bool by_popen)
{
    const char* reader = "exec awk '/^SigBlk/{b=$2} /^SigIgn/{i=$2} END{print b, i}' /proc/self/status";
    std::string out;
    if (by_popen) {
        FILE* pipe = popen(reader, "r");
        if (pipe == nullptr)
            return "no popen";
        char line[128] = {0};
        if (fgets(line, sizeof line, pipe))
            out = line;
        pclose(pipe);
    } else {
        char file[] = "/tmp/qvk_child_masks_XXXXXX";
        const int fd = mkstemp(file);
        if (fd < 0)
            return "no file";
        close(fd);
        if (std::system((std::string(reader) + " > " + file).c_str()) != 0)
            return "no system";
        FILE* in = fopen(file, "r");
        char line[128] = {0};
        if (in && fgets(line, sizeof line, in))
            out = line;
        if (in)
            fclose(in);
        unlink(file);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The held-back mask of "blocked ignored", and the ignored ones among the
// quit signals and SIGPIPE (the caller's own environment may ignore others).
unsigned long long held_back(const std::string& masks)
{
    return std::strtoull(masks.c_str(), nullptr, 16);
}

unsigned long long ignored_of_ours(const std::string& masks)
{
    const size_t blank = masks.find(' ');
    if (blank == std::string::npos)
        return ~0ULL;
    const unsigned long long ours =
        (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1)) | (1ULL << (SIGHUP - 1)) | (1ULL << (SIGPIPE - 1));
    return std::strtoull(masks.c_str() + blank + 1, nullptr, 16) & ours;
}

}  // namespace

// Between the child begin and end, popen and system start their programs
// with nothing held back and SIGPIPE not ignored (though a library had set
// it so); the thread holds back what it held before, afterwards.
TEST(ProcessSignals, ProgramsTheCLibraryStartsBeginWithNothingHeldBack)
{
    for (const bool by_popen : {true, false})
        EXPECT_EXIT(
            {
                // The runner may have started us with quit signals ignored
                // (nohup, a background job): the program catches them, so
                // they start here at their default as they do there.
                for (const int number : {SIGINT, SIGTERM, SIGHUP})
                    signal(number, SIG_DFL);
                system_signals_hold();
                signal(SIGPIPE, SIG_IGN);
                const std::string held = child_masks(by_popen);
                if (!system_signals_child_begin())
                    std::_Exit(2);
                const std::string opened = child_masks(by_popen);
                system_signals_child_end();
                sigset_t now;
                pthread_sigmask(SIG_BLOCK, nullptr, &now);
                const bool restored = sigismember(&now, SIGINT) == 1 && sigismember(&now, SIGTERM) == 1;
                std::_Exit(held_back(held) != 0 && held_back(opened) == 0 && ignored_of_ours(opened) == 0 &&
                                   restored
                               ? 0
                               : 3);
            },
            ::testing::ExitedWithCode(0), "")
            << (by_popen ? "popen" : "system");
}

TEST(ProcessSignals, Names)
{
    EXPECT_STREQ(system_signal_name(SIGINT), "SIGINT");
    EXPECT_STREQ(system_signal_name(SIGTERM), "SIGTERM");
    EXPECT_STREQ(system_signal_name(SIGHUP), "SIGHUP");
    EXPECT_STREQ(system_signal_name(SIGUSR1), "signal");
}
