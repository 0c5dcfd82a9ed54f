// The real program, started as a process: without a user folder, with the
// watchdog rules (arguments and executable names), in watchdog mode, and the
// graphical run under its own Xvfb, from a start folder copied from run/,
// quit by a script once its window is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(EndToEnd, ShippedStartFolderNamesItsFolders)
{
    const std::string who = read_text(run_folder() + "/QVKKernel/Dev/QVKUser/QVKWho.txt");
    EXPECT_EQ(who, "user\nnet\napp\n");
    for (const char* folder : {"user", "net", "app"})
        EXPECT_TRUE(fs::is_directory(run_folder() + "/QVKKernel/Dev/QVKUser/" + folder)) << folder;
    EXPECT_TRUE(fs::exists(run_folder() + "/QVKKernel/Dev/QVKUser/net/pref.net"));
    EXPECT_TRUE(fs::exists(run_folder() + "/QVKKernel/lua/begin/strict.lua"));
}

// No user folder: the start fails, status 1, no window, no watchdog loop.
TEST(EndToEnd, NoUserFolder)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string log = folder.path() + "/log.txt";
    // On a display: without one the start ends before it looks for folders.
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    child_process program({binary()}, folder.path(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(60));
    EXPECT_EQ(program.exit_code(), 1);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "Begin Main "), 1);
    EXPECT_EQ(count_of(text, "Begin quorvel_do_main_part_1()"), 1);
    EXPECT_EQ(count_of(text, "Begin quorvel_do_main_part_2()"), 0);
    EXPECT_EQ(count_of(text, "THREAD "), 0) << "no window thread";
    EXPECT_EQ(count_of(text, "Acting as watchdog"), 0);
    EXPECT_EQ(count_of(text, "in qvk_exit()"), 1);
}

// The argument rule prints its line once per matching argument; with no
// user folder nothing runs after phase 1.
TEST(EndToEnd, WatchdogArguments)
{
    temp_folder folder;
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary(), "x-wy", "plain", "--W"}, folder.path(), log, "");
    ASSERT_TRUE(program.wait(60));
    EXPECT_EQ(program.exit_code(), 1) << "no user folder: a failed start";
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "arguments contain \"-w\", switching to watchdog mode."), 2);
    EXPECT_EQ(count_of(text, "Acting as watchdog"), 0);
}

// An executable named maj2 (or maj2.exe) selects watchdog mode and makes its
// folder the default directory; majx2 does not.
TEST(EndToEnd, WatchdogExecutableNames)
{
    temp_folder folder;
    struct {
        const char* name;
        bool selects;
    } cases[] = {{"maj2", true}, {"maj2.exe", true}, {"MAJ.EXE", true}, {"majx2", false}, {"majx2.exe", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = folder.path() + "/" + c.name;
        std::error_code error;
        fs::create_symlink(binary(), link, error);
        ASSERT_FALSE(error) << error.message();
        const std::string log = folder.path() + "/log_" + c.name + ".txt";
        child_process program({link}, folder.path(), log, "");
        ASSERT_TRUE(program.wait(60));
        EXPECT_EQ(program.exit_code(), 1) << "no user folder: a failed start";
        const std::string text = read_text(log);
        EXPECT_EQ(count_of(text, "Executable is maj.exe or maj?.exe"), c.selects ? 1 : 0);
        EXPECT_EQ(count_of(text, "force dir to " + folder.path() + "."), c.selects ? 1 : 0);
        EXPECT_EQ(count_of(text, "Acting as watchdog"), 0);
    }
}

// Watchdog mode with a user folder: the loop runs the user's watchdog
// script until it asks to stop; no window is made.
TEST(EndToEnd, WatchdogLoopRunsAndEnds)
{
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    write_text(user_folder_of(start) + "/qvk_watchdog.lua",
               "qvk.print(\"watchdog pass\")\nwatchdog.trig_exit()\n");
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary(), "-w"}, start, log, "");
    ASSERT_TRUE(program.wait(60));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "Acting as watchdog"), 1);
    EXPECT_GE(count_of(text, "watchdog pass"), 1);
    EXPECT_EQ(count_of(text, "THREAD "), 0);
    EXPECT_EQ(count_of(text, "in qvk_exit()"), 1);
}

// The graphical run from a copy of the shipped start folder: the window
// appears and the program keeps running; Escape twice (through XTest) quits
// it; the environment is torn down once, every thread ends and the process
// exits with 0 soon after.
TEST(EndToEnd, RunOpensItsWindowAndQuitsOnDoubleEscape)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    // It runs until asked to quit.
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << read_text(log);
    sleep_ms(500);
    ASSERT_TRUE(program.running());
    EXPECT_EQ(count_of(read_text(log), "Jump to main loop"), 1);

    // The pointer over the window gives it the keyboard; two Escapes.
    int failed_sends = 0;
    double_escape(server.name(), 200, 200, &failed_sends);
    EXPECT_EQ(failed_sends, 0);
    const auto t1 = clock_type::now();
    ASSERT_TRUE(program.wait(10)) << "did not end after the quit\n" << read_text(log);
    EXPECT_LT(seconds_since(t1), 10.0);
    EXPECT_EQ(program.exit_code(), 0) << read_text(log);

    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "THREAD NativeT::Thread::start started"), 2);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
    EXPECT_EQ(count_of(text, "  Bye"), 1);
    // The teardown ran once, on the quit path; the exit handler found it done.
    EXPECT_EQ(count_of(text, "qvk_env::quit() free begin"), 1);
    EXPECT_EQ(count_of(text, "in qvk_exit()"), 1);
    EXPECT_EQ(count_of(text, "did not stop within"), 0);
    EXPECT_EQ(window_tree(server.name()).find("\"Quorvel\""), std::string::npos);
}

// The same run quit by a script: the start-up script's hook blocks until
// the test says so (the window is up by then), then calls qvk.os.exit.
TEST(EndToEnd, RunOpensItsWindowAndQuitsCleanly)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string user = user_folder_of(start);
    const std::string trigger = folder.path() + "/quit.now";
    set_main_script(user, "quit.lua", quit_on_file_script(trigger, "quit script waiting"));

    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());

    // Its window shows up on the display.
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    // It keeps running until asked to quit.
    sleep_ms(300);
    EXPECT_TRUE(program.running());

    write_text(trigger, "quit\n");
    const auto t1 = clock_type::now();
    ASSERT_TRUE(program.wait(10)) << "did not end after the quit\n" << read_text(log);
    EXPECT_LT(seconds_since(t1), 10.0);
    EXPECT_EQ(program.exit_code(), 0);

    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "quit script waiting"), 1);
    // The view thread and the window thread started, and every wait for a
    // thread's end was answered in time.
    EXPECT_EQ(count_of(text, "THREAD NativeT::Thread::start started"), 2);
    EXPECT_EQ(count_of(text, "did not stop within"), 0);
    EXPECT_EQ(count_of(text, "quorvel_do_main_part_3() Done"), 1);
    EXPECT_EQ(count_of(text, "Jump to main loop"), 1);
    // The environment teardown ran once.
    EXPECT_EQ(count_of(text, "in qvk_exit()"), 1);
    // The window is gone with the process.
    EXPECT_EQ(window_tree(server.name()).find("\"Quorvel\""), std::string::npos);
}

// ---------------------------------------------------------------- failing loudly, never corrupting

namespace {

// A copy of the shipped start folder whose main script is `script`.
std::string start_folder_with_script(const temp_folder& folder, const std::string& script)
{
    const std::string start = folder.path() + "/start";
    if (!copy_start_folder(start))
        return "";
    set_main_script(user_folder_of(start), "main.lua", script);
    return start;
}

// CPU time (user + system, in clock ticks) of each thread of a process, by
// thread id, with its name.
struct thread_time {
    std::string name;
    long ticks = 0;
};
std::map<int, thread_time> thread_times(pid_t pid)
{
    std::map<int, thread_time> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const std::string dir = entry.path().string();
        thread_time t;
        std::string comm = read_text(dir + "/comm");
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        t.name = comm;
        // Fields after the name in parentheses: utime and stime are the
        // 14th and 15th of the line.
        const std::string stat = read_text(dir + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::vector<std::string> f;
        for (std::string word; fields >> word;)
            f.push_back(word);
        if (f.size() < 13)
            continue;
        t.ticks = std::atol(f[11].c_str()) + std::atol(f[12].c_str());
        out[std::atoi(entry.path().filename().c_str())] = t;
    }
    return out;
}

}  // namespace

// A script quitting with a save: the quit runs once the script has
// returned; the environment files are written and the process ends with 0.
// Twenty runs in a row, none crashes.
TEST(EndToEnd, ScriptQuitSavesAndEndsCleanly)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    const std::string start = start_folder_with_script(
        folder, "frames = (frames or 0) + 1\n"
                "if frames == 5 then\n"
                "  qvk.os.quit(false, true, false, false)\n"
                "  qvk.print(\"after the quit call\")\n"
                "end\n");
    ASSERT_FALSE(start.empty());
    // This instance leads the network: it saves on quitting.
    write_text(start + "/QVKKernel/Dev/QVKUser/net/pref.net", "net ( Version 0 )\n\t{\n\tmaster = ON ;\n\t}\n");
    const std::string saved = user_folder_of(start) + "/default.pref";
    for (int run = 0; run < 20; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::error_code error;
        fs::remove(saved, error);
        const std::string log = folder.path() + "/log.txt";
        child_process program({binary()}, start, log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.wait(60)) << read_text(log);
        const std::string text = read_text(log);
        ASSERT_EQ(program.exit_code(), 0) << text;
        EXPECT_EQ(count_of(text, "after the quit call"), 1) << "the script ran to its end";
        EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
        EXPECT_EQ(count_of(text, "qvk_env::quit() free begin"), 1);
        // The network settings make this instance the master: it saves.
        EXPECT_EQ(count_of(text, "this instance is not the network master: the environment is not saved"), 0)
            << text;
        EXPECT_EQ(count_of(text, "Environment saved"), 1) << text;
        EXPECT_TRUE(fs::exists(saved));
        EXPECT_EQ(count_of(text, "did not stop within"), 0);
    }
}

// Without a display: the start banner, then the one line that says why, and
// status 1 at once; nothing started, so nothing is torn down or listed.
TEST(EndToEnd, NoDisplayEndsWithStatusOne)
{
    // (what DISPLAY is, what the one line says)
    const struct {
        const char* display;
        const char* line;
    } cases[] = {
        {"", "!!! ERR-> quorvel_main() no X display (DISPLAY is not set): the program can not start"},
        // A display number no server listens on (numbers that Xvfb -displayfd
        // hands out start far lower).
        {":65431", "!!! ERR-> quorvel_main() no X display (the X display \":65431\" can not be opened): "
                   "the program can not start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        temp_folder folder;
        const std::string start = folder.path() + "/start";
        ASSERT_TRUE(copy_start_folder(start));
        const std::string log = folder.path() + "/log.txt";
        const auto t0 = clock_type::now();
        child_process program({binary()}, start, log, c.display);
        ASSERT_TRUE(program.wait(30)) << read_text(log);
        // At once: the one second a refusing display is given, and the time a
        // loaded machine or a sanitizer build takes to get there.
        EXPECT_LT(seconds_since(t0), 10.0);
        EXPECT_EQ(program.exit_code(), 1);
        // The start banner and the line that says why, nothing else: no other
        // error, no start step, no teardown listing.
        const std::string text = read_text(log);
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!line.empty())
                lines.push_back(line);
            at = end == std::string::npos ? text.size() : end + 1;
        }
        ASSERT_EQ(lines.size(), 2u) << text;
        EXPECT_EQ(lines[0], "Begin Main " + binary()) << text;
        EXPECT_EQ(lines[1], c.line) << text;
    }
}

// Starts that can not go on: each says why (naming the places searched) and
// ends with status 1, before any window.
TEST(EndToEnd, FailedStartsEndWithStatusOne)
{
    struct start_case {
        const char* name;
        void (*spoil)(const std::string& start);
        const char* run_in;  // below the start folder
        const char* message;
    };
    const start_case cases[] = {
        {"no who file", [](const std::string& s) { fs::remove(s + "/QVKKernel/Dev/QVKUser/QVKWho.txt"); }, "",
         "file in the starting directory or up one level."},
        {"empty who file", [](const std::string& s) { write_text(s + "/QVKKernel/Dev/QVKUser/QVKWho.txt", ""); },
         "", "We expect 3 lines for this file"},
        {"no user folder", [](const std::string& s) { fs::remove_all(s + "/QVKKernel/Dev/QVKUser/user"); }, "",
         "No \"user\" folder in the QVKUser directory."},
        {"no kernel folder", [](const std::string& s) { fs::create_directories(s + "/elsewhere"); }, "/elsewhere",
         "Could not set kernel directory to"},
    };
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        const std::string start = folder.path() + "/start";
        ASSERT_TRUE(copy_start_folder(start));
        c.spoil(start);
        const std::string log = folder.path() + "/log.txt";
        child_process program({binary()}, start + c.run_in, log, server.name());
        ASSERT_TRUE(program.wait(60));
        EXPECT_EQ(program.exit_code(), 1);
        const std::string text = read_text(log);
        EXPECT_GE(count_of(text, c.message), 1) << text;
        EXPECT_EQ(count_of(text, "quorvel_main() the start failed: the program ends"), 1);
        EXPECT_EQ(count_of(text, "THREAD "), 0) << "no window";
    }
    // The missing who file: both places searched are named in full.
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    fs::remove(start + "/QVKKernel/Dev/QVKUser/QVKWho.txt");
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.wait(60));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "looked for \"" + folder.path() + "/QVKUser/QVKWho.txt\" and \"" + start +
                                 "/QVKKernel/Dev/QVKUser/QVKWho.txt\""),
              1)
        << text;
}

// A script failing every frame for 5 s: its error once, then a count at
// most once a second; SIGTERM then quits without saving, status 0.
TEST(EndToEnd, AnErrorEveryFrameIsPrintedOnceThenCounted)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    const std::string start = start_folder_with_script(folder, "local t = nil\nlocal x = t.field\n");
    ASSERT_FALSE(start.empty());
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    sleep_ms(5000);
    // A slow machine (a sanitizer build under load) may not have told the
    // first count yet: it comes within a second of the next failing frame.
    for (int i = 0; i < 200 && count_of(read_text(log), "(repeated ") == 0; i++)
        sleep_ms(100);
    ASSERT_TRUE(program.running());
    const std::string during = read_text(log);
    // The script's error names its file and line, said once in full; its
    // count lines begin with it.
    EXPECT_EQ(lines_said_in_full(during, "/main.lua:2: attempt to index local 't' (a nil value)"), 1) << during;
    {
        std::istringstream in(during);
        for (std::string line; std::getline(in, line);) {
            if (line.find("(repeated ") != std::string::npos) {
                EXPECT_NE(line.find("/main.lua:2: attempt to index local 't' (a nil value) : ERROR "), std::string::npos)
                    << line;
            }
        }
    }
    EXPECT_LT(lines_with(during, "main.lua") + lines_with(during, "(repeated ") +
                  lines_with(during, "Lua pcall Failed"),
              20);
    EXPECT_GE(count_of(during, "(repeated "), 1);

    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(10)) << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "SIGTERM received: the program quits without saving"), 1);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
    EXPECT_EQ(count_of(text, "Environment saved"), 0);
}

// A script that never returns: Escape twice, unanswered for 5 s, ends the
// process with a clear line and status 1, saving nothing. The line comes 5 s
// after the keys; the kernel then ends the process, whose last thread to go
// is Mesa's shader-cache thread at the lowest priority: on a loaded machine
// it waits for a processor, so that bound grows with the load.
TEST(EndToEnd, ARunawayScriptIsEndedByEscapeTwice)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    const std::string start = start_folder_with_script(
        folder, "frames = (frames or 0) + 1\nif frames == 10 then\n  print(\"looping now\")\n"
                "  while true do end\nend\n");
    ASSERT_FALSE(start.empty());
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    // The script's own print reaches the log file at once.
    wait_until(program, 30, [&] { return count_of(read_text(log), "looping now") > 0; });
    ASSERT_EQ(count_of(read_text(log), "looping now"), 1);
    const std::string display = server.name();
    EXPECT_EQ(xdotool(display, {"mousemove", "200", "200"}), 0);
    const auto t0 = clock_type::now();
    EXPECT_EQ(xdotool(display, {"key", "Escape"}), 0);
    sleep_ms(200);
    EXPECT_EQ(xdotool(display, {"key", "Escape"}), 0);
    const std::string line = "the view thread has not answered for 5 s";
    ASSERT_TRUE(log_shows(program, log, line, 10.0 * machine_load_factor())) << "no line\n" << read_text(log);
    const double said = seconds_since(t0);
    EXPECT_GE(said, 4.5) << "the view thread had its 5 s";
    EXPECT_LT(said, 5.0 + 2.0 * machine_load_factor()) << "load factor " << machine_load_factor();
    ASSERT_TRUE(program.wait(10.0 * machine_load_factor())) << "still running\n" << read_text(log);
    EXPECT_LT(seconds_since(t0) - said, 4.0 * machine_load_factor())
        << "ended " << seconds_since(t0) - said << " s after its line, load factor " << machine_load_factor();
    EXPECT_EQ(program.exit_code(), 1);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, line), 1) << text;
    EXPECT_EQ(count_of(text, "Environment saved"), 0);
}

// Idle (nothing but the frames), the main thread and the window thread use
// under 2% of a core each, as their CPU time over 5 s says; SIGINT then
// quits without saving, status 0.
TEST(EndToEnd, IdleMainAndWindowThreadsWait)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    // The window is listed as soon as it is made; the window thread then
    // still makes the GL context and draws the first frame (Mesa compiles
    // its code then), which on a loaded machine takes longer than a
    // second. The start is over once the main thread enters its loop.
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << read_text(log);
    sleep_ms(1000);
    ASSERT_TRUE(program.running());

    const double load_before = machine_load_factor();
    const std::map<int, thread_time> before = thread_times(program.pid());
    sleep_ms(5000);
    const std::map<int, thread_time> after = thread_times(program.pid());
    const double load = std::max(load_before, machine_load_factor());
    // The main thread has the process's id; the window thread is the first
    // "qvk_window" (the GL library's own threads that it starts take its
    // name after it).
    int window_tid = 0;
    for (const auto& [tid, t] : after)
        if (t.name == "qvk_window" && (window_tid == 0 || tid < window_tid))
            window_tid = tid;
    ASSERT_NE(window_tid, 0);
    ASSERT_TRUE(before.count(program.pid()) && before.count(window_tid));
    const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double main_share = (after.at(program.pid()).ticks - before.at(program.pid()).ticks) / ticks_per_second / 5.0;
    const double window_share = (after.at(window_tid).ticks - before.at(window_tid).ticks) / ticks_per_second / 5.0;
    // Under the thread sanitizer every memory access of the wake-ups is
    // instrumented (several times slower), so the idle bound there is wider.
    // On a machine asked for more than its processors, each wake-up costs
    // more (its caches are cold, its thread waits its turn), so the bound
    // grows with the load; a thread that polls without waiting still takes
    // its whole share of a processor, far above it.
#if defined(__SANITIZE_THREAD__)
    const double idle_limit = 0.10 * load;
#else
    const double idle_limit = 0.02 * load;
#endif
    EXPECT_LT(main_share, idle_limit);
    EXPECT_LT(window_share, idle_limit);

    ASSERT_TRUE(program.signal(SIGINT));
    ASSERT_TRUE(program.wait(10)) << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "SIGINT received: the program quits without saving"), 1);
    EXPECT_EQ(count_of(text, "Environment saved"), 0);
    EXPECT_EQ(count_of(text, "qvk_env::quit() free begin"), 1);
}

// The X server goes away during the run: one line, status 1, at once.
TEST(EndToEnd, ALostDisplayEndsWithStatusOne)
{
    auto server = std::make_unique<xvfb_server>();
    if (server->name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server->name();
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, display);
    // The window is mapped before its GL context is made: the server goes
    // once the first frame is shown, during the run. (Mesa's GLX reads the
    // replies of a lost connection without a check: a server gone while the
    // context is chosen ends the program there by a signal.)
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(log);
    ASSERT_TRUE(log_shows(program, log, "() first frame swapped ", 60)) << read_text(log);
    server.reset();
    const auto t0 = clock_type::now();
    ASSERT_TRUE(program.wait(60)) << read_text(log);
    // The thread sanitizer slows the program's end (every access of the
    // teardown instrumented): the bound there is wider. On a loaded machine
    // it grows with the load.
#if defined(__SANITIZE_THREAD__)
    const double exit_limit = 4.0 * machine_load_factor();
#else
    const double exit_limit = 1.5 * machine_load_factor();
#endif
    EXPECT_LT(seconds_since(t0), exit_limit);
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 1) << text;
    EXPECT_EQ(count_of(text, "the connection to the X display \"" + display + "\" is lost: the program ends"), 1)
        << text;
}

// Watchdog mode: SIGTERM ends the watchdog loop; the teardown runs, status 0.
TEST(EndToEnd, SigtermEndsTheWatchdogLoop)
{
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    write_text(user_folder_of(start) + "/qvk_watchdog.lua",
               "if not said then qvk.print(\"watchdog pass\") said = true end\n");
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary(), "-w"}, start, log, "");
    log_shows(program, log, "watchdog pass", 30);
    ASSERT_EQ(count_of(read_text(log), "watchdog pass"), 1) << read_text(log);
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(10)) << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "SIGTERM received: the program quits without saving"), 1);
    EXPECT_EQ(count_of(text, "in qvk_exit()"), 1);
}

// Watchdog mode: the loop is the watchdog's frame. An error its script
// makes for twenty passes, then no more, is said once and its count comes
// on the print layer's pace while the loop goes on, not only at the quit.
TEST(EndToEnd, TheWatchdogLoopTellsTheCountsOfAStoppedBurst)
{
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string trigger = folder.path() + "/quit_now";
    write_text(user_folder_of(start) + "/qvk_watchdog.lua",
               "watchdog.set_loop_time(0.02)\n"
               "passes = (passes or 0) + 1\n"
               "if passes <= 20 then qvk.print({}) end\n"
               "local f = io.open(\"" + trigger + "\", \"r\")\n"
               "if f then f:close() watchdog.trig_exit() end\n");
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary(), "-w"}, start, log, "");
    ASSERT_TRUE(program.started());
    const std::string counted = "qvk.print() don't know how to print Table type (repeated 19 times)";
    EXPECT_TRUE(wait_until(program, 60, [&] { return read_text(log).find(counted) != std::string::npos; }))
        << read_text(log);
    EXPECT_TRUE(program.running()) << read_text(log);
    write_text(trigger, "");
    ASSERT_TRUE(program.wait(30)) << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(lines_said_in_full(text, "qvk.print() don't know how to print Table type"), 1) << text;
    EXPECT_EQ(count_of(text, counted), 1) << text;
}

// A user script that sets a decimal-comma locale for the whole process
// (os.setlocale) before the environment is loaded: the parameter files are
// still read and written with a decimal point. The user saves with Ctrl+S,
// then quits with Escape twice.
TEST(EndToEnd, ScriptLocaleLeavesParameterFilesInTheCLocale)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string user = user_folder_of(start);
    set_main_script(user, "locale.lua", "local set = os.setlocale(\"de_DE.UTF-8\")\n"
                                        "qvk.print(\"locale set to \" .. tostring(set))\n");
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tcursor_hide_delay = 2.5 ;\n\t}\n");

    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << read_text(log);
    sleep_ms(300);
    const std::string display = server.name();
    EXPECT_EQ(xdotool(display, {"mousemove", "200", "200"}), 0);
    EXPECT_EQ(xdotool(display, {"key", "ctrl+s"}), 0);
    // The save is done on the view thread at its next frame.
    const std::string saved = user + "/default.pref";
    wait_until(program, 20, [&] { return read_text(saved).find("dll_print_trig") != std::string::npos; });
    int failed_sends = 0;
    double_escape(display, 200, 200, &failed_sends);
    EXPECT_EQ(failed_sends, 0);
    ASSERT_TRUE(program.wait(30)) << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << read_text(log);

    const std::string text = read_text(log);
    // The locale was really set before the preferences were loaded.
    const size_t set_at = text.find("locale set to de_DE.UTF-8");
    ASSERT_NE(set_at, std::string::npos) << "the test needs the locale de_DE.UTF-8 (scripts/deps.sh)\n" << text;
    const size_t load_at = text.find("c_pref::load_masters() Begin");
    ASSERT_NE(load_at, std::string::npos);
    EXPECT_LT(set_at, load_at);
    // The value read under the locale is whole, and written back with a point.
    const std::string pref = read_text(saved);
    EXPECT_NE(pref.find("\tcursor_hide_delay = 2.5 ;\n"), std::string::npos) << pref;
    EXPECT_NE(pref.find("\tdll_print_trig = OFF ;\n"), std::string::npos) << pref;
    for (const auto& entry : fs::directory_iterator(user)) {
        const std::string content = read_text(entry.path().string());
        for (size_t i = 1; i + 1 < content.size(); i++)
            EXPECT_FALSE(content[i] == ',' && std::isdigit((unsigned char)content[i - 1]) &&
                         std::isdigit((unsigned char)content[i + 1]))
                << entry.path() << "\n" << content;
    }
}

// SIGHUP (the terminal or session that started the program went away) is a
// quit signal like SIGTERM: one line, the quit path without saving, status
// 0, and the exit line gives that status.
TEST(EndToEnd, SighupQuitsWithoutSavingLikeSigterm)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    const std::string start = start_folder_with_script(folder, "frames = (frames or 0) + 1\n");
    ASSERT_FALSE(start.empty());
    const std::string log = folder.path() + "/log.txt";
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << read_text(log);
    ASSERT_TRUE(program.signal(SIGHUP));
    ASSERT_TRUE(program.wait(30)) << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "quorvel_main() SIGHUP received: the program quits without saving"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "CALLBACK Exit with code 0 in core::app::callback_event_app_exit()"), 1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "Environment saved"), 0);
}

// A script's qvk.os.exit ends the run at once: the frame that asked it is
// the last, however soon the main thread comes to stop the view thread, so
// no script line of a later frame is printed (a script that writes a file
// at its exit writes it once).
TEST(EndToEnd, AScriptsExitIsItsLastFrame)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script("local n = (rawget(_G, 'e2e_frames') or 0) + 1\n"
                      "rawset(_G, 'e2e_frames', n)\n"
                      "if rawget(_G, 'e2e_exit_at') then\n"
                      "  qvk.print('E2E a frame after the exit ' .. n)\n"
                      "elseif n == 20 then\n"
                      "  rawset(_G, 'e2e_exit_at', n)\n"
                      "  qvk.print('E2E exit asked')\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 60 * machine_load_factor()), 0)
        << tail_of(read_text(folder.log()));
    const std::string text = read_text(folder.log());
    EXPECT_EQ(count_of(text, "E2E exit asked"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E a frame after the exit"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "in qvk_exit()"), 1) << tail_of(text);
}
