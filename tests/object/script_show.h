#pragma once
// Shows for the end-to-end cases of scripts that act on the objects running
// them: the main script's frames, a show of one module holding one layers
// group (each with its own script, or none), and one run of the real
// program to its end under a given display.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// Replaces every "<user>" of a text by the user folder.
inline std::string with_user(std::string text, const std::string& user)
{
    const std::string mark = "<user>";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + user.size()))
        text.replace(at, mark.size(), user);
    return text;
}

// The main script runs every frame: `body` at frame 5, then a line at
// frames 10 and 20 (the frames go on) and the quit at frame 20, or later
// while a case's script holds E2E_WAIT set for something that may take
// frames to come (the calls of a hook, counted), at frame 2000 at most.
inline std::string frames_script(const std::string& body)
{
    return "e2e_n = (e2e_n or 0) + 1\n"
           "if e2e_n == 5 then\n" + body + "\nend\n"
           "if e2e_n == 10 then qvk.print(\"E2E frame 10\") end\n"
           "if e2e_n >= 20 and not e2e_quitting and (not E2E_WAIT or e2e_n >= 2000) then\n"
           "  e2e_quitting = true qvk.print(\"E2E quit\") qvk.os.exit(false, false)\n"
           "end\n";
}

// A show of one module (its script switch `module_lua`) holding one layers
// group with its script on and its layer `fx_a.layer` (its rows
// `layer_rows`); `module_script` and `group_script` are the scripts' texts
// (empty: that wrapper does nothing).
inline std::vector<std::pair<std::string, std::string>> show_files(const std::string& module_script,
                                                                   const std::string& group_script,
                                                                   const std::string& layer_rows = "")
{
    const std::string wrap_on = "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"<user>/";
    std::vector<std::pair<std::string, std::string>> files = {
        {"default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n"},
        {"shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tmodule_lua = " +
                                                  std::string(module_script.empty() ? "OFF" : "ON") + " ;\n\t}\n"},
        {"shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n"},
        {"shows/show1/grpA/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = " +
                                                 std::string(group_script.empty() ? "OFF" : "ON") + " ;\n\t}\n"},
        {"shows/show1/grpA/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n" + layer_rows + "\t}\n"},
    };
    if (!module_script.empty()) {
        files.push_back({"shows/show1/default.lua_wrap", wrap_on + "module.lua\" ;\n\t}\n"});
        files.push_back({"module.lua", module_script});
    }
    if (!group_script.empty()) {
        files.push_back({"shows/show1/grpA/fx.lua_wrap", wrap_on + "group.lua\" ;\n\t}\n"});
        files.push_back({"group.lua", group_script});
    }
    return files;
}

// The object whose wrapper runs this script: the wrapper's parent.
inline const char* const SCRIPT_OWNER = "local owner = qvk.obj.get_root(qvk.get_caller())\n";

// A show whose one layer runs the boid module and draws its boids as copies
// of its own multiple node; the group's script sets the flock up over the
// first frames and then runs `hook`, which defines a script hook called from
// inside the layer's update or draw (LAYER is the layer).
inline std::vector<std::pair<std::string, std::string>> boid_show(const std::string& hook)
{
    std::vector<std::pair<std::string, std::string>> files = show_files(
        "",
        std::string(SCRIPT_OWNER) +
            "frames = (frames or 0) + 1\n"
            "TRIED = TRIED or false\n"
            "LAYER = qvk.obj.get_branchs_by_class(owner, \"layer\")[1]\n"
            "if frames == 2 then param.set(LAYER, \"bdd\", \"bdd_boid\") end\n"
            "if frames > 2 and not set then\n"
            "  local flock = qvk.obj.get_down_by_class_no_error(LAYER, \"bdd_boid\")\n"
            "  if flock then\n"
            "    param.set(flock, \"nb_allocated\", 32)\n"
            "    param.set(flock, \"nb_alive_min\", 16)\n"
            "    param.set(flock, \"nb_alive_max\", 16)\n"
            "    param.set(flock, \"repulse_do_lua\", 1)\n"
            "    set = frames\n"
            "  end\n"
            "end\n"
            "if set then\n" + hook + "\nend\n",
        "\tuse_bdd = update_and_draw ;\n\tbdd = \"EXTERNAL\" ;\n\tuse_multiple = Owner ;\n");
    files.push_back({"shows/show1/grpA/fx_a.multiple",
                     "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\t}\n"});
    return files;
}

// Runs a show to its end within `seconds`: the files written into the user
// folder ("<user>" replaced), `script` as the main script; the exit code
// (-1: it did not end in time, or a signal ended it), the log in *log.
inline int run_show_to_end(const std::string& display, const std::vector<std::pair<std::string, std::string>>& files,
                           const std::string& script, double seconds, std::string* log)
{
    start_copy run;
    if (!run.ok())
        return -2;
    for (const auto& [name, text] : files)
        write_text(run.user() + "/" + name, with_user(text, run.user()));
    run.set_script(with_user(script, run.user()));
    const int code = run_to_end({binary()}, run.start(), run.log(), display, seconds);
    *log = read_text(run.log());
    return code;
}

// Runs a table of show cases side by side, each to its end within
// `seconds` (its files, the main script `script_of(case)`), then checks
// each: a clean exit, every line of its `lines` said, each of its `counted`
// lines said so many times (by `times_said(log, line)`: its lines and the
// print layer's counts of their repeats, by default). A case has `name`,
// `files`, `lines` and `counted` (a line and its times).
inline int said_times_of_line(const std::string& log, const std::string& line)
{
    return said_times(log, line + "\n");
}

template <class Case, size_t N, class Script, class Times = int (*)(const std::string&, const std::string&)>
void run_show_cases(const std::string& display, const Case (&cases)[N], double seconds, Script script_of,
                    Times times_said = said_times_of_line)
{
    std::vector<std::string> logs(N);
    std::vector<int> codes(N, -3);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < N; i++)
        runs.emplace_back([&, i] { codes[i] = run_show_to_end(display, cases[i].files, script_of(cases[i]), seconds, &logs[i]); });
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < N; i++) {
        const Case& c = cases[i];
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << tail_of(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_NE(logs[i].find(line), std::string::npos) << c.name << ": no \"" << line << "\"\n"
                                                             << unexpected_error_lines(logs[i]) << tail_of(logs[i]);
        for (const auto& [line, times] : c.counted)
            EXPECT_EQ(times_said(logs[i], line), times) << c.name << ": \"" << line << "\"\n"
                                                               << tail_of(logs[i]);
    }
}

}  // namespace qvk_e2e
