// The real program with a show whose global trax group holds trax files:
// one trax drives a row of the module list over time, another triggers the
// environment save, which writes the row and the used slots' trax files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "common/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

const std::string BINARY = std::string(QVK_BINARY_DIR) + "/quorvel";
const std::string RUN_FOLDER = std::string(QVK_SOURCE_DIR) + "/run";

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path);
    out << text;
}

std::string tail_of(const std::string& text)
{
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

class scratch {
public:
    scratch()
    {
        char pattern[] = "/tmp/qvk_tree_e2e_XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~scratch()
    {
        std::error_code error;
        if (!path_.empty())
            fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The program in its start folder on a display, output to a log file.
class program {
public:
    program(const std::string& cwd, const std::string& log, const std::string& display)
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
        env.push_back("DISPLAY=" + display);
        std::vector<char*> envp;
        for (std::string& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string binary = BINARY;
        char* argv[] = {binary.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~program()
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
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            return false;
        }
        return true;
    }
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
    int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    pid_t pid_ = 0;
    bool ended_ = false;
    int status_ = 0;
};

int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

// Escape pressed and released with the pointer over the window's place.
void escape(const std::string& display_name)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        return;
    XSetErrorHandler(ignore_x_error);
    XTestFakeMotionEvent(display, -1, 200, 200, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace

TEST(TraxsEndToEnd, GlobalTraxFilesDriveRowsOverTimeAndTheSaveWritesTheSlots)
{
    ASSERT_TRUE(fs::exists(BINARY)) << BINARY;
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    scratch folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string start = folder.path() + "/start";
    std::error_code error;
    fs::copy(RUN_FOLDER, start, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    const std::string user = start + "/QVKKernel/Dev/QVKUser/user";
    const std::string log = folder.path() + "/log.txt";

    // Global trax 01 drives the module list's "module_index_end": a ramp
    // from 2 to 6 over the first second, rounded, so it is 2 during the
    // first second and 6 after. Global trax 04 drives the application's
    // "save_trig": the same ramp started two seconds late, triggered up at
    // 0.5, so the environment is saved once, about 2.5 seconds in.
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tRound = 1 ;\n\tMin = 2 ;\n\tMax = 6 ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -2 ;\n\t}\n");

    program quorvel(start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const auto t0 = clock_type::now();
    std::string modules;
    while (seconds_since(t0) < 60 && quorvel.running()) {
        modules = read_text(user + "/default.modules");
        if (modules.find("TraxGlo01Out") != std::string::npos && modules.find("module_index_end = 9") == std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double saved_at = seconds_since(t0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    EXPECT_NE(modules.find("module_index_end = 6 TraxGlo01Out ;"), std::string::npos) << modules;
    EXPECT_GT(saved_at, 1.5);
    // The save wrote the used slots' files, none for the empty ones.
    const std::string trax1 = read_text(user + "/default.01.trax");
    EXPECT_NE(trax1.find("Fn = \"min_TO_MAX_LINEAR\" ;"), std::string::npos) << trax1;
    EXPECT_NE(trax1.find("Max = 6"), std::string::npos) << trax1;
    EXPECT_NE(read_text(user + "/default.04.trax").find("Phase = -2"), std::string::npos);
    EXPECT_FALSE(fs::exists(user + "/default.02.trax"));
    EXPECT_FALSE(fs::exists(user + "/default.03.trax"));
    EXPECT_EQ(read_text(log).find("Index out of range"), std::string::npos);

    escape(server.name());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    escape(server.name());
    ASSERT_TRUE(quorvel.wait(10)) << "did not end after the quit\n" << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// A source type in the running program: global trax 01 reads the number of
// screens (one without a multi-screen split) and drives the module list's
// "module_index_end" through Max 5; trax 04 triggers the save after two
// seconds, which writes the driven value.
TEST(TraxsEndToEnd, ScreenCountTraxDrivesARowThatTheSaveWrites)
{
    ASSERT_TRUE(fs::exists(BINARY)) << BINARY;
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    scratch folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string start = folder.path() + "/start";
    std::error_code error;
    fs::copy(RUN_FOLDER, start, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    const std::string user = start + "/QVKKernel/Dev/QVKUser/user";
    const std::string log = folder.path() + "/log.txt";
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax",
               "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = SCREEN_NB ;\n\tMax = 5 ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -2 ;\n\t}\n");

    program quorvel(start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const auto t0 = clock_type::now();
    std::string modules;
    while (seconds_since(t0) < 60 && quorvel.running()) {
        modules = read_text(user + "/default.modules");
        if (modules.find("TraxGlo01Out") != std::string::npos && modules.find("module_index_end = 9") == std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    EXPECT_NE(modules.find("module_index_end = 5 TraxGlo01Out ;"), std::string::npos) << modules;
    EXPECT_NE(read_text(user + "/default.01.trax").find("Fn = \"SCREEN_NB\" ;"), std::string::npos);
    EXPECT_EQ(read_text(log).find("unimplemented"), std::string::npos);

    escape(server.name());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    escape(server.name());
    ASSERT_TRUE(quorvel.wait(10)) << "did not end after the quit\n" << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
