// The module's share of the global view in the real program: a show's
// script sets its module's camera_global_* rows and reads the view camera
// through qvk.camera.world_to_cam; the same values set on the master camera
// instead give the same view, and the module's rows back at their neutral
// values give the view of the start.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Run each frame by the show's second group, inside its module. Each step
// sets rows on the module (m) or the master camera (mc), waits a few frames
// for the view to be computed again and prints where two points land.
const char* const script = R"(
if not E2E_N then
  E2E_N = 0
  E2E_STEPS = {
    {'start', function() end},
    {'module_scale', function(m, mc) param.set(m, 'camera_global_scale_x', 3) end},
    {'master_scale', function(m, mc) param.set(m, 'camera_global_scale_x', 1) param.set(mc, 'global_scale_x', 3) end},
    {'both_scale', function(m, mc) param.set(m, 'camera_global_scale_x', 2) end},
    {'module_yaw', function(m, mc) param.set(m, 'camera_global_scale_x', 1) param.set(mc, 'global_scale_x', 1)
                                   param.set(m, 'camera_global_yaw', 0.25) end},
    {'master_yaw', function(m, mc) param.set(m, 'camera_global_yaw', 0) param.set(mc, 'global_yaw', 0.25) end},
    {'both_yaw', function(m, mc) param.set(m, 'camera_global_yaw', 0.25) param.set(mc, 'global_yaw', 0.25) end},
    {'half_yaw', function(m, mc) param.set(m, 'camera_global_yaw', 0) param.set(mc, 'global_yaw', 0.5) end},
  }
end
E2E_N = E2E_N + 1
local step = math.floor(E2E_N / 10) + 1
local at = E2E_N % 10
local m = qvk.module.get_cur()
local mc = qvk.obj.get_from_top_by_class('master_camera')
if step <= #E2E_STEPS then
  if at == 0 then E2E_STEPS[step][2](m, mc) end
  if at == 8 then
    local x, y, z = qvk.camera.world_to_cam(1, 0, 0)
    local a, b, c = qvk.camera.world_to_cam(0, 1, 0)
    qvk.print(string.format('E2E %s %.2f %.2f %.2f | %.2f %.2f %.2f', E2E_STEPS[step][1], x, y, z, a, b, c))
  end
elseif step == #E2E_STEPS + 1 and at == 0 then
  qvk.print('E2E done')
end
)";

std::string line_of(const std::string& log, const std::string& name)
{
    const std::string key = "E2E " + name + " ";
    const size_t at = log.find(key);
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size();
    return log.substr(start, log.find('\n', start) - start);
}

}  // namespace

TEST(ModuleCameraGlobalsEndToEnd, ModuleRowsScaleAndTurnTheViewAsTheMasterCameraDoes)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_text(folder.user() + "/e2e_view.lua", script);
    write_script_draw_show(folder.user(), "OFF", "e2e_view.lua");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E done", 90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    const std::string start = line_of(text, "start");
    ASSERT_FALSE(start.empty()) << tail_of(text);
    // The module's scale 3 on x: the point (1, 0, 0) lands three times as far.
    EXPECT_EQ(line_of(text, "module_scale").substr(0, 18), "3.00 0.00 -3.33 | ") << tail_of(text);
    EXPECT_NE(line_of(text, "module_scale"), start);
    EXPECT_EQ(line_of(text, "module_scale"), line_of(text, "master_scale"));
    // Module 2 times master 3.
    EXPECT_EQ(line_of(text, "both_scale").substr(0, 18), "6.00 0.00 -3.33 | ") << tail_of(text);
    // A quarter turn from the module is the master camera's quarter turn;
    // both add up to the master camera's half turn.
    EXPECT_NE(line_of(text, "module_yaw"), start);
    EXPECT_EQ(line_of(text, "module_yaw"), line_of(text, "master_yaw"));
    EXPECT_NE(line_of(text, "both_yaw"), line_of(text, "module_yaw"));
    EXPECT_EQ(line_of(text, "both_yaw"), line_of(text, "half_yaw"));
    EXPECT_EQ(count_of(text, "attempt to"), 0) << tail_of(text);
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}
