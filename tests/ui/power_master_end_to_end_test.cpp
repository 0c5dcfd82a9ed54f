// The real program under its own X server: the power master, switched on by
// a script, tells at each step its triggers ask for a scheme that this system
// has no power schemes; the log shows the line once and the print layer's
// count of its repeats.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(PowerMasterEndToEnd, NoPowerSchemesAreToldAtEachAskAndCounted)
{
    QVK_E2E_OPEN(server, folder);
    const std::string quit = folder.path() + "/quit.now";
    folder.set_script("e2e_frame = (e2e_frame or 0) + 1\n"
                      "local m = qvk.obj.find_first_by_class_name(\"power_master\")\n"
                      "if e2e_frame == 5 then param.set(m, \"active\", 1) end\n"
                      "if e2e_frame > 5 and e2e_frame <= 60 and e2e_frame % 10 == 0 then\n"
                      "  param.set(m, \"cpu_state_plugged_trig\", 1)\n"
                      "  param.set(m, \"display_brightness_trig\", 1)\n"
                      "  param.set(m, \"cpu_state_read_trig\", 1)\n"
                      "end\n"
                      "if e2e_frame == 80 then qvk.print(\"E2E triggers \" .. "
                      "tostring(param.get(m, \"cpu_state_plugged_trig\")) .. \" \" .. "
                      "tostring(param.get(m, \"display_brightness_trig\"))) end\n"
                      "local q = io.open(\"" + quit + "\", \"r\")\n"
                      "if q then q:close() qvk.os.exit(false, false) end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E triggers", 120)) << tail_of(read_text(log));
    write_text(quit, "now\n");
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    const int all = lines_with(text, "PowerGetActiveScheme() failed.");
    const int counts = lines_with(text, "PowerGetActiveScheme() failed. (repeated");
    EXPECT_EQ(all - counts, 1) << tail_of(text);
    EXPECT_GE(counts, 1) << "the later asks are counted\n" << tail_of(text);
    // The triggers are cleared all the same.
    const size_t at = text.find("E2E triggers");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at), "E2E triggers 0 0");
}
