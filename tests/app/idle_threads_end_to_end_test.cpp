// The threads of the real program that have nothing to do rest, whatever
// the application's sleep settings say: with "sleep_message" and
// "sleep_runner" on and their lengths 0 (a sleep that returns at once), the
// window thread and the main thread (the runner) each take a small part of
// a processor over a second, while the view thread draws the show.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The processor time (ns) of the program's thread named `name` (the main
// thread when empty); -1 when there is none.
long long thread_cpu_ns(pid_t pid, const std::string& name)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(tasks, error)) {
        const std::string tid = entry.path().filename().string();
        std::string comm = read_text(entry.path().string() + "/comm");
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (name.empty() ? tid != std::to_string(pid) : comm != name)
            continue;
        std::ifstream sched(entry.path().string() + "/schedstat");
        long long ns = -1;
        sched >> ns;
        return ns;
    }
    return -1;
}

}  // namespace

TEST(IdleThreadsEndToEnd, TheWindowThreadAndTheRunnerRestWhateverTheSleepSettings)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script("if not E2E then\n"
                      "  E2E = true\n"
                      "  local app = qvk.obj.get_from_top_by_class(\"app\")\n"
                      "  param.set(app, \"sleep_message\", 1)\n"
                      "  param.set(app, \"sleep_message_millisec\", 0)\n"
                      "  param.set(app, \"sleep_runner\", 1)\n"
                      "  param.set(app, \"sleep_runner_millisec\", 0)\n"
                      "  qvk.print(\"E2E SLEEPS \" .. param.get_real(app, \"sleep_message\") .. \" \" ..\n"
                      "            param.get_real(app, \"sleep_runner\"))\n"
                      "end\n");
    child_process program({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, folder.log(), "E2E SLEEPS 1 1", 60)) << tail_of(read_text(folder.log()));
    const long long window_before = thread_cpu_ns(program.pid(), "qvk_window");
    const long long main_before = thread_cpu_ns(program.pid(), "");
    ASSERT_GE(window_before, 0) << "no thread qvk_window";
    ASSERT_GE(main_before, 0);
    sleep_ms(1000);
    const long long window_spent = thread_cpu_ns(program.pid(), "qvk_window") - window_before;
    const long long main_spent = thread_cpu_ns(program.pid(), "") - main_before;
    // A thread that polls takes the whole second; a resting one a few ms.
    EXPECT_LT(window_spent, 250000000LL);
    EXPECT_LT(main_spent, 250000000LL);
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(60));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(folder.log()));
}
