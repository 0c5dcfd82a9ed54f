// The verbose start in the real program: with SHIFT held while it starts,
// every start-up step prints its label at debug level, the scripting
// layer's among them, once each; without it none of them is printed, at any
// level.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// "get_info()" and "spy::init()" open and close the labels of the steps
// around the scripting layer's.
const char* const labels[] = {"get_info()",      "spy::init()",     "c_lua_wrap::c_init()", "g_lua_master",
                              "g_lua_wrap_net", "lua_loop_before", "lua_loop30_load",      "lua_loop_after"};

}  // namespace

TEST(VerboseStartEndToEnd, EveryStepLabelIsADebugLineOnlyWhileShiftIsHeldAtStart)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    for (const bool shift : {true, false}) {
        SCOPED_TRACE(shift ? "SHIFT held" : "no SHIFT");
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        if (shift) {
            ASSERT_EQ(xdotool(server.name(), {"keydown", "shift"}), 0);
        }
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        folder.set_script("if not E2E then E2E = true qvk.print('E2E running') end\n");
        const std::string log = folder.log();
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "E2E running", 60)) << tail_of(read_text(log));
        if (shift) {
            EXPECT_EQ(xdotool(server.name(), {"keyup", "shift"}), 0);
        }
        const std::string text = read_text(log);
        EXPECT_EQ(count_of(text, "SHIFT on: start in verbose mode"), shift ? 1 : 0) << tail_of(text);
        for (const char* label : labels) {
            EXPECT_EQ(count_of(text, std::string("### DBG-> ") + label + "\n"), shift ? 1 : 0) << label;
            EXPECT_EQ(count_of(text, std::string("### VERBOSE-> ") + label + "\n"), 0) << label;
        }
        ASSERT_TRUE(program.signal(SIGTERM));
        ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
        EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    }
}
