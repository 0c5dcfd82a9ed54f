// Every kind of hook a layer's flock and its multiple node run (a boid's
// creation, the universe heard, the repulse question, the multiple node's
// copy hook) and the main script's frame function, each
// asking each structural change on what its caller holds: the delete of a
// flock the script made, its move under the running layer, a load of the
// running layer that replaces its flock, and a new module in the slot of
// the running module. In the real program, one show per case: the change
// is not refused (the refusals for running are gone), it is seen at once
// where the rule says so (a deleted or replaced object is gone for the
// script; a moved one stays where it was till the step ends), it is seen
// done after the step, and the program quits with status 0.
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

constexpr double RUN_SECONDS = 180;

struct hook_kind {
    const char* name;
    const char* head;  // the hook's definition up to its body ("" for the main script's frame)
    const char* tail;  // and after it
    const char* setup; // run once the flock is set up
};

const hook_kind hook_kinds[] = {
    {"create", "poid.hook_do_create = function(set_id, id)\n", "end\n", ""},
    {"set_universe", "poid.hook_set_universe = function(u)\n", "end\n", ""},
    {"is_repulse", "poid.hook_is_repulse = function(i, j)\n", "return 1\nend\n", ""},
    {"draw_multiple copy", "qvk.bdd.hook_draw_multiple = function(i)\n", "end\n", ""},
    {"main script frame", "", "", ""},
};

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
};

struct matrix_case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string script;
    std::vector<std::string> lines;
};

const char* const LAYER_ROWS = "\tuse_bdd = update_and_draw ;\n\tbdd = \"EXTERNAL\" ;\n\tuse_multiple = Owner ;\n";

matrix_case make_case(const hook_kind& h, const change_kind& c)
{
    const std::string once = std::string("if not TRIED then\nTRIED = true\n") + c.body + "end\n";
    const bool in_main = h.head[0] == 0;
    std::vector<std::pair<std::string, std::string>> files =
        boid_show(in_main ? std::string("READY = true\n") : std::string(h.setup) + h.head + once + h.tail);
    files.push_back({"again.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n" + std::string(LAYER_ROWS) + "\t}\n"});
    files.push_back({"again.boid", "bdd_boid ( Version 0 )\n\t{\n\t}\n"});
    std::string script = "e2e_n = (e2e_n or 0) + 1\n"
                         "TRIED = TRIED or false\n"
                         "READY = READY or false\n"
                         "OLD = OLD or false\n"
                         "M = M or false\n"
                         "if e2e_n == 1 then B = qvk.obj.create_by_cid('bdd_boid') end\n"
                         "if B and qvk.obj.is_ref_no_error(B) then qvk.obj.update(B) end\n";
    if (in_main)
        script += "if READY and e2e_n >= 30 then\n" + once + "end\n";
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

}  // namespace
