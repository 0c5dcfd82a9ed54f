// The real program with a user script that makes boid modules and updates
// them each frame, their hooks doing what a user may ask of them during the
// flock's step:
// - a parallel pass's contact hook calls Lua's built-ins and the program's
//   tables, none refused, and its error reaches the log with its text and
//   traceback;
// - the contact pair belongs to the hook's call: A's hook updates B (both
//   serial, each with a contact hook) and still finds its own pair after;
// - a kill hook kills every boid while one of them dies: each boid dies
//   once, each record once in the pool;
// - a flock whose motion is off gets a new pool and is updated: its counts
//   follow the new pool (no drawn boid of the old one);
// - a new pool asked by A's hook for B while A's pass runs over B's boids
//   is made when that pass ends.
// Each run ends by itself with status 0.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct step_case {
    const char* name;
    const char* once;               // at the first frame (A made)
    const char* each;               // each frame after A's update
    std::vector<std::string> seen;  // in the log
    std::vector<std::string> unseen;
};

// A flock A of 200 boids in a box, close enough to meet, its contact hook
// on and its rows on the parallel-for pool when PARALLEL is set.
const char* const FLOCK =
    "local function flock(m, n, parallel, id)\n"
    "  param.set(m, 'id', id or 1)\n"
    "  param.set(m, 'nb_allocated', n + 56)\n"
    "  param.set(m, 'nb_alive_min', n)\n"
    "  param.set(m, 'nb_alive_max', n)\n"
    "  param.set(m, 'birth_size_factor', 1)\n"
    "  param.set(m, 'box_type', 3)\n"
    "  param.set(m, 'box_size_factor', 1)\n"
    "  param.set(m, 'repulse_distance', 0.3)\n"
    "  param.set(m, 'contact_do_lua', 1)\n"
    "  if parallel then\n"
    "    param.set(qvk.obj.get_from_top_by_class('compute_master'), 'use_parallel', 1)\n"
    "    param.set(qvk.obj.get_from_top_by_class('master_boid'), 'parallel_allow', 1)\n"
    "    param.set(m, 'parallel_asked', 1)\n"
    "    param.set(m, 'parallel_min_nb_alive', 8)\n"
    "  end\n"
    "end\n";

// The script's own lines of a log, for a failure's message.
std::string script_lines(const std::string& log)
{
    std::string lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("E2E") != std::string::npos || line.find("LUA -") != std::string::npos)
            lines += line + "\n";
    return lines;
}

class BoidStepEndToEnd : public ::testing::TestWithParam<step_case> {};

TEST_P(BoidStepEndToEnd, TheFlocksStepHoldsWhatItsHooksAsk)
{
    const step_case& c = GetParam();
    QVK_E2E_OPEN(server, folder);
    folder.set_script(std::string("local n = (rawget(_G, 'e2e_frames') or 0) + 1\nrawset(_G, 'e2e_frames', n)\n") +
                      FLOCK +
                      "if n == 1 then\n"
                      "  A = qvk.obj.create_by_cid('bdd_boid')\n" +
                      c.once +
                      "end\n"
                      "if A then qvk.obj.update(A) end\n" +
                      c.each +
                      "if n == 600 or (DONE and n >= DONE + 5) then\n"
                      "  qvk.print('E2E end ' .. tostring(DONE ~= nil))\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120 * machine_load_factor()), 0)
        << c.name << "\n" << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const std::string& want : c.seen)
        EXPECT_NE(log.find(want), std::string::npos)
            << c.name << ": no \"" << want << "\"\n" << unexpected_error_lines(log) << script_lines(log);
    for (const std::string& not_want : c.unseen)
        EXPECT_EQ(log.find(not_want), std::string::npos)
            << c.name << ": \"" << not_want << "\"\n" << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E end true"), 1) << c.name << "\n" << tail_of(log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoidStepEndToEnd,
    ::testing::Values(
        step_case{"ParallelHookCallsTheBuiltinsAndItsErrorIsReported",
                  "  flock(A, 200, true)\n"
                  "  param.set(qvk.obj.get_from_top_by_class('lua_master'), 'traceback', 1)\n"
                  "  CALLS, REFUSED, BROKE = 0, 0, false\n"
                  "  poid.hook_do_contact = function(a, b)\n"
                  "    CALLS = CALLS + 1\n"
                  "    for _, f in ipairs({\n"
                  "      function() print('E2E printed') end,\n"
                  "      function() return os.clock() end,\n"
                  "      function() return rawset({}, 1, a) end,\n"
                  "      function() return coroutine.wrap(function() coroutine.yield(b) end)() end,\n"
                  "      function() return debug.traceback('t') end,\n"
                  "      function() return qvk.bdd.get_point(A, 1) end,\n"
                  "      function() return qvk.obj.get_name(A) end,\n"
                  "    }) do\n"
                  "      local ok, why = pcall(f)\n"
                  "      if not ok then REFUSED = REFUSED + 1 LAST = why end\n"
                  "    end\n"
                  "    if CALLS == 3000 and not BROKE then BROKE = true error('E2E hook broke') end\n"
                  "    return 1\n"
                  "  end\n",
                  "if BROKE and not DONE then\n"
                  "  DONE = n\n"
                  "  qvk.print('E2E refused ' .. REFUSED .. ' ' .. tostring(LAST))\n"
                  "end\n",
                  {"E2E refused 0 nil", "E2E hook broke", "stack traceback"},
                  {"error in error handling", "worker thread"}},
        step_case{"AHookThatUpdatesAnotherFlockKeepsItsPair",
                  "  flock(A, 60, false)\n"
                  "  B = qvk.obj.create_by_cid('bdd_boid')\n"
                  "  flock(B, 60, false, 2)\n"
                  "  KEPT = nil\n"
                  "  poid.hook_do_contact = function(a, b)\n"
                  "    if poid.split_id(a) ~= 1 or KEPT ~= nil or e2e_frames < 5 then return 1 end\n"
                  "    local before = {poid.get_pos_a()}\n"
                  "    qvk.obj.update(B)\n"
                  "    local after = {poid.get_pos_a()}\n"
                  "    KEPT = before[1] == after[1] and before[2] == after[2] and before[3] == after[3]\n"
                  "      and before[1] ~= 0\n"
                  "    return 1\n"
                  "  end\n",
                  "if B then qvk.obj.update(B) end\n"
                  "if KEPT ~= nil and not DONE then\n"
                  "  DONE = n\n"
                  "  qvk.print('E2E pair kept ' .. tostring(KEPT))\n"
                  "end\n",
                  {"E2E pair kept true"},
                  {}},
        step_case{"AKillHookKillsEveryBoidWhileOneDies",
                  "  param.set(A, 'nb_allocated', 8)\n"
                  "  param.set(A, 'nb_alive_min', 8)\n"
                  "  param.set(A, 'nb_alive_max', 8)\n"
                  "  param.set(A, 'birth_id', 'from_index')\n"
                  "  param.set(A, 'check_duplicate', 1)\n"
                  "  KILLS, ASKED = 0, false\n",
                  "if n == 5 then\n"
                  "  poid.hook_do_kill = function(s, id)\n"
                  "    KILLS = KILLS + 1\n"
                  "    if not ASKED then ASKED = true poid.kill_all(A) end\n"
                  "  end\n"
                  "  qvk.bdd.set_lua_cur(A)\n"
                  "  poid.kill_by_id(1)\n"
                  "end\n"
                  "if n == 8 then\n"
                  "  poid.hook_do_kill = nil\n"
                  "  DONE = n\n"
                  "  qvk.print('E2E kills ' .. KILLS .. ' living ' .. qvk.bdd.get_point_nb(A))\n"
                  "end\n",
                  {"E2E kills 8 living 8"},
                  {"duplicates"}},
        step_case{"ANewPoolForAFlockWhoseMotionIsOff",
                  "  param.set(A, 'nb_allocated', 32)\n"
                  "  param.set(A, 'nb_alive_min', 16)\n"
                  "  param.set(A, 'nb_alive_max', 16)\n",
                  "if n == 5 then\n"
                  "  param.set(A, 'move', 0)\n"
                  "  param.set(A, 'nb_allocated', 4000)\n"
                  "end\n"
                  "if n == 8 then\n"
                  "  DONE = n\n"
                  "  qvk.print('E2E drawn ' .. param.get(A, 'nb_draw') .. ' living ' .. qvk.bdd.get_point_nb(A))\n"
                  "end\n",
                  {"E2E drawn 0 living 0"},
                  {}},
        step_case{"ANewPoolAskedInAnotherFlocksPassComesAtItsEnd",
                  "  flock(A, 1, false)\n"
                  "  param.set(A, 'repulse_by_other', 1)\n"
                  "  B = qvk.obj.create_by_cid('bdd_boid')\n"
                  "  flock(B, 400, false, 2)\n"
                  "  param.set(B, 'contact_do_lua', 0)\n"
                  "  GROWN, IN_PASS = false, 0\n"
                  "  poid.hook_do_contact = function(a, b)\n"
                  "    if GROWN or poid.split_id(a) == poid.split_id(b) then return 1 end\n"
                  "    GROWN = true\n"
                  "    param.set(B, 'nb_allocated', 9000)\n"
                  "    qvk.obj.update(B)\n"
                  "    IN_PASS = qvk.bdd.get_point_nb(B)\n"
                  "    return 1\n"
                  "  end\n",
                  // Right after A's update: B's new pool is made, its boids
                  // are born again at its next update.
                  "if GROWN and not DONE then\n"
                  "  DONE = n\n"
                  "  qvk.print('E2E in the pass ' .. IN_PASS .. ' after ' .. qvk.bdd.get_point_nb(B))\n"
                  "end\n"
                  "if B then qvk.obj.update(B) end\n",
                  {"E2E in the pass 400 after 0"},
                  {}}),
    [](const ::testing::TestParamInfo<step_case>& info) { return info.param.name; });

}  // namespace
