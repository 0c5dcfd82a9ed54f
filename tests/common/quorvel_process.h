#pragma once
// The real program started as a process for end-to-end tests: a folder of
// the test's own with a copy of the start folder, the program with its output
// in a log file, waits on its window, its log and its files, the X tools run
// against the test's display, and small text helpers.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/child_start.h"
#include "common/free_port.h"
#include "platform/process_spawn.h"

namespace qvk_e2e {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// The program built with the tests.
inline const std::string& binary()
{
    static const std::string path = std::string(QVK_BINARY_DIR) + "/quorvel";
    return path;
}
// The shipped start folder, run/ in the sources.
inline const std::string& run_folder()
{
    static const std::string path = std::string(QVK_SOURCE_DIR) + "/run";
    return path;
}

// Seconds from `t0` to now.
inline double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// How many times slower the program runs in a sanitizer build: a bound in
// seconds is multiplied by it there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double SANITIZER_SLOWER = 5;
#else
constexpr double SANITIZER_SLOWER = 1;
#endif

// How many times over the machine's processors are asked for now: the
// larger of the last minute's load average and the tasks runnable at this
// moment (/proc/loadavg), over the processor count; at least 1. A bound in
// seconds of how soon the program does a thing is multiplied by it, so
// that it holds on a loaded machine.
inline double machine_load_factor()
{
    std::ifstream file("/proc/loadavg");
    double minute = 0, five = 0, fifteen = 0;
    std::string tasks;
    file >> minute >> five >> fifteen >> tasks;
    const double runnable = std::atof(tasks.substr(0, tasks.find('/')).c_str());
    const long processors = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    return std::max(1.0, std::max(minute, runnable) / static_cast<double>(processors));
}

// Sleeps `ms` milliseconds.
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

// A whole file as it is on disk (empty when it can not be read).
inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes a file, making its folder first when it is not there.
inline void write_text(const std::string& path, const std::string& text)
{
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Writes a file that a running program may read at any moment: under
// another name in its folder, then renamed into place, so that a reader
// finds the old file or the whole new one, never a part.
inline void write_text_whole(const std::string& path, const std::string& text)
{
    const std::string part = path + ".part";
    write_text(part, text);
    std::error_code error;
    fs::rename(part, path, error);
}

// How many times a text holds `what` (places that do not overlap).
inline int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

// The rest of the first line of a log that holds `head`, after it;
// "<not said>" when no line does.
inline std::string said_after(const std::string& text, const std::string& head)
{
    const size_t at = text.find(head);
    if (at == std::string::npos)
        return "<not said>";
    const size_t from = at + head.size();
    return text.substr(from, text.find('\n', from) - from);
}

// How many times a line was said in a log: its lines in full and the
// repeats its count lines tell ("<line> (repeated N times)"), the print
// layer counting a line that comes again within a minute. `line` is the
// line's text up to its end, with its "\n".
inline int said_times(const std::string& text, const std::string& line)
{
    int n = count_of(text, line);
    if (line.empty() || line.back() != '\n')
        return n;
    const std::string counted = line.substr(0, line.size() - 1) + " (repeated ";
    for (size_t at = text.find(counted); at != std::string::npos; at = text.find(counted, at + counted.size()))
        n += std::atoi(text.c_str() + at + counted.size());
    return n;
}

// The lines of a log with every run of digits as "N", and how often each
// comes (blank lines left out); an object's header line ("in object (N),")
// is one with the line after it.
inline std::map<std::string, int> masked_lines(const std::string& text)
{
    std::map<std::string, int> seen;
    std::istringstream in(text);
    std::string header;  // an object's header line, one with the line after it
    for (std::string line; std::getline(in, line);) {
        if (line.find("in object (") != std::string::npos && !line.empty() && line.back() == ',') {
            header = line;
            continue;
        }
        std::string masked = header;
        header.clear();
        for (size_t i = 0; i < line.size(); i++) {
            if (std::isdigit(static_cast<unsigned char>(line[i]))) {
                masked += 'N';
                while (i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])))
                    i++;
            } else {
                masked += line[i];
            }
        }
        if (masked.find_first_not_of(" \t") != std::string::npos)
            seen[masked]++;
    }
    return seen;
}

// How many lines of a text contain `what`.
inline int lines_with(const std::string& text, const std::string& what)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos)
            n++;
    return n;
}

// How many lines of a text contain `what` and are not a repeat's count line
// ("<line> (repeated N times)", which begins with the line it counts).
inline int lines_said_in_full(const std::string& text, const std::string& what)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos && line.find(" (repeated ") == std::string::npos)
            n++;
    return n;
}

// The error lines of a program's log, each with its line end: what a clean
// run leaves empty (a missing optional library, the profiling tools among
// them, is said as bad news, not as an error).
inline std::string unexpected_error_lines(const std::string& text)
{
    std::string errors;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("ERR->") != std::string::npos)
            errors += line + "\n";
    return errors;
}

// How many lines unexpected_error_lines gives.
inline int unexpected_errors(const std::string& text)
{
    return lines_with(unexpected_error_lines(text), "ERR->");
}

// The words after `mark` on the first line of `log` that holds it (empty
// when no line does).
inline std::vector<std::string> words_after_mark(const std::string& log, const std::string& mark)
{
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(mark);
        if (at == std::string::npos)
            continue;
        std::istringstream words(line.substr(at + mark.size()));
        std::vector<std::string> out;
        for (std::string w; words >> w;)
            out.push_back(w);
        return out;
    }
    return {};
}

// The end of a log, for failure messages.
inline std::string tail_of(const std::string& text, size_t keep = 4000)
{
    return text.size() > keep ? text.substr(text.size() - keep) : text;
}

// The value written for a parameter in a parameter file ("\tname = value ;"),
// as text; "<missing>" when the file has no such row.
inline std::string value_of(const std::string& text, const std::string& name)
{
    const std::string key = "\t" + name + " = ";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "<missing>";
    const size_t begin = at + key.size();
    return text.substr(begin, text.find(" ;", begin) - begin);
}

// The number written for a parameter in a parameter file; NAN when absent.
inline double number_of(const std::string& text, const std::string& name)
{
    const std::string key = "\t" + name + " = ";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return NAN;
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}

// The user folder of the shipped start folder (from its who file).
inline std::string user_folder_of(const std::string& start)
{
    return start + "/QVKKernel/Dev/QVKUser/user";
}

// What a copy of the start folder keeps of the shipped user folder: the
// demo show it holds (loaded on a first start), or nothing but its README,
// so that a test's show and settings are only what the test writes.
enum class shipped_show { left_out, kept };

// The start folder: a copy of run/. Its link 0 binds a UDP port of the
// system's choice (udp_port_in_log reads it back), so that programs of tests
// that run at once, or other programs of the machine, never meet on the
// shipped port.
inline bool copy_start_folder(const std::string& to, shipped_show show = shipped_show::left_out)
{
    std::error_code error;
    fs::copy(run_folder(), to, fs::copy_options::recursive, error);
    if (error)
        return false;
    {
        const std::string link0 = to + "/QVKKernel/Dev/QVKUser/net/pref_0.net_link";
        std::ofstream out(link0, std::ios::binary);
        out << "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\tdst_ip = \"localhost\" ;\n"
               "\tport_nb = 0 ;\n\t}\n";
        if (!out)
            return false;
    }
    if (show == shipped_show::kept)
        return true;
    // Listed first, removed after: a folder changed while it is read may
    // skip entries.
    std::vector<fs::path> shipped;
    for (const fs::directory_entry& entry : fs::directory_iterator(user_folder_of(to), error))
        if (entry.path().filename() != "README.txt")
            shipped.push_back(entry.path());
    if (error)
        return false;
    for (const fs::path& path : shipped)
        if (fs::remove_all(path, error) == static_cast<std::uintmax_t>(-1) || error)
            return false;
    return true;
}

// A show of two groups for scripts that draw in the window: the first
// group's layer takes a rendering node whose depth test always passes (its
// module draws nothing); the second group runs the user folder's `script`
// every frame. The window is erased and swapped every frame;
// `vertex_call_avoid` is "ON" or "OFF".
inline void write_script_draw_show(const std::string& user, const std::string& vertex_call_avoid,
                                   const std::string& script)
{
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n"
                                         "\tvertex_call_avoid = " +
                                             vertex_call_avoid + " ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\tBind_01 = \"grpB/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/" + script + "\" ;\n\t}\n");
}

// Makes `lua` (saved as `file_name` in the user folder) the main script,
// which the main script wrapper runs every frame.
inline void set_main_script(const std::string& user, const std::string& file_name, const std::string& lua)
{
    write_text(user + "/" + file_name, lua);
    write_text(user + "/default.lua_master.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/" + file_name + "\" ;\n\t}\n");
}

// A main script whose main-loop hook waits until the file `trigger` exists,
// then quits without saving; `waiting_line` (when not empty) is printed
// first.
inline std::string quit_on_file_script(const std::string& trigger, const std::string& waiting_line = "")
{
    return "qvk.hook_main_loop_begin = function(i)\n" +
           (waiting_line.empty() ? std::string() : "  qvk.print(\"" + waiting_line + "\")\n") +
           "  while true do\n"
           "    local f = io.open(\"" + trigger + "\", \"r\")\n"
           "    if f then f:close() break end\n"
           "    socket.sleep(0.02)\n"
           "  end\n"
           "  qvk.os.exit(false, false)\n"
           "end\n";
}

// The port the program's link 0 bound its UDP socket to, read from its log
// ("UDP socket created on port N"); 0 before the whole line is there.
inline int udp_port_in_log(const std::string& log_text)
{
    const std::string key = "UDP socket created on port ";
    const size_t at = log_text.find(key);
    if (at == std::string::npos || log_text.find('\n', at) == std::string::npos)
        return 0;
    return std::atoi(log_text.c_str() + at + key.size());
}

// A folder of its own holding a copy of the start folder ("start") and the
// program's log ("log.txt"), removed at the end.
class start_copy {
public:
    explicit start_copy(shipped_show show = shipped_show::left_out)
    {
        ok_ = !folder_.path().empty() && copy_start_folder(start(), show);
    }
    bool ok() const { return ok_; }
    const std::string& path() const { return folder_.path(); }
    std::string start() const { return folder_.path() + "/start"; }
    std::string user() const { return user_folder_of(start()); }
    std::string log() const { return folder_.path() + "/log.txt"; }
    // The main script, run every frame by the main script wrapper.
    void set_script(const std::string& lua) const { set_main_script(user(), "e2e.lua", lua); }

private:
    temp_folder folder_;
    bool ok_ = false;
};

// The environment of the program on a display (empty: none): ours with
// software GL, message boxes answered by themselves, and no X settings of
// another server.
inline std::vector<std::string> program_environment(const std::string& display)
{
    std::vector<std::string> env;
    for (const std::string& entry : our_environment()) {
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QVK_BOX=", 0) == 0 ||
            entry.rfind("LIBGL_ALWAYS_SOFTWARE=", 0) == 0 || entry.rfind("XAUTHORITY=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("QVK_BOX=auto");
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    return env;
}

// An environment with changes: the entries of the variables named in
// `unset` left out, then `add` ("NAME=value") appended.
inline std::vector<std::string> environment_edited(const std::vector<std::string>& env,
                                                   const std::vector<std::string>& unset,
                                                   const std::vector<std::string>& add)
{
    std::vector<std::string> out;
    for (const std::string& entry : env) {
        bool dropped = false;
        for (const std::string& name : unset)
            dropped = dropped || entry.rfind(name + "=", 0) == 0;
        if (!dropped)
            out.push_back(entry);
    }
    out.insert(out.end(), add.begin(), add.end());
    return out;
}

// A stand-in for the dialog program in `folder`/bin that prints `answer`,
// the name a user would type, whatever it is asked. Gives the environment
// entry ("PATH=...") that puts it first.
inline std::string dialog_program_answering(const std::string& folder, const std::string& answer)
{
    const std::string bin = folder + "/bin";
    write_text(bin + "/zenity", "#!/bin/sh\necho " + answer + "\n");
    fs::permissions(bin + "/zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    return "PATH=" + bin + ":" + (path ? path : "");
}

// The program: its output goes to a log file; killed when still running at
// the end, or when the test process ends.
class child_process {
public:
    // With `error_log` given, the program's standard error goes there and
    // only its standard output to `log`.
    child_process(const std::vector<std::string>& args, const std::string& cwd, const std::string& log,
                  const std::string& display, const std::string& error_log = "")
        : pid_(start_child(args, program_environment(display), cwd, log, -1, error_log))
    {
    }
    // With an environment of the test's own (program_environment edited).
    child_process(const std::vector<std::string>& args, const std::string& cwd, const std::string& log,
                  const std::vector<std::string>& env)
        : pid_(start_child(args, env, cwd, log))
    {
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
    // The signal that ended it, or 0.
    int end_signal() const { return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
    pid_t pid() const { return pid_; }
    // Sends a signal to the running program.
    bool signal(int number) { return running() && kill(pid_, number) == 0; }

private:
    pid_t pid_ = 0;
    bool ended_ = false;
    int status_ = 0;
};

// Runs the program to its end within `seconds`: its exit code, or -1 when it
// did not end in time (it is then killed) or a signal ended it.
inline int run_to_end(const std::vector<std::string>& args, const std::string& cwd, const std::string& log,
                      const std::string& display, double seconds)
{
    child_process program(args, cwd, log, display);
    if (!program.started() || !program.wait(seconds))
        return -1;
    return program.exit_code();
}

// Runs the program on the copy with a main script whose body runs once, at
// its first frame, and then ends the program: the exit code, or -1 when it
// did not end within `seconds`.
inline int run_script_once(const start_copy& folder, const std::string& display, const std::string& body,
                           double seconds = 90)
{
    folder.set_script("if E2E_ONCE then return end\nE2E_ONCE = true\n" + body + "qvk.os.exit(false, false)\n");
    return run_to_end({binary()}, folder.start(), folder.log(), display, seconds);
}

// A UDP port that nothing holds now and no other test hands out.
inline int free_udp_port() { return qvk_test::free_port(); }

// A process's memory in kB from /proc/<pid>/status ("VmRSS" resident,
// "VmHWM" its peak); -1 when unknown.
inline long process_memory_kb(pid_t pid, const std::string& field = "VmRSS")
{
    const std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find(field + ":");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + field.size() + 1));
}

// The resident memory a test lets a flood of peer packets add to the
// program. Sanitizer builds keep freed memory a while and shadow what is
// touched, so theirs is larger.
inline long flood_memory_slack_kb()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 1024 * 1024;
#else
    return 100 * 1024;
#endif
}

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

// xdotool with its arguments on a display; its exit code.
inline int xdotool(const std::string& display, const std::vector<std::string>& args)
{
    std::vector<std::string> command = args;
    command.insert(command.begin(), "xdotool");
    return run_x_tool(display, command);
}

// The id of the first window of a display whose name is exactly `title`
// (xdotool's search); empty while there is none.
inline std::string window_titled_id(const std::string& display, const std::string& title)
{
    std::string out;
    if (run_x_tool(display, {"xdotool", "search", "--name", "^" + title + "$"}, &out) != 0)
        return "";
    return out.substr(0, out.find('\n'));
}

// The windows of a display, as "xwininfo -root -tree" lists them.
inline std::string window_tree(const std::string& display)
{
    std::string tree;
    run_x_tool(display, {"xwininfo", "-root", "-tree"}, &tree);
    return tree;
}

// The program's window on the display as the tree lists it ("WxH+X+Y"
// after its class), waited for while the program runs until it is wider
// than `min_width`; `tree` is the last listing. False when it never was.
struct window_place {
    int w = -1, h = -1, x = -1, y = -1;
};
inline bool program_window_place(child_process& program, const std::string& display, double seconds,
                                 int min_width, window_place& place, std::string& tree);

// Waits until the program's window "Quorvel" is on the display.
inline bool window_seen(child_process& program, const std::string& display, double seconds)
{
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < seconds && program.running()) {
        if (window_tree(display).find("\"Quorvel\"") != std::string::npos)
            return true;
        sleep_ms(50);
    }
    return false;
}

// Waits while the program runs, within `seconds`, until `done` says so
// (asked every `every_ms`); what `done` says last.
inline bool wait_until(child_process& program, double seconds, const std::function<bool()>& done, int every_ms = 50)
{
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < seconds && program.running()) {
        if (done())
            return true;
        sleep_ms(every_ms);
    }
    return done();
}

inline bool program_window_place(child_process& program, const std::string& display, double seconds,
                                 int min_width, window_place& place, std::string& tree)
{
    return wait_until(program, seconds, [&] {
        tree = window_tree(display);
        const size_t at = tree.find("\"Quorvel\")");
        return at != std::string::npos &&
               std::sscanf(tree.c_str() + at + 10, " %dx%d+%d+%d", &place.w, &place.h, &place.x, &place.y) == 4 &&
               place.w > min_width;
    });
}

// Waits until the log holds a text (at least `times` times).
inline bool log_shows(child_process& program, const std::string& log, const std::string& what, double seconds,
                      int times = 1)
{
    return wait_until(program, seconds, [&] { return count_of(read_text(log), what) >= times; });
}

// The port the program's link 0 bound (udp_port_in_log) once its log has
// said it; 0 when it did not within `seconds`.
inline int udp_port_when_said(child_process& program, const std::string& log, double seconds)
{
    int port = 0;
    wait_until(program, seconds, [&] { return (port = udp_port_in_log(read_text(log))) > 0; });
    return port;
}

// Waits until the log has said a line (with its "\n") `times` times, in
// full or counted (said_times).
inline bool log_says(child_process& program, const std::string& log, const std::string& line, double seconds,
                     int times = 1)
{
    return wait_until(program, seconds, [&] { return said_times(read_text(log), line) >= times; });
}

// Sends a key with the pointer over the window, again every `every` seconds
// (a key sent before the view thread's loop runs may be lost on a loaded
// machine), until `done` says so or `seconds` have passed; what `done` says
// last. The sends that failed are added to `failed_sends` when given.
inline bool key_until(const std::string& display, const std::string& key, double seconds,
                      const std::function<bool()>& done, int* failed_sends = nullptr, double every = 3)
{
    const auto t0 = clock_type::now();
    double last_key = -every - 1;
    while (seconds_since(t0) < seconds) {
        const double now = seconds_since(t0);
        if (now - last_key > every) {
            const int moved = xdotool(display, {"mousemove", "200", "200"});
            const int pressed = xdotool(display, {"key", key});
            if (failed_sends)
                *failed_sends += (moved != 0) + (pressed != 0);
            last_key = now;
        }
        if (done())
            return true;
        sleep_ms(50);
    }
    return done();
}

// Puts the program in edit mode with CTRL+E. The key toggles the mode, so
// it is sent again only once the last one was answered by a switch line
// (the mode went off again: a key sent twice on a loaded machine) or went
// unanswered for 10 seconds (lost before the view thread's loop ran), with
// the pointer at (x, y). True when the last switch line says "On".
inline bool edit_mode_on(child_process& program, const std::string& display, const std::string& log, int x = 200,
                         int y = 200, double seconds = 60)
{
    const std::string on = "Switch Edit mode to On.";
    const std::string off = "Switch Edit mode to Off.";
    const auto t0 = clock_type::now();
    double sent_at = -1e9;
    int answers_at_send = -1;
    while (seconds_since(t0) < seconds && program.running()) {
        const std::string text = read_text(log);
        const size_t last_on = text.rfind(on);
        const size_t last_off = text.rfind(off);
        if (last_on != std::string::npos && (last_off == std::string::npos || last_on > last_off))
            return true;
        const int answers = count_of(text, on) + count_of(text, off);
        const double now = seconds_since(t0);
        if (answers > answers_at_send || now - sent_at > 10) {
            xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)});
            xdotool(display, {"key", "ctrl+e"});
            sent_at = now;
            answers_at_send = answers;
        }
        sleep_ms(100);
    }
    return false;
}

// Escape twice with the pointer over the window (which gives it the keys);
// the tool runs that failed are added to `failed_sends` when given.
inline void double_escape(const std::string& display, int x = 200, int y = 200, int* failed_sends = nullptr)
{
    const int moved = xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)});
    const int first = xdotool(display, {"key", "Escape"});
    sleep_ms(200);
    const int second = xdotool(display, {"key", "Escape"});
    if (failed_sends)
        *failed_sends += (moved != 0) + (first != 0) + (second != 0);
}

// Escape twice until the program ends, within `seconds`: on a loaded
// machine a key sent while the view thread is busy may come too late to
// pair with the other, so the pair is sent again every few seconds.
inline bool double_escape_until_end(child_process& program, const std::string& display, double seconds,
                                    int x = 200, int y = 200, int* failed_sends = nullptr)
{
    for (double waited = 0; waited < seconds; waited += 5) {
        double_escape(display, x, y, failed_sends);
        if (program.wait(std::min(5.0, seconds - waited)))
            return true;
    }
    return false;
}

}  // namespace qvk_e2e
