// The colour conversions and the Convert switches in the running program:
// it runs under an Xvfb of its own from a copy of the shipped start folder,
// with a user script that calls qvk.color and a texture-stream master file
// holding Convert rows; the environment save writes those rows back.
#include <gtest/gtest.h>

#include "common/xvfb_server.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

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

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

// The end of a log, for failure messages.
std::string tail_of(const std::string& text)
{
    constexpr size_t KEEP = 3000;
    return text.size() > KEEP ? text.substr(text.size() - KEEP) : text;
}

// A folder of its own holding a copy of the start folder, removed at the end.
class start_copy {
public:
    start_copy()
    {
        char pattern[] = "/tmp/qvk_conv_e2e_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        path_ = pattern;
        std::error_code error;
        fs::copy(RUN_FOLDER, start(), fs::copy_options::recursive, error);
        if (error)
            path_.clear();
    }
    ~start_copy()
    {
        std::error_code error;
        if (!path_.empty())
            fs::remove_all(path_, error);
    }
    bool ok() const { return !path_.empty(); }
    std::string start() const { return path_ + "/start"; }
    std::string user() const { return start() + "/QVKKernel/Dev/QVKUser/user"; }
    std::string log() const { return path_ + "/log.txt"; }

    // The main script wrapper runs the script every frame.
    void set_script(const std::string& lua) const
    {
        write_text(user() + "/e2e.lua", lua);
        write_text(user() + "/default.lua_master.lua_wrap",
                   "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user() + "/e2e.lua\" ;\n\t}\n");
    }

private:
    std::string path_;
};

// Runs the program in the start folder on the display, its output to the
// log; the exit code, or -1 when it did not end within the time (it is then
// killed) or ended on a signal.
int run_program(const start_copy& folder, const std::string& display, double seconds)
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
    posix_spawn_file_actions_addchdir_np(&actions, folder.start().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, folder.log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    const auto t0 = clock_type::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::duration<double>(clock_type::now() - t0).count() > seconds) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConvertEndToEnd, ColourScriptsAndConvertRowsInTheRunningProgram)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string master = "texture_flux_master ( Version 0 )\n\t{\n\tconvert_to_rgb_fast = OFF ;\n"
                               "\tconvert_use_SSE = ON ;\n\tconvert_use_SSE3 = ON ;\n"
                               "\tconvert_yuv_bt_conv = BT601 ;\n\t}\n";
    write_text(folder.user() + "/default.tex_flux_master", master);
    // The save runs a few frames in, once the masters exist.
    folder.set_script("conv_e2e_frames = (conv_e2e_frames or 0) + 1\n"
                      "if conv_e2e_frames == 5 then\n"
                      "  local h, s, v = qvk.color.rgb_to_hsv(1, 0, 1)\n"
                      "  qvk.print(string.format(\"conv e2e hsv %.4f %.4f %.4f\", h, s, v))\n"
                      "  local r, g, b = qvk.color.hsv_to_rgb(1.25, 1, 1)\n"
                      "  qvk.print(string.format(\"conv e2e rgb %.4f %.4f %.4f\", r, g, b))\n"
                      "  qvk.print(string.format(\"conv e2e grey %.4f\", qvk.color.rgb_to_grey(1, 1, 1)))\n"
                      "  local ok, err = pcall(qvk.color.rgb_to_grey, 1, 2)\n"
                      "  qvk.print(\"conv e2e two \" .. tostring(ok) .. \" \" .. tostring(err))\n"
                      "  qvk.do_action(46)\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    ASSERT_EQ(run_program(folder, server.name(), 60), 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(count_of(log, "conv e2e hsv 0.8333 1.0000 1.0000"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "conv e2e rgb 0.5000 1.0000 0.0000"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "conv e2e grey 1.0039"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "not the right arguments number : 2 instead of 3."), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "conv e2e two false"), 1) << tail_of(log);
    // The colour tables were built by the environment start.
    EXPECT_EQ(count_of(log, "qvk::color::c_init() Done"), 1) << tail_of(log);
    // The Convert rows were in force and are written back as loaded.
    EXPECT_EQ(count_of(log, "Environment saved"), 1) << tail_of(log);
    const std::string saved = read_text(folder.user() + "/default.tex_flux_master");
    EXPECT_NE(saved.find("\tconvert_to_rgb_fast = OFF ;\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tconvert_use_SSE = ON ;\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tconvert_use_SSE3 = ON ;\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tconvert_yuv_bt_conv = \"BT601\" ;\n"), std::string::npos) << saved;
}

}  // namespace
