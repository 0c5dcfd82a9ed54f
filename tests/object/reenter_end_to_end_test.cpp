// Hooks and scripts that ask again for what is running them, in the real
// program: a quit asked by the quit's own hook is that quit (it ends once,
// with status 0; an exit asked there is that quit too: the quit saves and
// the application's exit comes once); a save asked by the save's own hook
// is that save (its files are written once); a script that draws or updates
// its own group, its module or the module list from inside their drawing
// is cut at the depth every route shares, with its line, and the show goes
// on. Each case runs on a show of its own under one Xvfb.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

// Seconds a program may take from its start to its end.
constexpr double RUN_SECONDS = 180;

struct reenter_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // user folder file, text
    std::string script;                                      // the main script
    std::vector<std::string> lines;                          // each said in the log
    std::vector<std::pair<std::string, int>> counted;        // a line, and how many times it is said
};

// The main script quits at frame 5 through `quit`, once `hooks` are set.
std::string quit_script(const std::string& hooks, const std::string& quit)
{
    return "e2e_n = (e2e_n or 0) + 1\n"
           "if e2e_n == 5 then\n" + hooks + "\n" + quit + "\nend\n";
}

// A script that draws or updates through `call` (from inside its own
// drawing or update) counts how deep it runs; the main script tells the
// deepest at frame 9, then goes on as frames_script.
std::string nesting_script(const std::string& call)
{
    return "e2e_d = (e2e_d or 0) + 1\n"
           "e2e_deepest = math.max(e2e_deepest or 0, e2e_d)\n" + call + "\ne2e_d = e2e_d - 1\n";
}
std::string deepest_script()
{
    return "e2e_d = 0\n"
           "if e2e_n == 9 then qvk.print(\"E2E deepest \" .. tostring(e2e_deepest)) end\n" + frames_script("");
}

// The outermost run, by the frame, and the 16 that scripts may nest in it.
const std::pair<std::string, int> SEVENTEEN_DEEP = {"E2E deepest 17", 1};

const reenter_case reenter_cases[] = {
    {"the quit's hook quitting",
     {},
     quit_script("qvk.hook_quit = function() qvk.print(\"E2E hook_quit\") qvk.os.quit(false, false, false, false) end",
                 "qvk.os.quit(false, false, false, false)"),
     {"stop::quit() asked again while the quit runs", "env_quit() is Done now calling exit."},
     {{"E2E hook_quit", 1}}},
    {"the quit's hook exiting before the quit's save",
     {},
     quit_script("qvk.hook_quit = function() qvk.print(\"E2E hook_quit\") qvk.os.exit(false, false) end",
                 "qvk.os.quit(false, true, false, false)"),
     {"stop::exit() asked again while the quit runs", "env_quit() is Done now calling exit."},
     {{"E2E hook_quit", 1}, {"Environment saved", 1},
      {"### DBG-> CALLBACK Exit with code 0 in core::app::callback_event_app_exit()", 1}}},
    {"the save's hook saving before it",
     {},
     frames_script("qvk.hook_env_save_before = function() qvk.print(\"E2E save hook\") qvk.save() end\n"
                   "qvk.save()\n"),
     {"qvk_env::save() asked again while the environment's save runs", "E2E frame 10", "E2E quit"},
     {{"E2E save hook", 1}, {"Environment saved", 1}}},
    {"the save's hook saving after it",
     {},
     frames_script("qvk.hook_env_save_after = function() qvk.print(\"E2E save hook\") qvk.save() end\n"
                   "qvk.save()\n"),
     {"qvk_env::save() asked again while the environment's save runs", "E2E frame 10", "E2E quit"},
     {{"E2E save hook", 1}, {"Environment saved", 1}}},
    {"a group's script drawing the module list",
     show_files("", nesting_script("qvk.obj.update_then_draw(qvk.obj.get_from_top_by_class(\"modules\"))")),
     deepest_script(),
     {"problem doing update_then_draw() -> modules recursion max allowed is 16", "E2E frame 10", "E2E quit"},
     {SEVENTEEN_DEEP}},
    {"a group's script drawing its group",
     show_files("", std::string(SCRIPT_OWNER) + nesting_script("qvk.obj.draw(owner)")),
     deepest_script(),
     {"n_obj::draw() : ", "is drawn by script inside its own drawing or update 16 deep: refused", "E2E frame 10",
      "E2E quit"},
     {SEVENTEEN_DEEP}},
    {"a module's script updating its module",
     show_files(std::string(SCRIPT_OWNER) + nesting_script("qvk.obj.update(owner)"), ""),
     deepest_script(),
     {"n_obj::update() : ", "is updated by script inside its own drawing or update 16 deep: refused",
      "E2E frame 10", "E2E quit"},
     {SEVENTEEN_DEEP}},
    {"a module's script updating its module through the module table",
     show_files(std::string(SCRIPT_OWNER) + nesting_script("qvk.bdd.update(owner)"), ""),
     deepest_script(),
     {"n_bdd_generic::update() : ", "is updated by script inside its own drawing or update 16 deep: refused",
      "E2E frame 10", "E2E quit"},
     {SEVENTEEN_DEEP}},
    {"a group's script drawing its group by update then draw",
     show_files("", std::string(SCRIPT_OWNER) + nesting_script("qvk.obj.update_then_draw(owner)")),
     deepest_script(),
     {"problem doing update_then_draw() -> layers recursion max allowed is 16", "E2E frame 10", "E2E quit"},
     {SEVENTEEN_DEEP}},
};

TEST(ReenterEndToEnd, WhatRunsAHookOrAScriptIsNotStartedAgainWithoutEnd)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    run_show_cases(server.name(), reenter_cases, RUN_SECONDS, [](const reenter_case& c) { return c.script; });
}

}  // namespace
