// Structural changes asked under a step wait for its end, in the real
// program: a script, a hook or a load that deletes or replaces what the
// running step holds (the flock a repulse hook is asked about, the points
// module a flock feeds from its create hook, the trax whose own function
// loads its traxs again and so deletes it, the flock feeding the points
// module a multiple node copies, deleted by the node's copy hook inside
// that walk over the dots, the curve the node copies with 5,000 control
// points pushed from that hook, the module a layer reload
// replaces, 200 times over) sees it gone at once, no refusal is said, the
// object is freed once the outermost step ends (a read of it after the free
// is a crash, or a sanitizer report in the AddressSanitizer build), and the
// program quits through its quit with status 0. Each case runs on a show of
// its own under one Xvfb.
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

struct step_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // user folder file, text
    std::string script;                                      // the main script
    std::vector<std::string> lines;                          // each said in the log
    std::vector<std::string> absent = {};                    // and these never
};

// Two flocks the main script makes and updates each frame (A then B), A
// asking its script whether it repulses B's boids; `hook` is the body of
// the hooks' first call (MARK set once it ran).
std::string two_flocks(const std::string& setup, const std::string& hooks)
{
    return "e2e_n = (e2e_n or 0) + 1\n"
           "MARK = MARK or false\n"
           "DONE = DONE or false\n"
           "if e2e_n == 1 then\n"
           "  A = qvk.obj.create_by_cid('bdd_boid')\n"
           "  B = qvk.obj.create_by_cid('bdd_boid')\n"
           "  for _, m in ipairs({A, B}) do\n"
           "    param.set(m, 'nb_allocated', 4000)\n"
           "    param.set(m, 'birth_size_factor', 1)\n"
           "    param.set(m, 'box_type', 3)\n"
           "    param.set(m, 'box_size_factor', 1)\n"
           "    param.set(m, 'repulse_distance', 0.3)\n"
           "  end\n"
           "  param.set(A, 'id', 1)\n"
           "  param.set(B, 'id', 2)\n" +
           setup + hooks +
           "end\n"
           "if A and qvk.obj.is_ref_no_error(A) then qvk.obj.update(A) end\n"
           "if B and qvk.obj.is_ref_no_error(B) then qvk.obj.update(B) end\n"
           "if P and qvk.obj.is_ref_no_error(P) then qvk.obj.update(P) end\n"
           "if MARK and not DONE then DONE = e2e_n end\n"
           "if e2e_n == 600 or (DONE and e2e_n == DONE + 10) then\n"
           "  qvk.print('E2E quit') qvk.os.exit(false, false)\n"
           "end\n";
}

// The demo's one-layer show whose layer loads a module file of its own.
const char* const GENE = "bdd_gene ( Version 0 )\n\t{\n\t}\n";

// A global trax that drives the modules' last slot row with what its Lua
// function `e2e_fn` gives.
const char* const TRAX_LUA = "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = LUA ;\n\tName = \"e2e_fn\" ;\n\t}\n";


// A show whose one layer draws its module `bdd` as copies of its own
// multiple node; the group's script runs `setup` once the layer's module is
// there (BDD is it), then defines the node's copy hook whose first call runs
// `hook` (TRIED set then). The main script prints `after` two frames after
// and quits.
std::pair<std::vector<std::pair<std::string, std::string>>, std::string> copy_show(const std::string& bdd,
                                                                                   const std::string& setup,
                                                                                   const std::string& each,
                                                                                   const std::string& hook,
                                                                                   const std::string& after)
{
    std::vector<std::pair<std::string, std::string>> files = show_files(
        "",
        std::string(SCRIPT_OWNER) +
            "frames = (frames or 0) + 1\n"
            "TRIED = TRIED or false\n"
            "LAYER = qvk.obj.get_branchs_by_class(owner, 'layer')[1]\n"
            "if frames == 2 then param.set(LAYER, 'bdd', '" + bdd + "') end\n"
            "if frames > 2 and not BDD then\n"
            "  BDD = qvk.obj.get_down_by_class_no_error(LAYER, '" + bdd + "')\n"
            "  if BDD then\n" + setup + "  end\n"
            "end\n" + each +
            "if BDD and frames == 30 then\n"
            "  qvk.bdd.hook_draw_multiple = function(i)\n"
            "    if not TRIED then\n"
            "      TRIED = true\n" + hook + "    end\n"
            "  end\n"
            "end\n",
        "\tuse_bdd = update_and_draw ;\n\tbdd = \"EXTERNAL\" ;\n\tuse_multiple = Owner ;\n");
    files.push_back({"shows/show1/grpA/fx_a.multiple",
                     "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\t}\n"});
    const std::string script = "e2e_n = (e2e_n or 0) + 1\n"
                               "TRIED = TRIED or false\n"
                               "if TRIED and not AFTER then AFTER = e2e_n end\n"
                               "if AFTER and e2e_n == AFTER + 2 then qvk.print('E2E after ' .. " + after + ") end\n"
                               "if e2e_n == 900 or (AFTER and e2e_n == AFTER + 5) then\n"
                               "  qvk.print('E2E quit') qvk.os.exit(false, false)\n"
                               "end\n";
    return {files, script};
}

std::vector<step_case> step_cases()
{
    const std::string demo_layer = read_text(run_folder() + "/QVKKernel/Dev/QVKUser/user/demo/scene/fx_a.layer");
    // A flock feeding the points module whose dots the node copies, deleted
    // by the copy hook inside that walk.
    const auto [fed, fed_script] = copy_show(
        "bdd_point",
        "    F = qvk.obj.create_by_cid('bdd_boid')\n"
        "    param.set(F, 'nb_allocated', 32)\n"
        "    param.set(F, 'nb_alive_min', 16)\n"
        "    param.set(F, 'nb_alive_max', 16)\n"
        "    param.set(F, 'feed_bdd_point', 1)\n",
        "if F and qvk.obj.is_ref_no_error(F) then qvk.obj.update(F) end\n",
        "      qvk.obj.delete(F)\n"
        "      qvk.print('E2E flock gone ' .. tostring(not qvk.obj.is_ref_no_error(F)))\n",
        "tostring(qvk.obj.is_ref_no_error(F))");
    // The curve whose control points the node copies, 5,000 more pushed by
    // the copy hook inside that walk.
    const auto [curve, curve_script] = copy_show(
        "bdd_curve_3d",
        "    param.set(BDD, 'draw_all_curves', 1)\n"
        "    for k = 1, 8 do qvk.bdd.push_control_point_back(BDD, 1, k * 0.1, 0, 0) end\n",
        "",
        "      for k = 1, 5000 do qvk.bdd.push_control_point_back(BDD, 1, k * 0.001, 1, 0) end\n"
        "      qvk.print('E2E points now ' .. qvk.bdd.get_control_point_nb(BDD, 1))\n",
        "qvk.bdd.get_control_point_nb(BDD, 1)");
    return {
        {"a copy hook deleting the flock that feeds the points module being copied",
         fed,
         fed_script,
         {"E2E flock gone true", "E2E after false", "E2E quit"}},
        {"a copy hook pushing 5,000 control points onto the curve being copied",
         curve,
         curve_script,
         {"E2E points now 5008", "E2E after 5008", "E2E quit"}},
        {"a repulse hook deleting the other flock it is asked about",
         {},
         two_flocks("  param.set(A, 'nb_alive_min', 1)\n  param.set(A, 'nb_alive_max', 1)\n"
                    "  param.set(A, 'repulse_by_other', 1)\n  param.set(A, 'repulse_do_lua', 1)\n"
                    "  param.set(B, 'nb_alive_min', 400)\n  param.set(B, 'nb_alive_max', 400)\n",
                    "  poid.hook_is_repulse = function(i, j)\n"
                    "    if not MARK and B and (i == 2 or j == 2) then\n"
                    "      MARK = true\n"
                    "      qvk.obj.delete(B)\n"
                    "      qvk.print('E2E other flock gone ' .. tostring(not qvk.obj.is_ref_no_error(B)))\n"
                    "    end\n"
                    "    return 1\n"
                    "  end\n"),
         {"E2E other flock gone true", "E2E quit"}},
        {"a create hook deleting the points module its flock feeds",
         {},
         two_flocks("  P = qvk.obj.create_by_cid('bdd_point')\n"
                    "  qvk.obj.update(P)\n"
                    "  param.set(A, 'feed_bdd_point', 1)\n"
                    "  param.set(A, 'nb_alive_min', 200)\n  param.set(A, 'nb_alive_max', 200)\n",
                    "  poid.hook_do_create = function(set_id, id)\n"
                    "    if not MARK and P then\n"
                    "      MARK = true\n"
                    "      qvk.obj.delete(P)\n"
                    "      qvk.print('E2E points gone ' .. tostring(not qvk.obj.is_ref_no_error(P)))\n"
                    "    end\n"
                    "  end\n"),
         {"E2E points gone true", "E2E quit"}},
        {"a trax whose function loads its traxs again, its own slot's file unreadable",
         {{"default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n"},
          {"default.01.trax", TRAX_LUA},
          {"again.01.trax", "not a file of rows\n"}},
         "e2e_n = (e2e_n or 0) + 1\n"
         "MARK = MARK or false\n"
         "CALLS = CALLS or 0\n"
         "function e2e_fn()\n"
         "  CALLS = CALLS + 1\n"
         "  if not MARK then\n"
         "    MARK = e2e_n\n"
         "    local t = qvk.get_caller()\n"
         "    qvk.obj.load(qvk.obj.get_root(t), '<user>/again.traxs')\n"
         "    qvk.print('E2E trax gone ' .. tostring(not qvk.obj.is_ref_no_error(t)))\n"
         "  end\n"
         "  return 9\n"
         "end\n"
         "if MARK and e2e_n == MARK + 10 then\n"
         "  qvk.print('E2E called again ' .. tostring(CALLS > 1))\n"
         "end\n"
         "if e2e_n == 600 or (MARK and e2e_n == MARK + 12) then\n"
         "  qvk.print('E2E quit') qvk.os.exit(false, false)\n"
         "end\n",
         {"E2E trax gone true", "Error loading", "E2E called again false", "E2E quit"}},
        {"a layer loaded again 200 times keeps one module instance",
         {
             {"default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n"},
             {"shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n"},
             {"shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n"},
             {"shows/show1/grpA/fx.layers_param",
              "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_A\" ;\n\tLayer_A = ON ;\n\t}\n"},
             {"shows/show1/grpA/fx_a.layer", demo_layer},
             {"rel.layer", demo_layer},
             {"rel.bdd_gene", GENE}},
         "e2e_n = (e2e_n or 0) + 1\n"
         "local group = qvk.obj.get_from_top_by_class_no_error('layers')\n"
         "if group == nil then return end\n"
         "local layer = qvk.obj.get_branchs_by_class(group, 'layer')[1]\n"
         "if e2e_n == 5 then\n"
         "  for i = 1, 200 do qvk.obj.load(layer, '<user>/rel.layer') end\n"
         "end\n"
         "if e2e_n == 7 then\n"
         "  qvk.print('E2E instances ' .. #qvk.obj.get_branchs_by_class(layer, 'bdd_gene'))\n"
         "end\n"
         "if e2e_n == 10 then qvk.print('E2E quit') qvk.os.exit(false, false) end\n",
         {"E2E instances 1", "E2E quit"}, {"Error loading", "Can't find parameter"}},
    };
}

TEST(StepDeferEndToEnd, AChangeAskedUnderAStepTakesEffectAtItsEnd)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::vector<step_case> cases = step_cases();
    const size_t n = cases.size();
    std::vector<std::string> logs(n);
    std::vector<int> codes(n, -3);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < n; i++)
        runs.emplace_back([&, i] {
            codes[i] = run_show_to_end(server.name(), cases[i].files, cases[i].script, RUN_SECONDS, &logs[i]);
        });
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < n; i++) {
        const step_case& c = cases[i];
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << tail_of(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_NE(logs[i].find(line), std::string::npos) << c.name << ": no \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
        std::vector<std::string> never = {"while it runs", "can't delete", "can't replace", "AddressSanitizer"};
        never.insert(never.end(), c.absent.begin(), c.absent.end());
        for (const std::string& line : never)
            EXPECT_EQ(logs[i].find(line), std::string::npos) << c.name << ": \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
    }
}

}  // namespace
