// The real program with a user script that makes two boid modules, A with a
// contact hook and B, and updates them each frame, as a user may:
// - A's contact names a pair of A's boids; B's update comes after, then A is
//   deleted: the script's pair names no boid any more (poid.get_pos_a and
//   get_pos_b read 0, kill_a and kill_b kill nothing) and B goes on;
// - A's one boid meets B's boids in A's pass against B, whose hook deletes
//   B, or gives B a larger pool and updates it: B is gone at once for the
//   script and freed once the pass's step ends (no line), the new pool
//   waits for B's next update, and the program goes on.
// Each run ends by itself with status 0 (a freed pool read instead ends it
// on a signal, or with a sanitizer report).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct pair_case {
    const char* name;
    const char* setup;                // once both modules are made
    const char* hook;                 // body of poid.hook_do_contact(a, b)
    const char* act;                  // each frame after both updates
    std::vector<std::string> seen;    // in the log
};

// A pool whose records take more than the allocator keeps in its heap: a
// read of the freed pool faults.
const char* const MODULES =
    "if n == 1 then\n"
    "  A = qvk.obj.create_by_cid('bdd_boid')\n"
    "  B = qvk.obj.create_by_cid('bdd_boid')\n"
    "  for _, m in ipairs({A, B}) do\n"
    "    param.set(m, 'nb_allocated', 4000)\n"
    "    param.set(m, 'birth_size_factor', 1)\n"
    "    param.set(m, 'box_type', 3)\n"
    "    param.set(m, 'box_size_factor', 1)\n"
    "    param.set(m, 'repulse_distance', 0.3)\n"
    "  end\n"
    "  param.set(A, 'contact_do_lua', 1)\n"
    "  CONTACTS = 0\n"
    "  TRIED = false\n"
    "  GROWN = false\n";

class BoidPairEndToEnd : public ::testing::TestWithParam<pair_case> {};

TEST_P(BoidPairEndToEnd, ThePairAndThePassNameNoFreedBoid)
{
    const pair_case& c = GetParam();
    QVK_E2E_OPEN(server, folder);
    folder.set_script(std::string("local n = (rawget(_G, 'e2e_frames') or 0) + 1\nrawset(_G, 'e2e_frames', n)\n") +
                      MODULES + c.setup +
                      "  poid.hook_do_contact = function(a, b)\n"
                      "    CONTACTS = CONTACTS + 1\n" +
                      c.hook +
                      "    return 1\n"
                      "  end\n"
                      "end\n"
                      "if A then qvk.obj.update(A) end\n"
                      "if B then qvk.obj.update(B) end\n" +
                      c.act +
                      "if n == 400 or (DONE and n >= DONE + 5) then\n"
                      "  qvk.print('E2E end contacts ' .. tostring(CONTACTS > 0))\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120 * machine_load_factor()), 0)
        << c.name << "\n" << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const std::string& want : c.seen)
        EXPECT_NE(log.find(want), std::string::npos)
            << c.name << ": no \"" << want << "\"\n" << unexpected_error_lines(log) << tail_of(log);
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E end contacts true"), 1) << c.name << "\n" << tail_of(log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoidPairEndToEnd,
    ::testing::Values(
        pair_case{"FlockDeletedAfterAnotherUpdate",
                  "  param.set(A, 'nb_alive_min', 200)\n  param.set(A, 'nb_alive_max', 200)\n"
                  "  param.set(B, 'nb_alive_min', 16)\n  param.set(B, 'nb_alive_max', 16)\n",
                  "",
                  "if A and CONTACTS > 0 and not DONE then\n"
                  "  DONE = n\n"
                  "  qvk.obj.delete(A)\n"
                  "  A = nil\n"
                  "  local ax, ay, az = poid.get_pos_a()\n"
                  "  local bx, by, bz = poid.get_pos_b()\n"
                  "  qvk.print(string.format('E2E pair %g %g %g %g %g %g', ax, ay, az, bx, by, bz))\n"
                  "  poid.kill_a()\n"
                  "  poid.kill_b()\n"
                  "end\n",
                  {"E2E pair 0 0 0 0 0 0"}},
        pair_case{"HookDeletesTheOtherFlock",
                  "  param.set(A, 'nb_alive_min', 1)\n  param.set(A, 'nb_alive_max', 1)\n"
                  "  param.set(A, 'repulse_by_other', 1)\n"
                  "  param.set(B, 'nb_alive_min', 400)\n  param.set(B, 'nb_alive_max', 400)\n",
                  "    if B and not TRIED then\n"
                  "      TRIED = true\n"
                  "      qvk.obj.delete(B)\n"
                  "      qvk.print('E2E deleted in the pass, gone ' .. tostring(not qvk.obj.is_ref_no_error(B)))\n"
                  "      B = nil\n"
                  "    end\n",
                  "if TRIED and not DONE then\n"
                  "  DONE = n\n"
                  "  qvk.print('E2E after the pass')\n"
                  "end\n",
                  {"E2E deleted in the pass, gone true", "E2E after the pass"}},
        pair_case{"HookGivesTheOtherFlockANewPool",
                  "  param.set(A, 'nb_alive_min', 1)\n  param.set(A, 'nb_alive_max', 1)\n"
                  "  param.set(A, 'repulse_by_other', 1)\n"
                  "  param.set(B, 'nb_alive_min', 400)\n  param.set(B, 'nb_alive_max', 400)\n",
                  "    if not GROWN then\n"
                  "      GROWN = true\n"
                  "      param.set(B, 'nb_allocated', 9000)\n"
                  "      qvk.obj.update(B)\n"
                  "      qvk.print('E2E grown in the pass')\n"
                  "    end\n",
                  "if GROWN and not DONE then\n"
                  "  DONE = n\n"
                  "end\n"
                  "if DONE and n == DONE + 2 then\n"
                  "  qvk.print('E2E pool ' .. param.get(B, 'nb_allocated'))\n"
                  "end\n",
                  {"E2E grown in the pass", "E2E pool 9000"}}),
    [](const ::testing::TestParamInfo<pair_case>& info) { return info.param.name; });

}  // namespace
