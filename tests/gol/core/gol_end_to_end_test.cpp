// The GL layer as the real program starts it: the program runs under an
// Xvfb of its own from a copy of the shipped start folder, with a user
// script that ends it. Started once with a compatibility context and once
// with a core context (asked through the starting preferences' file), it
// starts the loader on the window thread, finds the debug-output extension
// through the indexed extension list and reports no GL error while it
// starts. A run of a few frames (in either context) with hand-written
// shader bank and texture-stream master files allocates the pixel-buffer
// pool the master asks for, and the environment save writes the four banks
// and the master's rows back.
#include <gtest/gtest.h>

#include "common/xvfb_server.h"
#include "common/display_required.h"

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
        char pattern[] = "/tmp/qvk_gol_e2e_XXXXXX";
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

struct context_case {
    const char* name;
    const char* pref_start;  // the starting preferences' file, or null
    const char* profile;     // the context report's profile line
};

void PrintTo(const context_case& c, std::ostream* out)
{
    *out << c.name;
}

class GolStartEndToEnd : public ::testing::TestWithParam<context_case> {};

}  // namespace

TEST_P(GolStartEndToEnd, StartsTheLoaderAndReportsNoGlError)
{
    const context_case& c = GetParam();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    if (c.pref_start)
        write_text(folder.user() + "/default.pref_start", c.pref_start);
    folder.set_script("qvk.hook_main_loop_begin = function(i)\n"
                      "  qvk.print(\"gol e2e ends\")\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    ASSERT_EQ(run_program(folder, server.name(), 60), 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());

    EXPECT_EQ(count_of(log, "gol e2e ends"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "# OpenGL : Glew Inited version is : "), 1) << tail_of(log);
    // The line names the loader's own version, the one the GL start names.
    const std::string version_line = "# OpenGL : Glew Inited version is : ";
    const size_t at = log.find(version_line);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + version_line.size();
    const std::string version = log.substr(from, log.find_first_of("\r\n", from) - from);
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_EQ(count_of(log, "# OpenGL : Using GLEW " + version), 1) << version;
    EXPECT_EQ(count_of(log, c.profile), 1) << c.name;
    // The debug-output lookup (its first test) walks the indexed list: a
    // core context has no single extension string at all.
    EXPECT_GE(count_of(log, "GL Extension found GL_KHR_debug") + count_of(log, "GL Extension found GL_ARB_debug_output"),
              1)
        << c.name;
    EXPECT_GT(count_of(log, "# OpenGL : \t\t GL_"), 20) << "one extension per line";
    EXPECT_EQ(count_of(log, "GL Error in"), 0) << c.name << "\n" << log;
    EXPECT_EQ(count_of(log, "fatal error"), 0) << c.name;
    EXPECT_EQ(count_of(log, "GlewInit() Error"), 0);
    EXPECT_EQ(count_of(log, "GL entry point not loaded"), 0);
    EXPECT_EQ(count_of(log, "Object_ui Texture Flux Master don't have params."), 0);
    EXPECT_EQ(count_of(log, "quorvel_do_main_part_3() Done"), 1);
}

namespace {

const context_case CONTEXT_CASES[] = {
    {"Compatibility", nullptr, "# OpenGL : Profile  : Compatibility"},
    {"Core",
     "pref_start ( Version 0 )\n\t{\n\tstart_opengl_major = 4 ;\n\tstart_opengl_minor = 5 ;\n"
     "\tstart_opengl_profile = Core ;\n\t}\n",
     "# OpenGL : Profile  : Core"},
};

std::string case_name(const ::testing::TestParamInfo<context_case>& info)
{
    return info.param.name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Contexts, GolStartEndToEnd, ::testing::ValuesIn(CONTEXT_CASES), case_name);

// Files written by hand in the user folder are loaded at start and written
// back (in the writer's own layout) by the environment save of numbered
// action 46; the pool the master's rows ask for is allocated once.
namespace {
class GolEnvironmentEndToEnd : public ::testing::TestWithParam<context_case> {};
}  // namespace

TEST_P(GolEnvironmentEndToEnd, ShaderBanksAndPoolRowsSurviveASave)
{
    const context_case& c = GetParam();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    if (c.pref_start)
        write_text(folder.user() + "/default.pref_start", c.pref_start);
    const char* const banks[] = {"vertex", "geometry", "fragment", "compute"};
    for (const char* bank : banks)
        write_text(folder.user() + "/default.shader_" + bank + "_bind",
                   std::string("bind ( Version 0 )\n\t{\n\tBind_03  =  \"") + bank + "_three.glsl\"   ;\n\t}\n");
    write_text(folder.user() + "/default.tex_flux_master",
               "texture_flux_master ( Version 0 )\n\t{\n\tpbo_use   =  ON ;\n\tpbo_requested_nb = 3 ;\n"
               "\tmove_from_gpu_use_pbo = ON ;\n\tmove_from_gpu_bgr = OFF ;\n\t}\n");
    folder.set_script("gol_e2e_frames = (gol_e2e_frames or 0) + 1\n"
                      "if gol_e2e_frames == 5 then\n"
                      "  qvk.do_action(46)\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    ASSERT_EQ(run_program(folder, server.name(), 60), 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(count_of(log, c.profile), 1) << c.name;
    EXPECT_EQ(count_of(log, "OGL 3 PBO buffers allocated"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "Environment saved"), 1) << tail_of(log);

    for (const char* bank : banks)
        EXPECT_EQ(read_text(folder.user() + "/default.shader_" + bank + "_bind"),
                  std::string("bind ( Version 0 )\n\t{\n\tBind_03 = \"") + bank + "_three.glsl\" ;\n\t}\n")
            << bank;
    EXPECT_EQ(read_text(folder.user() + "/default.tex_flux_master"),
              "texture_flux_master ( Version 0 )\n\t{\n\tpbo_use = ON ;\n\tpbo_requested_nb = 3 ;\n"
              "\tmove_from_gpu_use_pbo = ON ;\n\tmove_from_gpu_bgr = OFF ;\n\t}\n");
}

INSTANTIATE_TEST_SUITE_P(Contexts, GolEnvironmentEndToEnd, ::testing::ValuesIn(CONTEXT_CASES), case_name);
