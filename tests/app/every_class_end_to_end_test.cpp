// Every module class of the program, run for real in the demo show: the
// classes are those the program itself lists (the scene layer's class row
// names every class of the module factories: a listing run switches the
// layer through them, and says for each its registry name and its file-name
// parameters: those of the file-name type, and text rows named as a file
// name), so a class is checked the day it is added; OpenCL is allowed. Each class runs
// in a copy of its own, several at once, with the scene layer switched to
// it: (a) with its defaults, (b) with each file-name parameter naming a
// missing file, (c) with each naming a file of garbage bytes; in (b) and
// (c) the module's file is loaded again each second, the module switched on
// and its file names taking one extension after another. Each runs some seconds, then SIGTERM: it
// must not crash, must quit within the quit bound with status 0, must print
// no line (numbers masked) more than a few times beyond what the demo
// itself prints (and once per file name given), must keep a fair share
// of the demo's frame rate (a failure retried at every frame shows here),
// and its libraries' own lines must come through the print layer, whose
// repeat rule holds them: the print layer writes only to standard output,
// so each line of the program's standard error (kept in a file of its own)
// is one that did not come through it; a run may have each such line
// (numbers masked) at most once.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/demo_class_run.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Seconds of program time a class runs after its module is made.
constexpr int RUN_SECONDS = 5;
// Programs run at once.
constexpr int AT_ONCE = 8;
// A masked line may come this many times more than in the demo's own run.
constexpr int LINE_EXTRA_MAX = 5;
// The share of the demo's frame rate a class keeps (the runs share the
// machine's cores; a failure tried at every frame costs far more). In a
// sanitizer build a class's own work on the processor is instrumented and
// runs several times slower, while the demo's frame is mostly Mesa's, which
// is not: the share there is that many times smaller.
constexpr double RATE_SHARE_MIN = 0.3 / SANITIZER_SLOWER;
// The quit bound: a quit that SIGTERM asks is taken within 10 s, then the
// teardown.
constexpr double QUIT_SECONDS = 20;
// Times a line of a run's standard error (a line that did not come through
// the print layer), numbers masked, may come.
constexpr int STRAY_LINE_TIMES_MAX = 1;

struct class_entry {
    std::string label;
    std::string name;                     // registry name
    std::vector<std::string> file_names;  // its file-name parameters
};

// The listing run's script: switches the scene layer to each class of its
// class row after the twelve shapes of the primitive module, finds the
// module made for it (the layer's branch of a class it did not hold before
// the switch) and says "E2E class <label>|<registry name>|<file params>",
// then "E2E listed" and quits.
const char* const listing_script = R"LUA(
local layer = qvk.obj.get_from_top_by_class_no_error("layer")
if not layer then return end
local function classes_now()
  local s = {}
  for _, b in ipairs(qvk.obj.get_branches(layer)) do s[qvk.obj.get_class(b)] = b end
  return s
end
if not e2e_list then
  e2e_list = { i = 13, max = param.get_max(layer, "bdd") }
end
local l = e2e_list
if l.i > l.max then
  if not l.done then l.done = true qvk.print("E2E listed") qvk.os.quit(false, false, false, false) end
  return
end
if l.wait then
  local found
  for c, b in pairs(classes_now()) do if not l.base[c] then found = {c, b} end end
  l.wait = l.wait + 1
  if found or l.wait > 60 then
    local files = {}
    if found then
      for _, name in ipairs(param.get_names(found[2])) do
        local kind = param.get_type(found[2], name)
        local lower = string.lower(name)
        if kind == "file_name" or ((kind == "string" or kind == "reference") and
            (string.find(lower, "filename", 1, true) or string.sub(lower, -5) == "_file")) then
          files[#files + 1] = name
        end
      end
    end
    qvk.print("E2E class " .. l.label .. "|" .. (found and found[1] or "") .. "|" .. table.concat(files, ","))
    l.wait = nil
    l.i = l.i + 1
  end
  return
end
l.base = classes_now()
param.set(layer, "bdd", l.i)
l.label = param.get_str(layer, "bdd")
l.wait = 0
)LUA";

struct listing {
    std::vector<class_entry> classes;
    std::string log;
};

const listing& classes_once()
{
    static listing result;
    static std::once_flag once;
    std::call_once(once, [] {
        xvfb_server server;
        if (server.name().empty())
            return;
        start_copy run(shipped_show::kept);
        if (!run.ok())
            return;
        run.set_script(listing_script);
        child_process program({binary()}, run.start(), run.log(), server.name());
        log_shows(program, run.log(), "E2E listed", 300);
        program.wait(QUIT_SECONDS);
        result.log = read_text(run.log());
        std::istringstream in(result.log);
        const std::string key = "E2E class ";
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(key);
            if (at == std::string::npos)
                continue;
            std::vector<std::string> fields;
            std::stringstream parts(line.substr(at + key.size()));
            for (std::string f; std::getline(parts, f, '|');)
                fields.push_back(f);
            fields.resize(3);
            class_entry e{fields[0], fields[1], {}};
            std::stringstream files(fields[2]);
            for (std::string f; std::getline(files, f, ',');)
                if (!f.empty())
                    e.file_names.push_back(f);
            result.classes.push_back(e);
        }
    });
    return result;
}

enum class file_case { defaults, missing, garbage };

// Extensions the file-name parameters take in turn, one a second, after
// the one their value had (a module may choose its reader by the name): a
// failure tried at every frame floods within any of those seconds.
const char* const file_extensions[] = {".dat", ".bvh", ".png", ".obj", ".fbx", ".wav", ".avi", ".csv"};

// The lines after the demo's main script: once the module exists, "E2E
// module made"; then, for the file cases, each second each of its
// file-name parameters names a missing file or a file of garbage bytes
// that the script writes, with the next extension, and "E2E files done"
// after the last.
std::string class_script(const class_entry& c, file_case files, const std::string& user)
{
    // The scene layer's own module (another object of the class may exist).
    std::string s = "local e2e_layer = qvk.obj.get_from_top_by_class_no_error(\"layer\")\n"
                    "local m = e2e_layer and qvk.obj.get_down_by_class_no_error(e2e_layer, \"" + c.name + "\")\n"
                    "if not e2e_made then\n"
                    "  if m then\n"
                    "    e2e_made = true\n"
                    "    qvk.print(\"E2E module made\")\n"
                    "  end\n"
                    "elseif not e2e_done then\n";
    if (files == file_case::defaults) {
        s += "  e2e_done = true\n";
    } else {
        s += "  local t = qvk.time.get_time_now()\n"
             "  if m and t >= (e2e_next or 0) then\n"
             "    if not e2e_exts then\n"
             "      e2e_exts = {}\n";
        for (const std::string& name : c.file_names)
            s += "      local own = string.match(param.get_str(m, \"" + name + "\"), \"%.[%w]+$\")\n"
                 "      if own then e2e_exts[#e2e_exts + 1] = own end\n";
        for (const char* ext : file_extensions)
            s += std::string("      e2e_exts[#e2e_exts + 1] = \"") + ext + "\"\n";
        s += "      e2e_step = 0\n"
             "      local bytes = {}\n"
             "      for i = 0, 4095 do bytes[#bytes + 1] = string.char((i * 131 + 17) % 251) end\n"
             "      e2e_bytes = table.concat(bytes)\n"
             "    end\n"
             "    e2e_step = e2e_step + 1\n"
             "    e2e_next = t + 1\n"
             "    local ext = e2e_exts[e2e_step]\n"
             "    if not ext then\n"
             "      e2e_done = true\n"
             "      qvk.print(\"E2E files done\")\n"
             "    else\n"
             "      local rows = {}\n"
             // The module is switched on, as a user who gives it a file does.
             "      if param.get_index_no_error(m, \"active\") then rows[1] = \"\\tactive = ON ;\\n\" end\n";
        for (const std::string& name : c.file_names) {
            s += "      do\n"
                 "        local path = \"" + user + "/e2e_" + name + "\" .. ext\n";
            if (files == file_case::garbage)
                s += "        local f = io.open(path, \"wb\") f:write(e2e_bytes) f:close()\n";
            s += "        rows[#rows + 1] = \"\\t" + name + " = \\\"\" .. path .. \"\\\" ;\\n\"\n"
                 "      end\n";
        }
        // The module's file, loaded as a show loads it.
        s += "      local file = \"" + user + "/e2e_module.txt\"\n"
             "      local f = io.open(file, \"wb\")\n"
             "      f:write(\"" + c.name + " ( Version 0 )\\n\\t{\\n\" .. table.concat(rows) .. \"\\t}\\n\")\n"
             "      f:close()\n"
             "      qvk.obj.load(m, file)\n";
        s += "    end\n"
             "  end\n";
    }
    s += "end\n";
    return s;
}

struct run_result {
    std::string label;
    std::vector<std::string> faults;
    double rate = 0;
};

run_result run_class(const class_entry& c, file_case files, const demo_baseline& demo)
{
    run_result r{c.label + " (" + c.name + ")", {}};
    auto fault = [&](const std::string& what) { r.faults.push_back(what); };
    xvfb_server server;
    if (server.name().empty()) {
        fault("Xvfb could not be started");
        return r;
    }
    start_copy run(shipped_show::kept);
    if (!run.ok()) {
        fault("no copy of the start folder");
        return r;
    }
    // The optional subsystems a class may use are allowed (OpenCL).
    write_text(run.user() + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\topencl_allow = ON ;\n\t}\n");
    demo_class_write(run, c.name, "", "", class_script(c, files, run.user()));
    const std::string log = run.log();
    const std::string errors = run.path() + "/standard_error.txt";
    child_process program({binary()}, run.start(), log, server.name(), errors);
    if (!program.started()) {
        fault("not started");
        return r;
    }
    if (!log_shows(program, log, "E2E module made", 120)) {
        fault(program.running() ? "the module was not made" : "ended before its module was made");
    } else if (files != file_case::defaults && !log_shows(program, log, "E2E files done", 120)) {
        fault(program.running() ? "the file names were not all given" : "ended while its files were given");
    } else {
        const int rates = static_cast<int>(demo_rates(read_text(log)).size());
        if (!log_shows(program, log, "E2E rate ", 120, rates + (files == file_case::defaults ? RUN_SECONDS : 1)))
            fault(program.running() ? "no frame rate said" : "ended while running");
    }
    const bool running = program.running();
    if (running)
        program.signal(SIGTERM);
    if (running && !program.wait(QUIT_SECONDS))
        fault("did not quit within the quit bound");
    else if (program.exit_code() != 0)
        fault("ended with status " + std::to_string(program.exit_code()) + " (-1: a signal)");
    const std::string text = read_text(log);
    // The frame rate while the module runs: the seconds after it was made.
    const size_t made = text.find("E2E module made");
    const double rate = made == std::string::npos ? 0 : demo_rate_median(text.substr(made), 0);
    r.rate = rate;
    if (const double demo_rate = demo_rate_to_compare(demo, rate, RATE_SHARE_MIN); rate < RATE_SHARE_MIN * demo_rate)
        fault("frame rate " + std::to_string(rate) + " where the demo keeps " + std::to_string(demo_rate));
    // Each file name given is a change the module may answer once.
    const int changes = files == file_case::defaults
                            ? 0
                            : static_cast<int>(std::size(file_extensions) + c.file_names.size());
    for (const auto& [line, count] : masked_counts(text)) {
        const auto in_demo = demo.lines.find(line);
        const int base = in_demo == demo.lines.end() ? 0 : in_demo->second;
        if (count > base + changes + LINE_EXTRA_MAX)
            fault(std::to_string(count) + " times (the demo: " + std::to_string(base) + "): " + line);
    }
    // The lines that did not come through the print layer.
    for (const auto& [line, count] : masked_counts(read_text(errors)))
        if (count > STRAY_LINE_TIMES_MAX && line.find_first_not_of(" \t\r") != std::string::npos)
            fault(std::to_string(count) + " times not through the print layer: " + line);
    if (!r.faults.empty())
        r.faults.push_back("log tail:\n" + tail_of(text, 1500));
    return r;
}

void run_every_class(file_case files)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const demo_baseline& demo = demo_baseline_once();
    if (!demo.ok)
        QVK_DISPLAY_MISSING("the demo could not be run for its frame rate");
    const listing& list = classes_once();
    // The program lists its classes: dozens of them, each with its name.
    ASSERT_GE(list.classes.size(), 20u) << tail_of(list.log);
    std::vector<class_entry> chosen;
    for (const class_entry& c : list.classes) {
        EXPECT_FALSE(c.name.empty()) << "no module made for the class " << c.label;
        if (c.name.empty())
            continue;
        if (files == file_case::defaults || !c.file_names.empty())
            chosen.push_back(c);
    }
    if (files != file_case::defaults) {
        ASSERT_FALSE(chosen.empty()) << "no class has a file-name parameter\n" << tail_of(list.log);
    }
    std::vector<run_result> results(chosen.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < AT_ONCE; w++)
        workers.emplace_back([&] {
            for (size_t i = next++; i < chosen.size(); i = next++)
                results[i] = run_class(chosen[i], files, demo);
        });
    for (std::thread& t : workers)
        t.join();
    for (const run_result& r : results)
        for (const std::string& f : r.faults)
            ADD_FAILURE() << r.label << ": " << f;
    // What was run, the slowest first.
    std::sort(results.begin(), results.end(), [](const run_result& a, const run_result& b) { return a.rate < b.rate; });
    std::printf("%zu classes run; the demo keeps %.1f frames a second; the slowest:", results.size(), demo.rate);
    for (size_t i = 0; i < results.size() && i < 5; i++)
        std::printf(" %s %.1f;", results[i].label.c_str(), results[i].rate);
    std::printf("\n");
}

}  // namespace

TEST(EveryClassEndToEnd, EachClassWithItsDefaults)
{
    run_every_class(file_case::defaults);
}

TEST(EveryClassEndToEnd, EachFileParameterNamingAMissingFile)
{
    run_every_class(file_case::missing);
}

TEST(EveryClassEndToEnd, EachFileParameterNamingGarbageBytes)
{
    run_every_class(file_case::garbage);
}
