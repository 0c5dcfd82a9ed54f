#pragma once
// The shipped demo show run for real with its scene layer switched to a
// module class: a copy of the start folder that keeps the demo, the layer's
// class and the module's file written into it, the demo's main script with
// a few lines of the test after it (the frame rate said each second of
// program time, and what the case adds). Shared by the end-to-end runs that
// check how a module class behaves with bad files and with its defaults:
// the frame rate a case keeps is compared with the demo's own, measured once
// per test program; the log's lines are counted with their numbers masked.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace qvk_e2e {

// The scene layer's rows after its class (the demo's own: drawn lit).
inline std::string demo_layer_rows()
{
    return "\tuse_rendering = ON ;\n\tuse_lights_switch = ON ;\n\tmaterial_use_color = ON ;\n";
}

// Lines of the main script that say the frame rate each second of program
// time ("E2E rate <frames a second>"); the first second holds the start.
inline const char* demo_rate_lines()
{
    return "e2e_pace = e2e_pace or { n = 0 }\n"
           "e2e_pace.n = e2e_pace.n + 1\n"
           "local e2e_t = qvk.time.get_time_now()\n"
           "e2e_pace.t0 = e2e_pace.t0 or e2e_t\n"
           "if e2e_t - e2e_pace.t0 >= 1 then\n"
           "  qvk.print(string.format(\"E2E rate %.1f\", e2e_pace.n / (e2e_t - e2e_pace.t0)))\n"
           "  e2e_pace.n = 0\n"
           "  e2e_pace.t0 = e2e_t\n"
           "end\n";
}

// Switches the demo's scene layer of a copy to `layer_class` (registry name
// or label; empty keeps the teapot), with `more_layer_rows` added to the
// layer, the module's file `fx_a.<module_ext>` when a text is given, and
// the demo's main script followed by the rate lines and `script_after`.
inline void demo_class_write(const start_copy& run, const std::string& layer_class, const std::string& module_ext,
                             const std::string& module_rows, const std::string& script_after,
                             const std::string& more_layer_rows = "")
{
    const std::string scene = run.user() + "/demo/scene";
    if (!layer_class.empty())
        write_text(scene + "/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                          "\tbdd = \"" + layer_class + "\" ;\n" + demo_layer_rows() +
                                              more_layer_rows + "\t}\n");
    if (!module_ext.empty())
        write_text(scene + "/fx_a." + module_ext,
                   module_ext + " ( Version 0 )\n\t{\n\tactive = ON ;\n" + module_rows + "\t}\n");
    const std::string demo_script = read_text(run.user() + "/demo/main.lua");
    run.set_script(demo_script + "\n" + demo_rate_lines() + script_after);
}

// The rates the log says, in order.
inline std::vector<double> demo_rates(const std::string& log)
{
    std::vector<double> rates;
    static const std::regex line("E2E rate ([0-9.]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        rates.push_back(std::atof((*it)[1].str().c_str()));
    return rates;
}

// The middle rate of those after the first `skip` (0 when none).
inline double demo_rate_median(const std::string& log, size_t skip = 1)
{
    std::vector<double> rates = demo_rates(log);
    if (rates.size() <= skip)
        return 0;
    rates.erase(rates.begin(), rates.begin() + static_cast<std::ptrdiff_t>(skip));
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

// A log line with each run of digits replaced by "#": lines that differ
// only by their numbers count as one.
inline std::string masked_line(const std::string& line)
{
    std::string out;
    bool in_number = false;
    for (char c : line) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (!in_number)
                out += '#';
            in_number = true;
        } else {
            out += c;
            in_number = false;
        }
    }
    return out;
}

// How many times each masked line comes in a log (the test's own rate
// lines left out).
inline std::map<std::string, int> masked_counts(const std::string& log)
{
    std::map<std::string, int> counts;
    size_t from = 0;
    while (from < log.size()) {
        size_t end = log.find('\n', from);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(from, end - from);
        if (!line.empty() && line.find("E2E rate ") == std::string::npos)
            counts[masked_line(line)]++;
        from = end + 1;
    }
    return counts;
}

// What the demo itself does on this machine: its frame rate and how many
// times each of its lines comes in a run of the same length. Measured once
// per test program (a run of about `seconds` of program time).
struct demo_baseline {
    double rate = 0;
    std::map<std::string, int> lines;
    bool ok = false;
    std::string log;
};

// One run of the demo of about `seconds` of program time, measured now.
inline demo_baseline demo_baseline_measure(int seconds = 6)
{
    demo_baseline baseline;
    xvfb_server server;
    if (server.name().empty())
        return baseline;
    start_copy run(shipped_show::kept);
    if (!run.ok())
        return baseline;
    demo_class_write(run, "", "", "", "");
    child_process program({binary()}, run.start(), run.log(), server.name());
    if (!log_shows(program, run.log(), "E2E rate ", 120, seconds + 1))
        return baseline;
    program.signal(SIGTERM);
    if (!program.wait(30))
        return baseline;
    baseline.log = read_text(run.log());
    baseline.rate = demo_rate_median(baseline.log);
    baseline.lines = masked_counts(baseline.log);
    baseline.ok = baseline.rate > 0;
    return baseline;
}

inline const demo_baseline& demo_baseline_once(int seconds = 6)
{
    static demo_baseline baseline;
    static std::once_flag once;
    std::call_once(once, [seconds] { baseline = demo_baseline_measure(seconds); });
    return baseline;
}

// The demo's rate to hold a case's rate against: the one measured at the
// start of the test program, or, when the case fell below `share` of it, the
// lesser of that and a run measured now (the machine's load moves while a
// whole suite runs; a case that really costs the frame stays below both).
inline double demo_rate_to_compare(const demo_baseline& first, double rate, double share)
{
    if (rate >= share * first.rate)
        return first.rate;
    const demo_baseline now = demo_baseline_measure();
    return now.ok ? std::min(first.rate, now.rate) : first.rate;
}

// Sets a file's last write `seconds_ahead` from now (a change of the file a
// module failed on, without touching its bytes).
inline bool file_date_move(const std::string& path, int seconds_ahead)
{
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(path, now + std::chrono::seconds(seconds_ahead), error);
    return !error;
}

// Bytes that are no file of any format.
inline std::string garbage_bytes()
{
    std::string bytes;
    for (int i = 0; i < 4096; i++)
        bytes += static_cast<char>((i * 131 + 17) % 251);
    return bytes;
}

}  // namespace qvk_e2e
