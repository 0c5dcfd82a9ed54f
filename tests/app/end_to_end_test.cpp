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

// No user folder: main returns 0, no window, no watchdog loop.
TEST(EndToEnd, NoUserFolder)
{
    ASSERT_TRUE(fs::exists(BINARY)) << BINARY;
    temp_folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string log = folder.path() + "/log.txt";
    child_process program({BINARY}, folder.path(), log, "");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(60));
    EXPECT_EQ(program.exit_code(), 0);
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
    EXPECT_EQ(program.exit_code(), 0);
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
        EXPECT_EQ(program.exit_code(), 0);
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
