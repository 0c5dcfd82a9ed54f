// Every kind of hook a layer's flock and its multiple node run (a boid's
// creation and its death, the universe heard, the repulse question, the
// multiple node's copy hook), the main script's frame function, a trax's Lua
// function and a "/qvk/lua" OSC text the program receives, each asking each
// structural change on what its caller holds: the delete of a flock the
// script made, its move under the running layer, a load of the running
// layer that replaces its flock, a new module in the slot of the running
// module, and the container changes on the flock the layer updates (its
// pool made again at another size, every boid killed). In the real
// program, one show per case: the change is not refused (the refusals for
// running are gone), it is seen at once where the rule says so (a deleted
// or replaced object is gone for the script; a moved one stays where it was
// till the step ends), it is seen done after the step, and the program
// quits with status 0.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "common/free_port.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

constexpr double RUN_SECONDS = 180;

// Where a hook kind's body runs: in a hook the group's script defines, in
// the main script's frame, in a trax's Lua function, in a "/qvk/lua" text
// the main script sends to the program's own port, or in the event hook
// (the pointer moved over the program's window).
enum class site { group, main, trax, osc, event };

struct hook_kind {
    const char* name;
    const char* head;  // the hook's definition up to its body (group hooks)
    const char* tail;  // and after it
    const char* setup; // run every frame once the flock is set up, before the hook
    site where = site::group;
};

const hook_kind hook_kinds[] = {
    {"create", "poid.hook_do_create = function(set_id, id)\n", "end\n", ""},
    // The flock's boids all die now and then (the script's kill), each
    // calling the hook.
    {"kill", "poid.hook_do_kill = function(set_id, id)\n", "end\n",
     "if frames % 20 == 0 then poid.kill_all(qvk.obj.get_down_by_class_no_error(LAYER, 'bdd_boid')) end\n"},
    {"set_universe", "poid.hook_set_universe = function(u)\n", "end\n", ""},
    {"is_repulse", "poid.hook_is_repulse = function(i, j)\n", "return 1\nend\n", ""},
    {"draw_multiple copy", "qvk.bdd.hook_draw_multiple = function(i)\n", "end\n", ""},
    {"main script frame", "", "", "", site::main},
    {"trax function", "", "", "", site::trax},
    {"OSC /qvk/lua text", "", "", "", site::osc},
};

// The event hook's kind, run under a display of its own for each case (the
// pointer moves there).
const hook_kind event_kind = {"event hook", "", "", "", site::event};

struct change_kind {
    const char* name;
    const char* body;   // once, inside the hook: prints "E2E now <...>"
    const char* after;  // an expression the main script prints after the step
    const char* now_seen;
    const char* after_seen;
};

const change_kind change_kinds[] = {
    {"delete", "qvk.obj.delete(B)\nqvk.print('E2E now ' .. tostring(qvk.obj.is_ref_no_error(B)))\n",
     "tostring(qvk.obj.is_ref_no_error(B))", "E2E now false", "E2E after false"},
    {"set_root", "qvk.obj.set_root(B, LAYER)\nqvk.print('E2E now ' .. tostring(qvk.obj.get_root(B) == LAYER))\n",
     "tostring(qvk.obj.get_root(B) == LAYER)", "E2E now false", "E2E after true"},
    {"load that replaces",
     "OLD = qvk.obj.get_down_by_class_no_error(LAYER, 'bdd_boid')\n"
     "qvk.obj.load(LAYER, '<user>/again.layer')\n"
     "qvk.print('E2E now ' .. tostring(qvk.obj.is_ref_no_error(OLD)))\n",
     "tostring(qvk.obj.get_down_by_class_no_error(LAYER, 'bdd_boid') ~= nil and not qvk.obj.is_ref_no_error(OLD))",
     "E2E now false", "E2E after true"},
    {"new_module",
     "M = qvk.obj.get_root(qvk.obj.get_root(LAYER))\n"
     "qvk.modules.new_module(qvk.modules.get_cur(), 1, '')\n"
     "qvk.print('E2E now ' .. tostring(qvk.obj.is_ref_no_error(M)))\n",
     "tostring(qvk.obj.is_ref_no_error(M))", "E2E now false", "E2E after false"},
    // The container changes a script can ask on the layer's flock, the
    // object the layer updates: its pool made again at another size, and
    // every boid killed.
    {"pool resize",
     "FL = qvk.obj.get_down_by_class_no_error(LAYER, 'bdd_boid')\n"
     "param.set(FL, 'nb_allocated', 64)\n"
     "qvk.print('E2E now ' .. tostring(param.get(FL, 'nb_allocated')))\n",
     "tostring(qvk.obj.is_ref_no_error(FL) and param.get(FL, 'nb_allocated'))", "E2E now 64", "E2E after 64"},
    {"kill_all",
     "FL = qvk.obj.get_down_by_class_no_error(LAYER, 'bdd_boid')\n"
     "poid.kill_all(FL)\n"
     "qvk.print('E2E now ' .. tostring(qvk.obj.is_ref_no_error(FL)))\n",
     "tostring(qvk.obj.is_ref_no_error(FL))", "E2E now true", "E2E after true"},
};

struct matrix_case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string script;
    std::vector<std::string> lines;
};

const char* const LAYER_ROWS = "\tuse_bdd = update_and_draw ;\n\tbdd = \"EXTERNAL\" ;\n\tuse_multiple = Owner ;\n";

// A global trax that drives the modules' last slot row with what its Lua
// function `e2e_fn` gives.
const char* const TRAX_LUA = "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = LUA ;\n\tName = \"e2e_fn\" ;\n\t}\n";

matrix_case make_case(const hook_kind& h, const change_kind& c)
{
    const std::string once = std::string("if not TRIED then\nTRIED = true\n") + c.body + "end\n";
    std::vector<std::pair<std::string, std::string>> files =
        boid_show(std::string(h.setup) +
                  (h.where == site::group ? std::string(h.head) + once + h.tail : std::string("READY = true\n")));
    files.push_back({"again.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n" + std::string(LAYER_ROWS) + "\t}\n"});
    files.push_back({"again.boid", "bdd_boid ( Version 0 )\n\t{\n\t}\n"});
    std::string script = "e2e_n = (e2e_n or 0) + 1\n"
                         "TRIED = TRIED or false\n"
                         "READY = READY or false\n"
                         "OLD = OLD or false\n"
                         "M = M or false\n"
                         "FL = FL or false\n"
                         "if e2e_n == 1 then B = qvk.obj.create_by_cid('bdd_boid') end\n"
                         "if B and qvk.obj.is_ref_no_error(B) then qvk.obj.update(B) end\n";
    switch (h.where) {
    case site::group: break;
    case site::main: script += "if READY and e2e_n >= 30 then\n" + once + "end\n"; break;
    case site::trax:
        files.push_back({"default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n"});
        files.push_back({"default.01.trax", TRAX_LUA});
        script += "function e2e_fn()\nif READY and e2e_n >= 30 then\n" + once + "end\nreturn 9\nend\n";
        break;
    case site::event:
        files.push_back({"default.lua_master", "lua_master ( Version 0 )\n\t{\n\thook_event = ON ;\n\t}\n"});
        script += "EVENT = { hook = function(...)\nif READY and e2e_n >= 30 then\n" + once + "end\nreturn false\nend }\n";
        break;
    case site::osc: {
        // Link 0 sends to the program's own port, chosen before it starts.
        const int port = qvk_test::free_port();
        files.push_back({"../net/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n"});
        files.push_back({"../net/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                                   "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                                       std::to_string(port) + " ;\n\t}\n"});
        script += "if READY and e2e_n >= 30 and not TRIED and e2e_n % 10 == 0 then\n"
                  "qvk.net.osc_send_no_bundle(0, '/qvk/lua', [==[" +
                  once + "]==])\nend\n";
        break;
    }
    }
    script += std::string("if TRIED and not AFTER then AFTER = e2e_n end\n"
                          "if AFTER and e2e_n == AFTER + 2 then qvk.print('E2E after ' .. ") +
              c.after +
              ") end\n"
              "if e2e_n == 900 or (AFTER and e2e_n == AFTER + 5) then\n"
              "  qvk.print('E2E quit') qvk.os.exit(false, false)\n"
              "end\n";
    return {std::string(h.name) + " x " + c.name, files, script, {c.now_seen, c.after_seen, "E2E quit"}};
}

TEST(StepMatrixEndToEnd, EveryHookKindWithEveryChangeOnWhatItsCallerHolds)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    std::vector<matrix_case> cases;
    for (const hook_kind& h : hook_kinds)
        for (const change_kind& c : change_kinds)
            cases.push_back(make_case(h, c));
    // Four programs at a time.
    const size_t n = cases.size();
    std::vector<std::string> logs(n);
    std::vector<int> codes(n, -3);
    for (size_t first = 0; first < n; first += 4) {
        std::vector<std::thread> runs;
        for (size_t i = first; i < n && i < first + 4; i++)
            runs.emplace_back([&, i] {
                codes[i] = run_show_to_end(server.name(), cases[i].files, cases[i].script, RUN_SECONDS, &logs[i]);
            });
        for (std::thread& t : runs)
            t.join();
    }
    for (size_t i = 0; i < n; i++) {
        const matrix_case& c = cases[i];
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << tail_of(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_EQ(count_of(logs[i], line), 1) << c.name << ": \"" << line << "\"\n" << tail_of(logs[i]);
        for (const char* line : {"while it runs", "can't delete", "can't move", "can't replace", "AddressSanitizer"})
            EXPECT_EQ(logs[i].find(line), std::string::npos) << c.name << ": \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
    }
}

TEST(StepMatrixEndToEnd, TheEventHookWithEveryChangeOnWhatItsCallerHolds)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    std::vector<matrix_case> cases;
    for (const change_kind& c : change_kinds)
        cases.push_back(make_case(event_kind, c));
    // Three programs at a time, each under its own display whose pointer
    // goes to and fro over the window until the program has ended.
    const size_t n = cases.size();
    std::vector<std::string> logs(n);
    std::vector<int> codes(n, -3);
    for (size_t first = 0; first < n; first += 3) {
        std::vector<std::thread> runs;
        for (size_t i = first; i < n && i < first + 3; i++)
            runs.emplace_back([&, i] {
                xvfb_server server;
                if (server.name().empty())
                    return;
                std::atomic<bool> ended{false};
                std::thread pointer([&] {
                    for (int k = 0; !ended; k++)
                        xdotool(server.name(), {"mousemove", k % 2 ? "300" : "400", k % 2 ? "300" : "350"});
                });
                codes[i] = run_show_to_end(server.name(), cases[i].files, cases[i].script, RUN_SECONDS, &logs[i]);
                ended = true;
                pointer.join();
            });
        for (std::thread& t : runs)
            t.join();
    }
    for (size_t i = 0; i < n; i++) {
        const matrix_case& c = cases[i];
        if (codes[i] == -3)
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << tail_of(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_EQ(count_of(logs[i], line), 1) << c.name << ": \"" << line << "\"\n" << tail_of(logs[i]);
        for (const char* line : {"while it runs", "can't delete", "can't move", "can't replace", "AddressSanitizer"})
            EXPECT_EQ(logs[i].find(line), std::string::npos) << c.name << ": \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
    }
}

}  // namespace
