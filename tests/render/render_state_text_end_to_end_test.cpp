// The rendering node's summary beside the layer's use_rendering row, as the
// real program's parameter list shows it: on the shipped demo, the main
// script turns the overlay's focus area on, puts the teapot's layer in focus
// so that the list shows it, changes rows of the layer's rendering node
// (fx_a.ren: light and depth on) and prints the row's comment, which it
// reads with param.get_comment: "Light Depth " as shipped, "Light
// Depth_Test " without depth writing, "Depth_Write " with neither the light
// nor the depth test.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// E2E_ROWS holds the rendering node's rows to set (name, value pairs).
const char* const SCRIPT_TAIL = R"LUA(
local layer = qvk.obj.get_from_top_by_class_no_error("layer")
if layer and teapot then
  E2E = E2E or { at = demo.frame }
  if demo.frame == E2E.at then
    param.set(qvk.obj.get_from_top_by_class("dadozidi"), "Draw_Focus", 1)
    local ren = qvk.obj.get_branch_by_class(layer, "rendering")
    for i = 1, #E2E_ROWS, 2 do param.set(ren, E2E_ROWS[i], E2E_ROWS[i + 1]) end
    qvk.obj.set_focus(layer)
  elseif demo.frame == E2E.at + 20 then
    qvk.print("E2E use_rendering [" .. tostring(param.get_comment(layer, "use_rendering")) .. "]")
  end
end
)LUA";

struct text_case {
    const char* name;
    const char* rows;  // Lua list of the rendering node's rows to set
    const char* text;
};

void PrintTo(const text_case& c, std::ostream* out)
{
    *out << c.name;
}

class RenderStateTextEndToEnd : public ::testing::TestWithParam<text_case> {};

TEST_P(RenderStateTextEndToEnd, TheLayersListShowsLightAndDepth)
{
    const text_case& c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string script = folder.user() + "/demo/main.lua";
    write_text(script, read_text(script) + "E2E_ROWS = " + c.rows + "\n" + SCRIPT_TAIL);

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E use_rendering [", 90)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), std::string("E2E use_rendering [") + c.text + "]"), 1)
        << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, RenderStateTextEndToEnd,
    ::testing::Values(text_case{"AsShipped", "{}", "Light Depth "},
                      text_case{"TestWithoutWriting", "{ \"depth_write\", 0 }", "Light Depth_Test "},
                      text_case{"WritingAlone", "{ \"light\", 0, \"depth\", 0 }", "Depth_Write "}),
    [](const ::testing::TestParamInfo<text_case>& info) { return std::string(info.param.name); });

}  // namespace
