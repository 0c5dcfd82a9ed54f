#pragma once
// The real program started as a process for end-to-end tests: a folder of
// the test's own, the program with its output in a log file, the X tools run
// against the test's display, and small text helpers.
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

namespace qvk_e2e {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

inline const std::string& binary()
{
    static const std::string path = std::string(QVK_BINARY_DIR) + "/quorvel";
    return path;
}
inline const std::string& run_folder()
{
    static const std::string path = std::string(QVK_SOURCE_DIR) + "/run";
    return path;
}

inline double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

inline void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

// The start folder: a copy of run/.
inline bool copy_start_folder(const std::string& to)
{
    std::error_code error;
    fs::copy(run_folder(), to, fs::copy_options::recursive, error);
    return !error;
}

// The user folder of the shipped start folder (from its who file).
inline std::string user_folder_of(const std::string& start)
{
    return start + "/QVKKernel/Dev/QVKUser/user";
}

// The program: its output goes to a log file; killed when still running at
// the end.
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
        std::vector<char*> envp;
        for (std::string& s : env)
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
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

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
            sleep_ms(10);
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

// Runs an X tool against a display; its exit code (-1 when it could not
// run) and its output.
inline int run_x_tool(const std::string& display, std::vector<std::string> args, std::string* output = nullptr)
{
    args.insert(args.begin(), {"env", "DISPLAY=" + display});
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::string out;
    int code = -1;
    if (system_process_run_capture(argv.data(), out, &code) != 0)
        return -1;
    if (output)
        *output = out;
    return code;
}

// Waits until the program's window "Quorvel" is on the display.
inline bool window_seen(child_process& program, const std::string& display, double seconds)
{
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < seconds && program.running()) {
        std::string tree;
        run_x_tool(display, {"xwininfo", "-root", "-tree"}, &tree);
        if (tree.find("\"Quorvel\"") != std::string::npos)
            return true;
        sleep_ms(50);
    }
    return false;
}

// Waits until the log holds a text.
inline bool log_shows(child_process& program, const std::string& log, const std::string& what, double seconds)
{
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < seconds && program.running()) {
        if (read_text(log).find(what) != std::string::npos)
            return true;
        sleep_ms(50);
    }
    return read_text(log).find(what) != std::string::npos;
}

// Escape twice with the pointer over the window (which gives it the keys).
inline void double_escape(const std::string& display, int x = 200, int y = 200)
{
    run_x_tool(display, {"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    run_x_tool(display, {"xdotool", "key", "Escape"});
    sleep_ms(200);
    run_x_tool(display, {"xdotool", "key", "Escape"});
}

// Escape twice until the program ends, within `seconds`: on a loaded
// machine a key sent while the view thread is busy may come too late to
// pair with the other, so the pair is sent again every few seconds.
inline bool double_escape_until_end(child_process& program, const std::string& display, double seconds,
                                    int x = 200, int y = 200)
{
    for (double waited = 0; waited < seconds; waited += 5) {
        double_escape(display, x, y);
        if (program.wait(5))
            return true;
    }
    return false;
}

}  // namespace qvk_e2e
