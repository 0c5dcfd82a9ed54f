// Named processes and threads: names as the system lists them, kills by
// name, privileges and thread priorities.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/print_probe.h"
#include "app/thread/named_threads.h"
#include "base/thread.h"
#include "platform/process_list.h"
#include "platform/process_spawn.h"
#include "platform/thread_id.h"

namespace {

// A child of this test only: a copy of sleep under a name no other process
// has, so a kill by name can only reach it.
class own_sleeper {
public:
    own_sleeper()
    {
        folder = std::filesystem::temp_directory_path() / ("qvk_named_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        name = "qvkSleep" + std::to_string(getpid());
        const std::filesystem::path exe = folder / name;
        std::filesystem::copy_file("/bin/sleep", exe, std::filesystem::copy_options::overwrite_existing);
        pid = fork();
        if (pid == 0) {
            execl(exe.c_str(), name.c_str(), "30", (char*)nullptr);
            _exit(127);
        }
        // Wait until the kernel shows the new image.
        for (int i = 0; i < 200; i++) {
            std::string seen;
            if (process_base_name((UINT32)pid, seen) && seen == name)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~own_sleeper()
    {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(folder);
    }
    // Waits for the child's end; its signal, or -1 when it ended otherwise.
    int wait_signal()
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        reaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

    std::filesystem::path folder;
    std::string name;
    pid_t pid = -1;
    bool reaped = false;
};

// Runs a check in a child process made an ordinary user (no rights to raise
// priorities nor end others' processes); the child's exit code is the
// number of failed expectations, 100 when it can't drop its rights.
template <typename F>
int in_unprivileged_child(F check)
{
    const pid_t child = fork();
    if (child == 0) {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// This test program's file name, as the process list names it.
std::string own_exe_name()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

bool printed(const print_probe& probe, const std::string& text)
{
    return probe.has(text);
}

}  // namespace

TEST(NamedProcesses, NamesAreTheFullExecutableNames)
{
    o_str name;
    process_get_name((UINT32)getpid(), name);
    // The executable's file name, not the kernel's name cut to 15 bytes.
    EXPECT_EQ(std::string(name.c_str()), own_exe_name());

    own_sleeper sleeper;
    process_get_name((UINT32)sleeper.pid, name);
    EXPECT_EQ(std::string(name.c_str()), sleeper.name);
    EXPECT_EQ(process_get_id_by_name(sleeper.name.c_str()), (UINT32)sleeper.pid);

    // Case and extension count.
    std::string upper = sleeper.name;
    for (char& c : upper)
        c = (char)toupper((unsigned char)c);
    EXPECT_EQ(process_get_id_by_name(upper.c_str()), 0u);
    EXPECT_EQ(process_get_id_by_name((sleeper.name + ".exe").c_str()), 0u);
    EXPECT_EQ(process_get_id_by_name("NOTEPAD.EXE"), 0u);
    EXPECT_EQ(process_get_id_by_name(nullptr), 0u);

    process_get_name(0, name);
    EXPECT_STREQ(name.c_str(), "<unknown>");
}

TEST(NamedProcesses, UnknownNameStandsForTheFirstUnreadableProcess)
{
    std::vector<UINT32> ids;
    ASSERT_TRUE(process_list_ids(ids));
    UINT32 first_unknown = 0;
    for (UINT32 id : ids) {
        std::string text;
        if (!process_base_name(id, text)) {
            first_unknown = id;
            break;
        }
    }
    const UINT32 found = process_get_id_by_name("<unknown>");
    if (first_unknown == 0)
        EXPECT_EQ(found, 0u);
    else
        EXPECT_LE(found, first_unknown) << "the first unreadable one, or one that ended since";
}

TEST(NamedProcesses, PrintListsEveryProcess)
{
    own_sleeper sleeper;
    print_probe probe;
    EXPECT_NE(process_list_print(), 0);
    EXPECT_TRUE(probe.has("### DBG-> " + sleeper.name + "  (PID: " + std::to_string(sleeper.pid) + ")"));
    EXPECT_TRUE(probe.has("### DBG-> " + own_exe_name() + "  (PID: " + std::to_string(getpid()) + ")"));

    print_probe one;
    process_print((UINT32)sleeper.pid);
    EXPECT_EQ(one.lines(),
              std::vector<std::string>{"### DBG-> " + sleeper.name + "  (PID: " + std::to_string(sleeper.pid) + ")"});
}

TEST(NamedProcesses, KillByNameEndsOurOwnChild)
{
    own_sleeper sleeper;
    print_probe probe;
    EXPECT_EQ(process_kill_by_name(sleeper.name.c_str()), 0);
    EXPECT_EQ(sleeper.wait_signal(), SIGKILL);
    EXPECT_TRUE(probe.quiet());
}

TEST(NamedProcesses, KillOfAnUnknownNamePrintsOneError)
{
    const std::string name = "qvk_no_such_process_" + std::to_string(getpid());
    print_probe probe;
    EXPECT_EQ(process_kill_by_name(name.c_str()), -1);
    EXPECT_EQ(probe.lines(), std::vector<std::string>{"!!! ERR-> can't find and kill process " + name});
}

TEST(NamedProcesses, KillOfTheUnknownNameIsRefused)
{
    // "<unknown>" stands for every process whose name can't be read; it may
    // be found, but it is never a process to kill.
    print_probe probe;
    EXPECT_EQ(process_kill_by_name("<unknown>"), -1);
    EXPECT_EQ(probe.lines(), std::vector<std::string>{"!!! ERR-> process_kill_by_name() refused for <unknown>: it "
                                                      "names no process"});
}

TEST(NamedProcesses, KillRefusesIdsThatNameGroups)
{
    // 0 and ids past 2^31 would reach process groups or every process.
    EXPECT_EQ(process_terminate(0), PROCESS_BAD_ID);
    EXPECT_EQ(process_terminate(0xFFFFFFFFu), PROCESS_BAD_ID);
    EXPECT_EQ(process_terminate(0x80000000u), PROCESS_BAD_ID);
    print_probe probe;
    kill_process_by_id(0xFFFFFFFFu);
    EXPECT_EQ(probe.lines(), std::vector<std::string>{"!!! ERR-> kill_process_by_id() could not open process -1 "
                                                      "with termination rights."});
}

TEST(NamedProcesses, KillDeniedTriesTheRightAndReports)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs another user than the sleeper's: a privileged run";
    own_sleeper sleeper;  // ours: another user may not end it
    const UINT32 target = (UINT32)sleeper.pid;
    const std::string name = sleeper.name;
    const int failures = in_unprivileged_child([target, name] {
        print_probe probe;
        int bad = 0;
        if (process_kill_by_name(name.c_str()) != 0)
            bad++;
        if (!printed(probe, "### DBG-> Terminate access to process denied. Now try to change access right."))
            bad++;
        if (!printed(probe, "!!! ERR-> up_thread_privilege() can't Adjust Privileges when non existing in the token"))
            bad++;
        return bad;
    });
    EXPECT_EQ(failures, 0);
    std::string still;
    EXPECT_TRUE(process_base_name(target, still)) << "the refused kill left the process running";
}

TEST(NamedProcesses, PrivilegeAsGiven)
{
    if (getuid() != 0)
        GTEST_SKIP() << "only a privileged run has the right to raise";
    print_probe probe;
    EXPECT_TRUE(up_thread_privilege());
    EXPECT_EQ(probe.lines(), std::vector<std::string>{"### DBG-> up_thread_privilege() Privileges adjusted"});
}

TEST(NamedThreads, PrioritiesRefused)
{
    // Raising a priority needs rights an ordinary user has not.
    const int failures = in_unprivileged_child([] {
        int bad = 0;
        print_probe probe;
        if (thread_set_priority(3))
            bad++;
        if (!printed(probe, "!!! ERR-> Can't set Thread Priority"))
            bad++;
        print_probe klass;
        if (process_set_realtime_priority())
            bad++;
        if (!printed(klass, "!!! ERR-> Can't set Priority Class"))
            bad++;
        // Lowering needs none.
        if (!thread_set_priority(1))
            bad++;
        print_probe range;
        if (thread_set_priority(4) || !printed(range, "thread_set_priority() priority index 4 is not 0 to 3"))
            bad++;
        return bad;
    });
    EXPECT_EQ(failures, 0);
}

TEST(NamedThreads, RealtimeClassAgreesWithItsMessage)
{
    // In a child: the class must not stay on the test process.
    const pid_t child = fork();
    if (child == 0) {
        print_probe probe;
        const bool set = process_set_realtime_priority();
        const bool message = probe.has("Can't set Priority Class");
        _exit(set != message ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

namespace {
std::atomic<int> ran{0};
UINT32 counted(void* argument)
{
    ran += *static_cast<int*>(argument);
    return 0;
}
void plain(void* argument)
{
    ran += *static_cast<int*>(argument);
}
}  // namespace

TEST(NamedThreads, BeginPrintsItsLinesAndRuns)
{
    ran = 0;
    int three = 3;
    UINT32 id = 0;
    print_probe probe;
    std::thread* thread = begin_thread_ex("worker_ex", &counted, &three, &id);
    ASSERT_NE(thread, nullptr);
    thread->join();
    delete thread;
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, system_thread_id());
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(probe.lines(), (std::vector<std::string>{"# Good NewS ---> THREAD worker_ex will begin",
                                                       "# Good NewS ---> THREAD worker_ex started"}));

    int four = 4;
    EXPECT_NE(begin_thread("worker", &plain, &four), 0u);
    for (int i = 0; i < 30000 && ran.load() != 7; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(ran.load(), 7);

    print_probe failed;
    EXPECT_EQ(begin_thread("nothing", nullptr, nullptr), 0u);
    EXPECT_TRUE(failed.has("!!! ERR-> THREAD nothing failed to begin : "));
}

TEST(NamedThreads, ReportThreadStart)
{
    print_probe probe;
    errno = EAGAIN;
    EXPECT_TRUE(report_thread_start("late", true));
    EXPECT_FALSE(report_thread_start("late", false));
    const std::vector<std::string> lines = probe.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string("!!! ERR-> THREAD late failed to begin : ") + strerror(EAGAIN) + ".");
    EXPECT_EQ(lines[1], "# Good NewS ---> THREAD late started");
}

TEST(NamedThreads, JoinOfAThreadNeverBegunPrintsNothing)
{
    class idle_thread : public c_thread {
    public:
        idle_thread() : c_thread("never") {}
        void run() override {}
    };
    idle_thread thread;
    print_probe probe;
    EXPECT_TRUE(thread.join());
    EXPECT_TRUE(probe.quiet());
}
