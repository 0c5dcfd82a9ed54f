// The real program's asynchronous file reader seen from a user script: a
// queued read (qvk.file.read_async) starts the reader's worker, and the quit
// stops it; the log says the join of the worker once, whole, with no count
// of a repeat.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// How the user ends the program once the reader's worker runs.
enum class quit_way { script, sigterm };

struct reader_stop_case {
    const char* name;
    quit_way way;
};

const reader_stop_case reader_stop_cases[] = {
    {"a script's quit", quit_way::script},
    {"SIGTERM", quit_way::sigterm},
};

// The main script: on its first run a read queued on channel 1 (the script
// itself, so that the read finds a file); then, every frame, a quit once the
// trigger file is there.
std::string script(const std::string& user, const std::string& trigger)
{
    return "if not E2E_ASKED then\n"
           "  E2E_ASKED = true\n"
           "  qvk.file.read_async(1, \"" + user + "/main.lua\")\n"
           "  qvk.print(\"E2E read queued\")\n"
           "end\n"
           "local f = io.open(\"" + trigger + "\", \"r\")\n"
           "if f and not E2E_QUIT then f:close() E2E_QUIT = true qvk.os.quit(false, false, false, false) end\n";
}

}  // namespace

// Each stop of the reader says "Joining thread: files_async" and then
// "Successfully joined thread: files_async", each once, around the worker's
// own stop line; no "(repeated" count follows for either.
TEST(FilesAsyncEndToEnd, AStopOfTheReaderSaysItsJoinOnce)
{
    for (const reader_stop_case& c : reader_stop_cases) {
        SCOPED_TRACE(c.name);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        const std::string trigger = folder.path() + "/quit.now";
        set_main_script(user, "main.lua", script(user, trigger));

        const std::string log = folder.log();
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "E2E read queued", 60 * SANITIZER_SLOWER)) << tail_of(read_text(log));
        // The worker runs before the user quits.
        ASSERT_TRUE(log_shows(program, log, "THREAD start : files_async\n", 60 * SANITIZER_SLOWER))
            << tail_of(read_text(log));
        if (c.way == quit_way::script)
            write_text(trigger, "now\n");
        else
            ASSERT_TRUE(program.signal(SIGTERM));
        ASSERT_TRUE(program.wait(60 * SANITIZER_SLOWER)) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(program.exit_code(), 0) << tail_of(text);

        const std::string joining = "Joining thread: files_async";
        const std::string joined = "Successfully joined thread: files_async";
        const std::string stopped = "THREAD stop : files_async";
        // One reader, one stop: each line once, in full.
        EXPECT_EQ(said_times(text, joining + "\n"), 1) << tail_of(text, 20000);
        EXPECT_EQ(said_times(text, joined + "\n"), 1) << tail_of(text, 20000);
        EXPECT_EQ(said_times(text, stopped + "\n"), 1) << tail_of(text, 20000);
        EXPECT_EQ(count_of(text, joining + " (repeated"), 0) << tail_of(text, 20000);
        EXPECT_EQ(count_of(text, joined + " (repeated"), 0) << tail_of(text, 20000);
        EXPECT_EQ(count_of(text, "Failed to join thread: files_async"), 0) << tail_of(text, 20000);
        // The join waits for the worker's end: its lines stand around the
        // worker's stop line.
        const size_t at_joining = text.find(joining + "\n");
        const size_t at_stopped = text.find(stopped + "\n");
        const size_t at_joined = text.find(joined + "\n");
        ASSERT_NE(at_joining, std::string::npos) << tail_of(text, 20000);
        ASSERT_NE(at_joined, std::string::npos) << tail_of(text, 20000);
        EXPECT_LT(at_joining, at_joined) << tail_of(text, 20000);
        EXPECT_LT(at_stopped, at_joined) << tail_of(text, 20000);
    }
}
