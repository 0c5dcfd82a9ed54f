// The real program under its own X server: the image master's rows come
// from the user's parameter file at start, are in force in the running
// program, and are written back when the user quits with a save.
#include <gtest/gtest.h>

#include "common/xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string BINARY = std::string(QVK_BINARY_DIR) + "/quorvel";
const std::string RUN_FOLDER = std::string(QVK_SOURCE_DIR) + "/run";

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// The value written for a parameter in a parameter file ("name = value ;").
std::string value_of(const std::string& text, const std::string& name)
{
    const std::string key = "\t" + name + " = ";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "<missing>";
    const size_t start = at + key.size();
    const size_t end = text.find(" ;", start);
    return text.substr(start, end - start);
}

class temp_folder {
public:
    temp_folder()
    {
        char name[] = "/tmp/qvk_img_e2e_XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~temp_folder()
    {
        std::error_code e;
        if (!path_.empty())
            fs::remove_all(path_, e);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The program started in a folder, its output in a log file; killed by its
// process id if it is still running when the object goes.
class program_run {
public:
    program_run(const std::string& cwd, const std::string& log, const std::string& display)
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
    ~program_run()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    bool wait(double seconds)
    {
        const auto t0 = std::chrono::steady_clock::now();
        while (!ended_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                status_ = status;
                break;
            }
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > seconds)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    pid_t pid_ = 0;
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace

// Whether the program's window is on the display.
bool window_up(const std::string& display)
{
    const std::string command = "xwininfo -root -tree -display " + display + " 2>/dev/null | grep -q '\"Quorvel\"'";
    return std::system(command.c_str()) == 0;
}

int xdotool(const std::string& display, const std::string& args)
{
    return std::system(("DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1").c_str());
}

// The user's image master file is loaded at start (its rows in force in the
// running program), and saving the environment from the keyboard (CTRL+S)
// writes every row of the master back, the loaded values kept; the program
// then quits cleanly on Escape twice.
TEST(ImageEndToEnd, MasterRowsLoadAndSaveWithTheEnvironment)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    std::error_code error;
    fs::copy(RUN_FOLDER, start, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    const std::string user = start + "/QVKKernel/Dev/QVKUser/user";
    const std::string master_file = user + "/default.img_master";

    // Three rows changed from their initial values.
    write_text(master_file, "img_master ( Version 0 )\n\t{\n"
                            "\tlib_used = FreeImage ;\n"
                            "\tnet_out_blk_size_max = 20000 ;\n"
                            "\tscale_on_load_size_min = 300 ;\n"
                            "\t}\n");

    const std::string log = folder.path() + "/log.txt";
    program_run program(start, log, server.name());
    ASSERT_TRUE(program.started());
    const auto t0 = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    while (!window_up(server.name()) && seconds() < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(window_up(server.name())) << read_text(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // CTRL+S over the window saves the environment. Keys sent before the
    // view thread's loop runs may be lost on a loaded machine: the key is
    // sent again until the file is written.
    std::string saved;
    const auto t1 = std::chrono::steady_clock::now();
    double last_key = -10;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count() < 30) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        if (now - last_key > 3) {
            EXPECT_EQ(xdotool(server.name(), "mousemove 200 200"), 0);
            EXPECT_EQ(xdotool(server.name(), "key ctrl+s"), 0);
            last_key = now;
        }
        // The program writes the rows in the order of its table (ours had
        // another order) and only those away from their initial values.
        saved = read_text(master_file);
        if (saved.find("\"FreeImage\"") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(xdotool(server.name(), "key Escape"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(xdotool(server.name(), "key Escape"), 0);
    ASSERT_TRUE(program.wait(20)) << "the program did not end\n" << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);
    // The image class started with the environment.
    EXPECT_NE(read_text(log).find("c_img_2d::c_init() Done"), std::string::npos);

    // The loaded rows kept, in table order; the others at their initial
    // values are not written.
    EXPECT_EQ(value_of(saved, "lib_used"), "\"FreeImage\"") << saved << read_text(log);
    EXPECT_EQ(value_of(saved, "net_out_blk_size_max"), "20000") << saved;
    EXPECT_EQ(value_of(saved, "scale_on_load_size_min"), "300") << saved;
    EXPECT_LT(saved.find("lib_used"), saved.find("scale_on_load_size_min")) << saved;
    EXPECT_LT(saved.find("scale_on_load_size_min"), saved.find("net_out_blk_size_max")) << saved;
    EXPECT_EQ(value_of(saved, "reader_2d_thread_nb"), "<missing>") << saved;
    EXPECT_EQ(value_of(saved, "unimplemented_verbose"), "<missing>") << saved;
}
