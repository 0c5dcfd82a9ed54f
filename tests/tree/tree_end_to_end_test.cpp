// The real program with a show of one module holding one layers group: it
// starts under its own Xvfb from a copy of the shipped start folder, reads
// the module list's bank, the module and the group from the user folder,
// runs the group's script every frame through the frame's module pass (the
// script prints a line every 10 frames), and quits cleanly on Escape twice,
// saving the module list with the environment.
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

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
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

TEST(TreeEndToEnd, ShowModuleAndGroupDrawEveryFrameAndQuitCleanly)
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

    // The show: slot 0 of the module list holds shows/show1/default, whose
    // group slot 0 holds grpA/fx with a script run every frame.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
    write_text(user + "/group.lua", "group_frames = (group_frames or 0) + 1\n"
                                    "if group_frames % 10 == 0 then qvk.print(\"group drawn \" .. group_frames) end\n");
    // The module list's own row away from its inactive value, so that the
    // environment save writes its file.
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n\t}\n");

    const std::string log = folder.path() + "/log.txt";
    program quorvel(start, log, server.name());
    ASSERT_TRUE(quorvel.started());

    // The group's script runs once a frame: its lines keep coming.
    const auto t0 = clock_type::now();
    while (count_of(read_text(log), "group drawn 30") == 0 && seconds_since(t0) < 60 && quorvel.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string text = read_text(log);
    ASSERT_EQ(count_of(text, "# LUA : group drawn 30\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "LOAD Modules DONE"), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(count_of(text, "# LUA : group drawn 60\n"), 1) << tail_of(text);
    // The one-screen report of the groups is printed once, not every frame.
    EXPECT_EQ(count_of(text, "No c_multi_screen::cur"), 1);

    escape(server.name());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    escape(server.name());
    ASSERT_TRUE(quorvel.wait(10)) << "did not end after the quit\n" << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
    EXPECT_NE(read_text(user + "/default.modules").find("module_index_end = 9"), std::string::npos);
}

// A show whose group holds one layer read from grpA/fx_a.layer with its own
// colour and fog files: with the user's verbose_layer preference on, the
// real program updates and draws the layer every frame, tells once that no
// materials exist, and quits cleanly.
TEST(TreeEndToEnd, ShowLayerIsLoadedAndRunsEveryFrame)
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

    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tverbose_layer = ON ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_color = ON ;\n\tuse_fog = Owner ;\n"
               "\tcomment = \"the first layer\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.colt", "color ( Version 0 )\n\t{\n\tglobal_red = 0.5 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.fog",
               "fog ( Version 0 )\n\t{\n\tactive = ON ;\n\tmode = GL_EXP2 ;\n\t}\n");

    const std::string log = folder.path() + "/log.txt";
    program quorvel(start, log, server.name());
    ASSERT_TRUE(quorvel.started());

    const std::string update_line = "update layer Dev/QVKUser/user/shows/show1/grpA/fx_a.layer";
    const auto t0 = clock_type::now();
    while (count_of(read_text(log), update_line) < 30 && seconds_since(t0) < 60 && quorvel.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string text = read_text(log);
    ASSERT_GE(count_of(text, update_line), 30) << tail_of(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_GT(count_of(text, update_line), 30);
    EXPECT_EQ(count_of(text, "c_layer size"), 1);
    // Told once, not every frame.
    EXPECT_EQ(count_of(text, "c_layer::draw() No Materials"), 1);
    // No view camera in this show: the skipped matrix hand-over is told once.
    EXPECT_EQ(count_of(text, "c_quorvelcam::after_transfo() called with a null pointer"), 1);
    // The files were read whole: no unknown value or class.
    EXPECT_EQ(count_of(text, "don't recognize"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "can't find factory"), 0) << tail_of(text);

    escape(server.name());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    escape(server.name());
    ASSERT_TRUE(quorvel.wait(10)) << "did not end after the quit\n" << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
}
