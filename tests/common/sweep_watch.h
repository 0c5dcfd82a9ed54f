// The steps shared by the sweeps that run a script of many steps in the real
// program (the script sweep, the row sweep): the script writes each step to
// a log of its own, flushed, before the step runs, a line "<MARK> FRAME n"
// after each frame's share and "<MARK> DONE ..." at its end; the test reads
// that log as it grows and tells what went wrong first: a frame that took
// longer than a bound grown with the machine's load (the stalled program's
// threads shown by gdb), a sanitizer's report, a signal, an end before the
// sweep's, an unclean exit.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// The value of an environment variable, or `fallback` when it is unset or
// empty.
inline std::string sweep_env_or(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// A Lua string literal of a text.
inline std::string sweep_lua_quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The last line of a text that is not empty.
inline std::string sweep_last_line(const std::string& text)
{
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return "";
    const size_t nl = text.rfind('\n', end);
    const size_t begin = nl == std::string::npos ? 0 : nl + 1;
    return text.substr(begin, end - begin + 1);
}

// The first line of a sanitizer report in the program's output, or "".
inline std::string sanitizer_report(const std::string& log)
{
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "WARNING: ThreadSanitizer", "ERROR: ThreadSanitizer"}) {
        const size_t at = log.find(mark);
        if (at != std::string::npos) {
            const size_t begin = log.rfind('\n', at);
            return log.substr(begin == std::string::npos ? 0 : begin + 1, 400);
        }
    }
    return "";
}

struct sweep_watch {
    bool done = false;     // the "<MARK> DONE" line came
    bool stalled = false;  // a frame took longer than the bound
    long frames = 0;
    long inside = 0;        // frames whose mark line says " inside " (a step run from inside a route)
    double slowest = 0;     // seconds of the slowest frame
    double bound = 0;       // the frame bound when the sweep stopped
    std::string last_step;  // the last line that is no mark
    std::string stacks;     // the stalled program's threads
    std::string step_log;   // the whole step log
};

// Watches `program` until it ends (or stalls) while its script writes
// `step_log`; frames must come within `frame_bound_s` seconds times the
// machine's load factor, the first within `start_bound_s` so grown.
inline sweep_watch watch_sweep(child_process& program, const std::string& step_log, const std::string& mark,
                               double frame_bound_s, double start_bound_s = 120)
{
    sweep_watch w;
    std::ifstream in;
    std::string pending;
    auto frame_seen = clock_type::now();
    const std::string frame_mark = mark + " FRAME", done_mark = mark + " DONE";
    // Reads what the step log gained since the last read.
    const auto read_steps = [&] {
        if (!in.is_open())
            in.open(step_log, std::ios::binary);
        if (!in.is_open())
            return;
        in.clear();
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            pending.append(buffer, static_cast<size_t>(in.gcount()));
        size_t begin = 0;
        for (size_t nl; (nl = pending.find('\n', begin)) != std::string::npos; begin = nl + 1) {
            const std::string line = pending.substr(begin, nl - begin);
            if (line.rfind(frame_mark, 0) == 0) {
                w.slowest = std::max(w.slowest, seconds_since(frame_seen));
                frame_seen = clock_type::now();
                w.frames++;
                w.inside += line.find(" inside ") != std::string::npos;
            } else if (line.rfind(done_mark, 0) == 0) {
                w.done = true;
            } else if (line.rfind(mark, 0) != 0) {
                w.last_step = line;
            }
        }
        pending.erase(0, begin);
    };
    while (program.running()) {
        read_steps();
        // The program's first frame comes after its start, which takes its
        // own time: the bound holds from the first frame on.
        w.bound = frame_bound_s * machine_load_factor();
        if (w.frames > 0 && !w.done && seconds_since(frame_seen) > w.bound) {
            w.stalled = true;
            break;
        }
        if (w.frames == 0 && seconds_since(frame_seen) > start_bound_s * machine_load_factor()) {
            w.stalled = true;
            break;
        }
        sleep_ms(50);
    }
    // Where a stalled program is, when gdb can tell.
    if (w.stalled) {
        const std::string pid = std::to_string(program.pid());
        const char* gdb[] = {"gdb", "-p", pid.c_str(), "-batch", "-ex", "thread apply all bt 12", nullptr};
        int code = 0;
        system_process_run_capture(gdb, w.stacks, &code);
        program.signal(SIGKILL);
        program.wait(30);
    } else {
        program.wait(60);
    }
    read_steps();
    w.step_log = read_text(step_log);
    return w;
}

// The first fault of a sweep that ended, as a failure of the running test:
// a stall, a sanitizer's report, a signal, an end before the sweep's, an
// unclean exit. `culprit` says the last step and how to repeat the run.
inline void expect_sweep_clean(const sweep_watch& w, child_process& program, const std::string& log_text,
                               const std::string& culprit)
{
    if (w.stalled) {
        ADD_FAILURE() << "a frame took longer than " << w.bound << " s; " << culprit << tail_of(log_text) << "\n"
                      << w.stacks.substr(0, 20000);
    } else if (!sanitizer_report(log_text).empty()) {
        ADD_FAILURE() << sanitizer_report(log_text) << "\n" << culprit << tail_of(log_text, 12000);
    } else if (program.end_signal() != 0) {
        ADD_FAILURE() << "the program was ended by signal " << program.end_signal() << "; " << culprit
                      << tail_of(log_text);
    } else {
        EXPECT_TRUE(w.done) << "the program ended before the sweep; " << culprit << tail_of(log_text);
        EXPECT_EQ(program.exit_code(), 0) << culprit << tail_of(log_text);
    }
}

// Keeps the step log and the program's log in `folder` (nothing when it is
// empty): steps.txt (or the name given) and log.txt.
inline void keep_sweep_logs(const std::string& folder, const std::string& step_log, const std::string& log,
                            const std::string& step_name)
{
    if (folder.empty())
        return;
    std::error_code error;
    fs::create_directories(folder, error);
    fs::copy_file(step_log, folder + "/" + step_name, fs::copy_options::overwrite_existing, error);
    fs::copy_file(log, folder + "/log.txt", fs::copy_options::overwrite_existing, error);
}

}  // namespace qvk_e2e
