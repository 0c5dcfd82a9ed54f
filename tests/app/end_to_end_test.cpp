// The real program, started as a process: without a user folder, with the
// watchdog rules (arguments and executable names), in watchdog mode, and the
// graphical run under its own Xvfb, from a start folder copied from run/,
// quit by a script once its window is up.
#include <gtest/gtest.h>

#include "common/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_spawn.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

const std::string BINARY = std::string(QVK_BINARY_DIR) + "/quorvel";
const std::string RUN_FOLDER = std::string(QVK_SOURCE_DIR) + "/run";

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// A folder of its own, removed at the end.
class temp_folder {
public:
    temp_folder()
    {
        char pattern[] = "/tmp/qvk_e2e_XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~temp_folder()
    {
        std::error_code error;
        if (!path_.empty())
            fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// The environment of a child: ours with DISPLAY replaced (empty: none).
std::vector<std::string> child_environment(const std::string& display)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QVK_BOX=", 0) == 0 ||
            entry.rfind("LIBGL_ALWAYS_SOFTWARE=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("QVK_BOX=auto");
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    return env;
}

// A started program: its output goes to a log file.
class child_process {
public:
    child_process(const std::vector<std::string>& args, const std::string& cwd, const std::string& log,
                  const std::string& display)
    {
        std::vector<std::string> a = args;
        std::vector<char*> argv;
        for (std::string& s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> e = child_environment(display);
        std::vector<char*> envp;
        for (std::string& s : e)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~child_process()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    bool running()
    {
        if (ended_ || pid_ <= 0)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            status_ = status;
            return false;
        }
        return true;
    }
    // Waits for the end; false when it did not end in time.
    bool wait(double seconds)
    {
        const auto t0 = clock_type::now();
        while (running()) {
            if (seconds_since(t0) > seconds)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ended_;
    }
    // The exit code, or -1 when a signal ended it.
    int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    pid_t pid() const { return pid_; }
    // Sends a signal to the running program.
    bool signal(int number) { return running() && kill(pid_, number) == 0; }

private:
    pid_t pid_ = 0;
    bool ended_ = false;
    int status_ = 0;
};


// The top-level windows of a display, as xwininfo lists them.
std::string window_tree(const std::string& display)
{
    const char* argv[] = {"xwininfo", "-root", "-tree", "-display", display.c_str(), nullptr};
    std::string out;
    int code = 0;
    if (system_process_run_capture(argv, out, &code) != 0)
        return "";
    return out;
}

// The start folder: a copy of run/.
bool copy_start_folder(const std::string& to)
{
    std::error_code error;
    fs::copy(RUN_FOLDER, to, fs::copy_options::recursive, error);
    return !error;
}

// The user folder of the shipped start folder (from its who file).
std::string user_folder_of(const std::string& start)
{
    return start + "/QVKKernel/Dev/QVKUser/user";
}

}  // namespace

TEST(EndToEnd, ShippedStartFolderNamesItsFolders)
{
    const std::string who = read_text(RUN_FOLDER + "/QVKKernel/Dev/QVKUser/QVKWho.txt");
    EXPECT_EQ(who, "user\nnet\napp\n");
    for (const char* folder : {"user", "net", "app"})
        EXPECT_TRUE(fs::is_directory(RUN_FOLDER + "/QVKKernel/Dev/QVKUser/" + folder)) << folder;
    EXPECT_TRUE(fs::exists(RUN_FOLDER + "/QVKKernel/Dev/QVKUser/net/pref.net"));
    EXPECT_TRUE(fs::exists(RUN_FOLDER + "/QVKKernel/lua/begin/strict.lua"));
}

// No user folder: the start fails, status 1, no window, no watchdog loop.
TEST(EndToEnd, NoUserFolder)
{
    ASSERT_TRUE(fs::exists(BINARY)) << BINARY;
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string log = folder.path() + "/log.txt";
    child_process program({BINARY}, folder.path(), log, "");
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
    child_process program({BINARY, "x-wy", "plain", "--W"}, folder.path(), log, "");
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
        fs::create_symlink(BINARY, link, error);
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
    child_process program({BINARY, "-w"}, start, log, "");
    ASSERT_TRUE(program.wait(60));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "Acting as watchdog"), 1);
    EXPECT_GE(count_of(text, "watchdog pass"), 1);
    EXPECT_EQ(count_of(text, "THREAD "), 0);
    EXPECT_EQ(count_of(text, "in qvk_exit()"), 1);
}

// Runs a program with its arguments (PATH lookup) and gives its exit code.
int run_tool(const std::vector<std::string>& args)
{
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::string out;
    int code = -1;
    if (system_process_run_capture(argv.data(), out, &code) != 0)
        return -1;
    return code;
}

// Waits until the program's log holds a text (a slow start, under a
// sanitizer, takes seconds).
bool log_shows(child_process& program, const std::string& log, const std::string& what, double seconds)
{
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < seconds && program.running()) {
        if (read_text(log).find(what) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return read_text(log).find(what) != std::string::npos;
}

// Waits for the program's window on the display.
bool window_seen(child_process& program, const std::string& display, double seconds)
{
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < seconds && program.running()) {
        if (window_tree(display).find("\"Quorvel\"") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The graphical run from a copy of the shipped start folder: the window
// appears and the program keeps running; Escape twice (through XTest) quits
// it; the environment is torn down once, every thread ends and the process
// exits with 0 soon after.
TEST(EndToEnd, RunOpensItsWindowAndQuitsOnDoubleEscape)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string log = folder.path() + "/log.txt";
    child_process program({BINARY}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    // It runs until asked to quit.
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << read_text(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(program.running());
    EXPECT_EQ(count_of(read_text(log), "Jump to main loop"), 1);

    // The pointer over the window gives it the keyboard; two Escapes.
    const std::string display = server.name();
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "mousemove", "200", "200"}), 0);
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "Escape"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "Escape"}), 0);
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
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string user = user_folder_of(start);
    const std::string trigger = folder.path() + "/quit.now";
    write_text(user + "/quit.lua", "qvk.hook_main_loop_begin = function(i)\n"
                                   "  qvk.print(\"quit script waiting\")\n"
                                   "  while true do\n"
                                   "    local f = io.open(\"" + trigger + "\", \"r\")\n"
                                   "    if f then f:close() break end\n"
                                   "    socket.sleep(0.02)\n"
                                   "  end\n"
                                   "  qvk.os.exit(false, false)\n"
                                   "end\n");
    write_text(user + "/default.lua_master.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/quit.lua\" ;\n\t}\n");

    const std::string log = folder.path() + "/log.txt";
    child_process program({BINARY}, start, log, server.name());
    ASSERT_TRUE(program.started());

    // Its window shows up on the display.
    const auto t0 = clock_type::now();
    bool seen = false;
    while (!seen && seconds_since(t0) < 60 && program.running()) {
        seen = window_tree(server.name()).find("\"Quorvel\"") != std::string::npos;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(seen) << read_text(log);
    // It keeps running until asked to quit.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
    const std::string user = user_folder_of(start);
    write_text(user + "/main.lua", script);
    write_text(user + "/default.lua_master.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/main.lua\" ;\n\t}\n");
    return start;
}

// The lines of a text that contain `what`.
int lines_with(const std::string& text, const std::string& what)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos)
            n++;
    return n;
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
        GTEST_SKIP() << "Xvfb could not be started";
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
        child_process program({BINARY}, start, log, server.name());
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

// Without a display: the reason once, status 1, at once, no line per frame.
TEST(EndToEnd, NoDisplayEndsWithStatusOne)
{
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string log = folder.path() + "/log.txt";
    const auto t0 = clock_type::now();
    child_process program({BINARY}, start, log, "");
    ASSERT_TRUE(program.wait(30)) << read_text(log);
    EXPECT_LT(seconds_since(t0), 2.0);
    EXPECT_EQ(program.exit_code(), 1);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "can not create window handle: error was no X display"), 1) << text;
    EXPECT_LE(lines_with(text, "!!! ERR->"), 10) << text;
    EXPECT_EQ(count_of(text, "wglMakeCurrent"), 0) << "no per-frame error";
    EXPECT_EQ(count_of(text, "Jump to main loop"), 0);
    EXPECT_EQ(count_of(text, "in qvk_exit()"), 1);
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
        GTEST_SKIP() << "Xvfb could not be started";
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        const std::string start = folder.path() + "/start";
        ASSERT_TRUE(copy_start_folder(start));
        c.spoil(start);
        const std::string log = folder.path() + "/log.txt";
        child_process program({BINARY}, start + c.run_in, log, server.name());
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
    child_process program({BINARY}, start, log, server.name());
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
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    const std::string start = start_folder_with_script(folder, "local t = nil\nlocal x = t.field\n");
    ASSERT_FALSE(start.empty());
    const std::string log = folder.path() + "/log.txt";
    child_process program({BINARY}, start, log, server.name());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    ASSERT_TRUE(program.running());
    const std::string during = read_text(log);
    // The script's error names its file and line.
    EXPECT_EQ(count_of(during, "/main.lua:2: attempt to index local 't' (a nil value)"), 1) << during;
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
// process with a clear line and status 1, saving nothing.
TEST(EndToEnd, ARunawayScriptIsEndedByEscapeTwice)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    const std::string start = start_folder_with_script(
        folder, "frames = (frames or 0) + 1\nif frames == 10 then\n  print(\"looping now\")\n"
                "  while true do end\nend\n");
    ASSERT_FALSE(start.empty());
    const std::string log = folder.path() + "/log.txt";
    child_process program({BINARY}, start, log, server.name());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    // The script's own print reaches the log file at once.
    const auto seen = clock_type::now();
    while (count_of(read_text(log), "looping now") == 0 && seconds_since(seen) < 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(count_of(read_text(log), "looping now"), 1);
    const std::string display = server.name();
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "mousemove", "200", "200"}), 0);
    const auto t0 = clock_type::now();
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "Escape"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(program.wait(10)) << "still running\n" << read_text(log);
    EXPECT_LT(seconds_since(t0), 10.0);
    EXPECT_GE(seconds_since(t0), 4.5) << "the view thread had its 5 s";
    EXPECT_EQ(program.exit_code(), 1);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "the view thread has not answered for 5 s"), 1) << text;
    EXPECT_EQ(count_of(text, "Environment saved"), 0);
}

// Idle (nothing but the frames), the main thread and the window thread use
// under 2% of a core each, as their CPU time over 5 s says; SIGINT then
// quits without saving, status 0.
TEST(EndToEnd, IdleMainAndWindowThreadsWait)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string log = folder.path() + "/log.txt";
    child_process program({BINARY}, start, log, server.name());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(program.running());

    const std::map<int, thread_time> before = thread_times(program.pid());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const std::map<int, thread_time> after = thread_times(program.pid());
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
    EXPECT_LT(main_share, 0.02);
    EXPECT_LT(window_share, 0.02);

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
        GTEST_SKIP() << "Xvfb could not be started";
    const std::string display = server->name();
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string log = folder.path() + "/log.txt";
    child_process program({BINARY}, start, log, display);
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server.reset();
    const auto t0 = clock_type::now();
    ASSERT_TRUE(program.wait(10)) << read_text(log);
    EXPECT_LT(seconds_since(t0), 1.5);
    EXPECT_EQ(program.exit_code(), 1);
    const std::string text = read_text(log);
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
    child_process program({BINARY, "-w"}, start, log, "");
    const auto t0 = clock_type::now();
    while (count_of(read_text(log), "watchdog pass") == 0 && seconds_since(t0) < 30 && program.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(count_of(read_text(log), "watchdog pass"), 1) << read_text(log);
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(10)) << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "SIGTERM received: the program quits without saving"), 1);
    EXPECT_EQ(count_of(text, "in qvk_exit()"), 1);
}

// A user script that sets a decimal-comma locale for the whole process
// (os.setlocale) before the environment is loaded: the parameter files are
// still read and written with a decimal point. The user saves with Ctrl+S,
// then quits with Escape twice.
TEST(EndToEnd, ScriptLocaleLeavesParameterFilesInTheCLocale)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    ASSERT_TRUE(copy_start_folder(start));
    const std::string user = user_folder_of(start);
    write_text(user + "/locale.lua", "local set = os.setlocale(\"de_DE.UTF-8\")\n"
                                     "qvk.print(\"locale set to \" .. tostring(set))\n");
    write_text(user + "/default.lua_master.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/locale.lua\" ;\n\t}\n");
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tcursor_hide_delay = 2.5 ;\n\t}\n");

    const std::string log = folder.path() + "/log.txt";
    child_process program({BINARY}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << read_text(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string display = server.name();
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "mousemove", "200", "200"}), 0);
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "ctrl+s"}), 0);
    // The save is done on the view thread at its next frame.
    const std::string saved = user + "/default.pref";
    const auto t0 = clock_type::now();
    while (read_text(saved).find("dll_print_trig") == std::string::npos && seconds_since(t0) < 20 &&
           program.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "Escape"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "Escape"}), 0);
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
