// The real program runs a user script that makes 40,000 objects and deletes
// them within one frame, in the making order, the last made first and
// shuffled: the deletes take a bounded time (a delete whose cost grew with
// the number of objects took seconds for them), the frames go on, and the
// program ends by itself with status 0.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const SCRIPT = R"LUA(
-- Run every frame: the objects at the third frame, the end at the tenth.
local n_frame = (rawget(_G, "e2e_frames") or 0) + 1
e2e_frames = n_frame
if n_frame == 3 then
  math.randomseed(7)
  for _, order in ipairs({"in order", "last first", "shuffled"}) do
    local objs = {}
    local n = 40000
    for k = 1, n do objs[k] = qvk.obj.create_by_cid("bdd_null") end
    local doomed = {}
    for k = 1, n do doomed[k] = objs[k] end
    if order == "last first" then
      for k = 1, n do doomed[k] = objs[n + 1 - k] end
    elseif order == "shuffled" then
      for k = n, 2, -1 do
        local j = math.random(k)
        doomed[k], doomed[j] = doomed[j], doomed[k]
      end
    end
    local t0 = os.clock()
    for k = 1, n do qvk.obj.delete(doomed[k]) end
    local seconds = os.clock() - t0
    local left = 0
    for k = 1, n do if qvk.obj.is_ref_no_error(objs[k]) then left = left + 1 end end
    qvk.print(string.format("E2E deleted %d %s in %.3f s, %d left", n, order, seconds, left))
  end
end
if n_frame == 10 then
  qvk.print("E2E frames went on")
  qvk.os.exit(false, false)
end
)LUA";

}  // namespace

TEST(DeleteCostEndToEnd, AScriptDeletesFortyThousandObjectsWithinAFrameBound)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script(SCRIPT);
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 240 * machine_load_factor()), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    // The program's processor time, with room for a loaded machine and the
    // sanitizer build (a twentieth of a second in the plain build).
    const double bound = 2.0 * machine_load_factor();
    for (const char* order : {"in order", "last first", "shuffled"}) {
        SCOPED_TRACE(order);
        const std::string mark = std::string("E2E deleted 40000 ") + order + " in ";
        const size_t at = log.find(mark);
        ASSERT_NE(at, std::string::npos) << tail_of(log);
        const double seconds = std::atof(log.c_str() + at + mark.size());
        EXPECT_LT(seconds, bound) << log.substr(at, 80);
        EXPECT_NE(log.find(" s, 0 left", at), std::string::npos) << log.substr(at, 80);
    }
    EXPECT_EQ(count_of(log, "E2E frames went on"), 1) << tail_of(log);
}
