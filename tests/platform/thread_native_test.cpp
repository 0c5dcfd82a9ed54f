// The raise of a thread's and the process's priority: the most favoured nice
// value the process may take, and no failure where a process without rights
// simply may not go further. Each case runs in a child process, so that the
// test program keeps its own priority.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/thread_native.h"

namespace {

struct raise_case {
    const char* what;
    bool process;        // the whole process, else the calling thread
    bool privileged;     // keeps the right to raise (needs a privileged run)
    rlim_t nice_limit;   // RLIMIT_NICE of the child
    int nice_before;     // the child's nice value before the raise
    int nice_after;      // what the raise gives
};

const raise_case raise_cases[] = {
    {"thread, with the right", false, true, 0, 5, -20},
    {"process, with the right", true, true, 0, 5, -20},
    {"thread, bound by its limit", false, false, 25, 5, -5},
    {"process, bound by its limit", true, false, 25, 5, -5},
    {"thread, no room at all", false, false, 0, 5, 5},
    {"process, no room at all", true, false, 0, 5, 5},
};

int nice_of(pid_t tid)
{
    errno = 0;
    return getpriority(PRIO_PROCESS, (id_t)tid);
}

// The child's exit code: 0 when the raise gave what the case says, 10 and
// up for each kind of failure, 100 when the child could not be set up.
int run_case(const raise_case& c)
{
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{c.nice_limit, c.nice_limit};
        if (setrlimit(RLIMIT_NICE, &limit) != 0 || setpriority(PRIO_PROCESS, 0, c.nice_before) != 0)
            _exit(100);
        if (!c.privileged && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        // A second thread, so that the process raise has more than one.
        int other_nice = 100;
        bool ok = true;
        std::thread other([&] {
            const pid_t tid = (pid_t)syscall(SYS_gettid);
            if (c.process)
                return;
            ok = system_thread_priority_raise();
            other_nice = nice_of(tid);
        });
        other.join();
        if (c.process) {
            // The other thread ended: only the main one is left to raise.
            ok = system_process_priority_raise();
            other_nice = nice_of((pid_t)syscall(SYS_gettid));
        }
        if (!ok)
            _exit(10);
        if (other_nice != c.nice_after)
            _exit(11);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace

TEST(ThreadNative, PriorityRaiseTakesTheMostFavouredNiceAllowed)
{
    if (getuid() != 0)
        GTEST_SKIP() << "sets the limits and drops the rights of a child: a privileged run";
    for (const raise_case& c : raise_cases) {
        const int result = run_case(c);
        // Raising the hard limit needs a right a container may withhold.
        if (result == 100 && c.nice_limit > 0) {
            std::printf("skipped here (RLIMIT_NICE can't be raised): %s\n", c.what);
            continue;
        }
        EXPECT_EQ(result, 0) << c.what;
    }
}

// The process raise reaches every thread it has, not only the caller.
TEST(ThreadNative, ProcessRaiseReachesEveryThread)
{
    if (getuid() != 0)
        GTEST_SKIP() << "raises priorities: a privileged run";
    const pid_t child = fork();
    if (child == 0) {
        if (setpriority(PRIO_PROCESS, 0, 7) != 0)
            _exit(100);
        std::atomic<pid_t> other_tid{0};
        std::atomic<bool> done{false};
        std::thread other([&] {
            other_tid = (pid_t)syscall(SYS_gettid);
            while (!done.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        while (other_tid.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool ok = system_process_priority_raise();
        const int other_nice = nice_of(other_tid.load());
        done = true;
        other.join();
        _exit(ok && other_nice == -20 && nice_of(0) == -20 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
