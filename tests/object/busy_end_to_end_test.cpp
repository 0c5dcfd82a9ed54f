// Objects whose own update, draw or script is running, in the real program:
// a script that deletes such an object, or one above it (a script wrapper
// deleting itself from its own run, a layers group's script deleting its
// group or its module or replacing the module above it, a module's script
// deleting or replacing its module, a boid hook deleting the layer whose
// update runs it, a multiple's draw hook deleting the layer whose draw runs
// it), is not refused for running: the object is gone at once for the
// script (its reference refused right after the call), it is freed when
// the outermost step ends, and the program goes on drawing frames and quits
// through its quit with status 0. Only a hold refuses (a layer its group
// holds), with the holder's line. Each case runs on a show of its own under
// one Xvfb.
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

struct busy_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // user folder file, text
    std::string script;                                      // the main script
    std::vector<std::string> lines;                          // each said in the log
};

// Said in no case: the refusals for running that the step's queue replaced.
const char* const NEVER[] = {"while it runs", "under it runs", "above it runs", "can't replace"};

// A hook's body: deletes the layer the first time it runs, and says whether
// the layer is still there (TRIED is declared by the group's script).
const char* const DELETE_LAYER_ONCE =
    "if not TRIED then\n"
    "  TRIED = true\n"
    "  qvk.obj.delete(LAYER)\n"
    "  qvk.print(qvk.obj.is_ref_no_error(LAYER) and \"E2E layer kept\" or \"E2E layer gone\")\n"
    "end\n";

const busy_case busy_cases[] = {
    {"a wrapper deleting itself from its own run",
     {{"self.lua_wrap", "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"<user>/self.lua\" ;\n\t}\n"},
      {"self.lua", "qvk.obj.delete(SELF)\nqvk.print(\"E2E self ran\")\n"}},
     frames_script("SELF = qvk.obj.create_by_cid(\"lua_wrap\", \"<user>/self.lua_wrap\")\n"
                   "qvk.obj.update_then_draw(SELF)\n"
                   "qvk.print(qvk.obj.is_ref_no_error(SELF) and \"E2E self kept\" or \"E2E self gone\")\n"),
     {"E2E self ran", "E2E self gone", "E2E frame 10", "E2E quit"}},
    {"a group's script deleting its group",
     show_files("", std::string(SCRIPT_OWNER) + "qvk.obj.delete(owner)\n"
                                         "qvk.print(qvk.obj.is_ref_no_error(owner) and \"E2E group kept\" or \"E2E group gone\")\n"),
     frames_script(""),
     {"delete_obj() can't delete Group_1 (", "Module_1 (", "holds it and deletes it", "E2E group kept", "E2E frame 10", "E2E quit"}},
    {"a group's script replacing the module that holds its group",
     show_files("", std::string(SCRIPT_OWNER) + "qvk.modules.new_module(qvk.modules.get_cur(), 1, \"\")\n"
                                         "qvk.print(qvk.obj.is_ref_no_error(owner) and \"E2E group kept\" or \"E2E group gone\")\n"),
     frames_script(""),
     {"E2E group gone", "E2E frame 10", "E2E quit"}},
    {"a module's script deleting its module",
     show_files(std::string(SCRIPT_OWNER) + "qvk.obj.delete(owner)\n"
                                     "qvk.print(qvk.obj.is_ref_no_error(owner) and \"E2E module kept\" or \"E2E module gone\")\n",
                ""),
     frames_script(""),
     {"delete_obj() can't delete Module_1 (", "Modules (", "holds it and deletes it", "E2E module kept", "E2E frame 10", "E2E quit"}},
    {"a module's script replacing its module's slot",
     show_files(std::string(SCRIPT_OWNER) + "local list = qvk.modules.get_cur()\n"
                                     "qvk.modules.new_module(list, 1, \"\")\n"
                                     "qvk.print(qvk.obj.is_ref_no_error(owner) and \"E2E module kept\" or \"E2E module gone\")\n",
                ""),
     frames_script(""),
     {"E2E module gone", "E2E frame 10", "E2E quit"}},
    {"a group's script deleting its module",
     show_files("", std::string(SCRIPT_OWNER) + "local module = qvk.obj.get_root(owner)\n"
                    "qvk.obj.delete(module)\n"
                    "qvk.print(qvk.obj.is_ref_no_error(module) and \"E2E module kept\" or \"E2E module gone\")\n"),
     frames_script(""),
     {"delete_obj() can't delete Module_1 (", "Modules (", "holds it and deletes it", "E2E module kept", "E2E frame 10", "E2E quit"}},
    {"a boid hook deleting the layer whose update runs it",
     boid_show(std::string("poid.hook_set_universe = function(u)\n") + DELETE_LAYER_ONCE + "end"),
     frames_script(""),
     {"delete_obj() can't delete Layer_A (", "Group_1 (", "holds it and deletes it", "E2E layer kept", "E2E frame 10", "E2E quit"}},
    {"a multiple's draw hook deleting the layer whose draw runs it",
     boid_show(std::string("qvk.bdd.hook_draw_multiple = function(i)\n") + DELETE_LAYER_ONCE + "end"),
     frames_script(""),
     {"delete_obj() can't delete Layer_A (", "Group_1 (", "holds it and deletes it", "E2E layer kept", "E2E frame 10", "E2E quit"}},
};

// Runs one case to its end: the exit code, and the log in *log.
int run_case(const std::string& display, const busy_case& c, std::string* log)
{
    return run_show_to_end(display, c.files, c.script, RUN_SECONDS, log);
}

TEST(BusyEndToEnd, ARunningObjectDeletedByItsScriptGoesAtOnceAndIsFreedAfterItsStep)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const size_t n = std::size(busy_cases);
    std::vector<std::string> logs(n);
    std::vector<int> codes(n, -3);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < n; i++)
        runs.emplace_back([&, i] { codes[i] = run_case(server.name(), busy_cases[i], &logs[i]); });
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < n; i++) {
        const busy_case& c = busy_cases[i];
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << tail_of(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_NE(logs[i].find(line), std::string::npos) << c.name << ": no \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
        for (const char* line : NEVER)
            EXPECT_EQ(logs[i].find(line), std::string::npos) << c.name << ": \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
    }
}

}  // namespace
