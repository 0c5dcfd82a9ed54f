// The real program switching a screen's monitor off, to standby and on over
// DDC/CI: a stand-in ddcutil library on its library path lists monitors of
// given EDIDs and logs what it is asked; the X server's output is given the
// EDID of one of them (or of none), and a user script sets the screen's
// power triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/edid_output.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

TEST(DisplayInfoDdcEndToEnd, TheScreensMonitorIsSwitchedByItsEdid)
{
    const std::vector<unsigned char> screen = qvk_test::edid_block("QVK SCREEN", 4242);
    const std::vector<unsigned char> other = qvk_test::edid_block("QVK OTHER", 7);
    struct power_case {
        const char* what;
        std::string monitors;            // the stand-in's EDIDs
        std::string ddc_log;             // what the stand-in was asked
        std::vector<std::string> lines;  // each once, as a whole line, in the program's log
        std::vector<std::string> absent;
    };
    const power_case cases[] = {
        {"the second monitor is the screen's",
         qvk_test::edid_hex(other) + "," + qvk_test::edid_hex(screen),
         "open 2\nset 2 0xD6 4\nset 2 0xD6 2\nset 2 0xD6 1\nset 2 0xD6 4\nclose 2\n",
         {"Monitor Standby, Windows error : DDC data error (DDCRC_DDC_DATA)", "E2E POWER name QVK SCREEN"},
         {"0 Handle", "Monitor Off, Windows error", "Monitor On, Windows error", "GetPhysicalMonitorsFromHMONITOR"}},
        {"no monitor is the screen's",
         qvk_test::edid_hex(other),
         "",
         {"can't Turn Off Monitor with a 0 Handle", "can't set Monitor to Stand By with a 0 Handle",
          "can't Turn On Monitor with a 0 Handle", "E2E POWER name QVK SCREEN"},
         {"Windows error", "GetPhysicalMonitorsFromHMONITOR"}},
    };
    for (const power_case& c : cases) {
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        ASSERT_TRUE(qvk_test::edid_on_first_output(server.name(), screen)) << c.what;
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        // Off, standby, on, and off again a frame later.
        folder.set_script(
            "frames = (frames or 0) + 1\n"
            "local d = qvk.obj.get_from_top_by_class(\"display_info\")\n"
            "local steps = { [5] = \"screen_1_off_trig\", [6] = \"screen_1_standby_trig\",\n"
            "  [7] = \"screen_1_on_trig\", [8] = \"screen_1_off_trig\" }\n"
            "if frames == 4 then qvk.print(\"E2E POWER name \" .. tostring(param.get(d, \"screen_1_monitor_name\"))) "
            "end\n"
            "if steps[frames] then param.set(d, steps[frames], 1) end\n"
            "if frames == 9 then qvk.print(\"E2E POWER trigger \" .. tostring(param.get(d, \"screen_1_off_trig\"))) "
            "end\n"
            "if frames == 11 then qvk.os.exit(false, false) end\n");
        const std::string ddc_log = folder.path() + "/ddc.txt";
        const std::vector<std::string> env = environment_edited(
            program_environment(server.name()),
            {"LD_LIBRARY_PATH", "QVK_FAKE_DDC_EDIDS", "QVK_FAKE_DDC_LOG", "QVK_FAKE_DDC_FAIL_VALUE"},
            {"LD_LIBRARY_PATH=" + std::string(QVK_BINARY_DIR) + "/fake_ddcutil", "QVK_FAKE_DDC_EDIDS=" + c.monitors,
             "QVK_FAKE_DDC_LOG=" + ddc_log, "QVK_FAKE_DDC_FAIL_VALUE=2"});
        const std::string log = folder.log();
        child_process program({binary()}, folder.start(), log, env);
        ASSERT_TRUE(program.started()) << c.what;
        ASSERT_TRUE(program.wait(60)) << c.what << "\n" << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(program.exit_code(), 0) << c.what << "\n" << tail_of(text);
        EXPECT_EQ(read_text(ddc_log), c.ddc_log) << c.what << "\n" << tail_of(text);
        // Whole lines: the second off request in the case without a monitor
        // is held back by the print layer, which may count it later.
        for (const std::string& line : c.lines)
            EXPECT_EQ(count_of(text, line + "\n"), 1) << c.what << ": " << line << "\n" << tail_of(text);
        for (const std::string& line : c.absent)
            EXPECT_EQ(count_of(text, line), 0) << c.what << ": " << line << "\n" << tail_of(text);
        // The triggers are one-shot.
        EXPECT_EQ(count_of(text, "E2E POWER trigger 0"), 1) << c.what << "\n" << tail_of(text);
    }
}

}  // namespace
