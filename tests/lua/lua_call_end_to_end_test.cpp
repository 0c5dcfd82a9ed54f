// The real program runs a user script that calls into the script tables in
// tight loops, as the call benchmark does: a parameter read by reference a
// hundred thousand times (one value, then two at once), by object and name
// on one, two and a newly made object, a colour function as often, and the
// argument errors of both; the log and the exit status tell the result.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

const char* const SCRIPT = R"LUA(
local fails = 0
local function check(name, cond, detail)
  if cond then
    qvk.print("E2E ok " .. name)
  else
    fails = fails + 1
    qvk.print("E2E FAIL " .. name .. " " .. tostring(detail))
  end
end

qvk.hook_main_loop_begin = function(i)
  local g = qvk.obj.create_by_cid("layers")
  local r = param.get_ref(g, "camera_index_view")
  param.set(r, 7)
  local get_real = param.get_real
  local s = 0
  for k = 1, 100000 do s = s + get_real(r) end
  check("one value a call", s == 700000, s)
  local by_name = 0
  for k = 1, 1000 do by_name = by_name + param.get_real(g, "camera_index_view") end
  check("by object and name", by_name == 7000, by_name)
  local t = param.get_ref(g, "traxs_channel_offset")
  param.set_real_2(t, 3, 4)
  local a, b = param.get_real_2(t)
  check("two values a call", a == 3 and b == 4, tostring(a) .. " " .. tostring(b))
  local grey = qvk.color.rgb_to_grey
  local total = 0
  for k = 1, 100000 do total = total + grey(1, 1, 1) end
  check("colour calls", math.abs(total - 100000 * grey(1, 1, 1)) < 1e-6 and grey(1, 1, 1) > 0.99, total)
  local ok, err = pcall(function() return grey(1, 1) end)
  check("argument count", not ok and string.find(tostring(err), "not the right arguments number : 2 instead of 3", 1, true) ~= nil, err)
  ok, err = pcall(function() return get_real() end)
  check("address forms", not ok and string.find(tostring(err), "0 arguments instead of 1 or 2.", 1, true) ~= nil, err)
  -- Lookups by name are remembered: two objects read in turn, then a new
  -- object made after both are deleted, read by the same name.
  local h = qvk.obj.create_by_cid("layers")
  param.set(h, "camera_index_view", 5)
  local both = 0
  for k = 1, 1000 do both = both + param.get_real(g, "camera_index_view") + param.get_real(h, "CAMERA_INDEX_VIEW") end
  check("two objects by name", both == 12000, both)
  qvk.obj.delete(g)
  qvk.obj.delete(h)
  local n = qvk.obj.create_by_cid("layers")
  param.set(n, "camera_index_view", 3)
  local fresh = 0
  for k = 1, 1000 do fresh = fresh + param.get_real(n, "camera_index_view") end
  check("new object by name", fresh == 3000, fresh)
  qvk.obj.delete(n)
  qvk.print("E2E done " .. fails .. " failures")
  qvk.os.exit(false, false)
end
)LUA";

}  // namespace

TEST(LuaCallEndToEnd, TightLoopsThroughTheTablesGiveTheirValues)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script(SCRIPT);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(count_of(log, "E2E FAIL"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E ok "), 8) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E done 0 failures"), 1) << tail_of(log);
}
