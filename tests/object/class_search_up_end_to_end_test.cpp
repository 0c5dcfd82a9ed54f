// A search by class from the bottom of a script's chain of 100,000 objects,
// in the real program (qvk.obj.get_by_class_no_error): the search looks
// down from the bottom object, then from each ancestor in turn, and walks
// each object of the chain once, so that a class the chain does not hold
// is answered within a second or two, and one at its top is found. Under an
// Xvfb of its own; the program quits with status 0 within its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Seconds each search may take on a quiet machine: a walk of the chain
// takes milliseconds; the walk again below each ancestor took minutes.
constexpr double SEARCH_SECONDS_MAX = 3;

const char* const SCRIPT =
    "e2e_n = (e2e_n or 0) + 1\n"
    "if e2e_n == 3 then\n"
    "  local top = qvk.obj.create_by_cid('bdd_grid')\n"
    "  local at = top\n"
    "  local chain = {top}\n"
    "  for i = 2, 100000 do at = qvk.obj.create_by_cid('bdd_null', nil, at) chain[i] = at end\n"
    "  qvk.print('E2E chain made')\n"
    "  local t0 = qvk.time.get_time_now()\n"
    "  local none = qvk.obj.get_by_class_no_error(at, 'bdd_cone')\n"
    "  local t1 = qvk.time.get_time_now()\n"
    "  local grid = qvk.obj.get_by_class_no_error(at, 'bdd_grid')\n"
    "  local t2 = qvk.time.get_time_now()\n"
    "  qvk.print(string.format('E2E none took %.3f s', t1 - t0))\n"
    "  qvk.print(string.format('E2E top took %.3f s', t2 - t1))\n"
    "  qvk.print('E2E answers ' .. tostring(none == nil) .. ' ' .. tostring(grid == top))\n"
    "  for i = #chain, 1, -1 do qvk.obj.delete(chain[i]) end\n"
    "end\n"
    "if e2e_n == 10 then qvk.print('E2E frame 10') qvk.os.exit(false, false) end\n";

}  // namespace

TEST(ClassSearchUpEndToEnd, ASearchFromTheBottomOfAChainWalksItOnce)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script(SCRIPT);
    const double load = machine_load_factor();
    const int status =
        run_to_end({binary()}, folder.start(), folder.log(), server.name(), 240 * load * SANITIZER_SLOWER);
    const std::string log = read_text(folder.log());
    EXPECT_EQ(status, 0) << tail_of(log);
    EXPECT_EQ(lines_with(log, "E2E chain made"), 1) << tail_of(log);
    EXPECT_EQ(lines_with(log, "E2E answers true true"), 1) << tail_of(log);
    const double bound = SEARCH_SECONDS_MAX * SANITIZER_SLOWER * std::max(load, machine_load_factor());
    for (const char* mark : {"E2E none took ", "E2E top took "}) {
        const std::vector<std::string> took = words_after_mark(log, mark);
        ASSERT_FALSE(took.empty()) << mark << "\n" << tail_of(log);
        EXPECT_LT(std::atof(took[0].c_str()), bound) << mark << "\n" << tail_of(log);
    }
    EXPECT_EQ(lines_with(log, "E2E frame 10"), 1) << tail_of(log);
}
