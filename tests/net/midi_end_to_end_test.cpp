// The real program with a MIDI object: its user folder holds the starting
// preference midi_nb 1, the MIDI object's settings (active, bank 5, direct
// load), a bank file and a take of bank 5. The program reads them at start,
// its frames select and load bank 5, CTRL+S writes the environment with the
// MIDI files, and a double Escape quits.
#include <gtest/gtest.h>

#include "common/xvfb_server.h"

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

// The program, its output in a log file, on a display of its own.
class program_run {
public:
    program_run(const std::string& cwd, const std::string& log, const std::string& display)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QVK_BOX=", 0) != 0)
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

// Waits until the log holds the text n times (or the program ended).
bool log_shows(program_run& program, const std::string& log, const std::string& text, int n, double seconds)
{
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < seconds) {
        if (count_of(read_text(log), text) >= n)
            return true;
        if (!program.running())
            return count_of(read_text(log), text) >= n;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string lines(int n)
{
    return std::string(static_cast<size_t>(n), '\n');
}

}  // namespace

TEST(MidiEndToEnd, BanksAreReadAtStartLoadedByTheFramesAndWrittenBack)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    char pattern[] = "/tmp/qvk_midi_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string start = folder + "/start";
    std::error_code error;
    fs::copy(RUN_FOLDER, start, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    const std::string user = start + "/QVKKernel/Dev/QVKUser/user";
    const std::string tracker = user + "/tracker";
    fs::create_directories(tracker);
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tmidi_nb = 1 ;\n\t}\n");
    write_text(tracker + "/default_a.midipref",
               "midi ( Version 0 )\n\t{\n\tactive = ON ;\n\tbank_cur = 5 ;\n\tbank_direct = ON ;\n\t}\n");
    write_text(tracker + "/default_a.midi_bank", "bank_add( 5 );\nset_name( \"five \\\"quoted\\\"\" );\n"
                                                 "add_patch( 1, 1, 2, 2 );\ndata =\n{\n0.5,\n0,0,0.25,\n" +
                                                     lines(14) + "};\n");
    write_text(tracker + "/record_data.005.csv", "40; 1; 7; 0.750000\n");

    const std::string log = folder + "/log.txt";
    program_run program(start, log, server.name());
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 1, 60)) << read_text(log);
    // The frames select bank 5 and load it into the live store.
    ASSERT_TRUE(log_shows(program, log, "# Midi bank   5 loaded", 1, 20)) << read_text(log);
    std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "# MIDI Bank 5, Sequencer load, 1 record( s ) loaded"), 1) << text;
    EXPECT_EQ(count_of(text, "# MIDI midi_control_file_read DONE"), 1) << text;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(count_of(read_text(log), "bank   5 loaded"), 1) << "selected once, not every frame";

    // CTRL+S saves the environment, the MIDI state with it.
    fs::remove(tracker + "/record_data.005.csv");
    const std::string display = server.name();
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "mousemove", "200", "200"}), 0);
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "ctrl+s"}), 0);
    ASSERT_TRUE(log_shows(program, log, "Environment saved", 1, 20)) << read_text(log);

    const std::string banks = read_text(tracker + "/default_a.midi_bank");
    const std::string live = "bank_add( -1 );\ndata =\n{\n0.5,\n0,0,0.25,\n" + lines(14) + "};\n";
    const std::string bank5 = "bank_add( 5 );\nset_name( \"five \\\"quoted\\\"\" );\nadd_patch( 1, 1, 2, 2 );\n"
                              "data =\n{\n0.5,\n0,0,0.25,\n" + lines(14) + "};\n";
    // The live store took bank 5's values (not its patches) from the load.
    EXPECT_EQ(banks, live + bank5);
    EXPECT_EQ(read_text(tracker + "/record_data.005.csv"), "40; 1; 7; 0.750000\n");
    const std::string pref = read_text(tracker + "/default_a.midipref");
    EXPECT_NE(pref.find("bank_cur = 5 ;"), std::string::npos) << pref;
    EXPECT_NE(pref.find("active = ON ;"), std::string::npos) << pref;

    // Two Escapes quit; the teardown deletes the MIDI object.
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "Escape"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run_tool({"env", "DISPLAY=" + display, "xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(program.wait(20)) << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);
    text = read_text(log);
    EXPECT_EQ(count_of(text, "# tracker_deinit()MIDI done"), 1) << text;
    fs::remove_all(folder, error);
}
