// The preferences' two wheel rows as a user's script reads them in the real
// program: a wheel step turns its row on for the frame it came in, and the
// row reads off again at the frames after, though no release follows.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Each frame: the wheel rows' values; a change of either is printed with
// the frame's number.
const char* const WHEEL_SCRIPT = R"LUA(
frames = (frames or 0) + 1
local pref = qvk.obj.get_from_top_by_class('pref')
local now = tostring(param.get(pref, 'mouse_wheel_up')) .. ' ' .. tostring(param.get(pref, 'mouse_wheel_down'))
if now ~= wheel_seen then
  wheel_seen = now
  qvk.print('E2E wheel ' .. now .. ' at ' .. frames)
end
if frames == 10 then qvk.print('E2E wheel ready') end
)LUA";

struct wheel_case {
    const char* name;
    const char* button;  // the X button of the step: 4 forward, 5 backward
    const char* on;      // the rows' values in the frame of the step
};

const wheel_case wheel_cases[] = {
    {"forward", "4", "E2E wheel 1 0 at"},
    {"backward", "5", "E2E wheel 0 1 at"},
};

}  // namespace

TEST(MouseWheelRowsEndToEnd, AWheelStepShowsForItsFrameThenReadsOff)
{
    QVK_E2E_OPEN(server, folder);
    const std::string& display = server.name();
    folder.set_script(WHEEL_SCRIPT);
    child_process program({binary()}, folder.start(), folder.log(), display);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, folder.log(), "E2E wheel ready", 90)) << tail_of(read_text(folder.log()));
    std::string id;
    ASSERT_EQ(run_x_tool(display, {"xdotool", "search", "--classname", "^quorvel$"}, &id), 0);
    id = id.substr(0, id.find('\n'));
    ASSERT_EQ(xdotool(display, {"mousemove", "--window", id, "300", "200"}), 0);
    for (const wheel_case& c : wheel_cases) {
        SCOPED_TRACE(c.name);
        const size_t before = read_text(folder.log()).size();
        ASSERT_EQ(xdotool(display, {"click", c.button}), 0);
        // The step's frame shows it; a later frame reads both rows off.
        bool on_then_off = false;
        EXPECT_TRUE(wait_until(program, 20, [&] {
            const std::string log = read_text(folder.log());
            const size_t on = log.find(c.on, before);
            on_then_off = on != std::string::npos && log.find("E2E wheel 0 0 at", on) != std::string::npos;
            return on_then_off;
        })) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(on_then_off);
    }
    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(folder.log()));
    EXPECT_EQ(program.exit_code(), 0);
    EXPECT_EQ(unexpected_errors(read_text(folder.log())), 0) << tail_of(read_text(folder.log()));
}
