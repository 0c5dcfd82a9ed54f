// The real program makes a Razer Hydra object by its class name: the class
// is among those a script can make, the object comes with its 105 rows at
// their initial values, and setting "open" changes nothing else. The
// program then quits cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(HydraEndToEnd, MadeByItsClassName)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    folder.set_script(
        "if E2E then return end\n"
        "E2E = true\n"
        "local listed = false\n"
        "for _, name in ipairs(qvk.obj.get_class_names()) do\n"
        "  if name == \"hydra\" then listed = true end\n"
        "end\n"
        "qvk.print(\"E2E listed \" .. tostring(listed))\n"
        "local ok, h = pcall(qvk.obj.create_by_cid, \"hydra\")\n"
        "if not ok or not h then qvk.print(\"E2E made none, E2E opened -\") return end\n"
        "qvk.print(string.format(\"E2E rows %g %g %g %g %g\", param.get(h, \"sca_1_factor\"),\n"
        "  param.get(h, \"sca_2_x\"), param.get(h, \"tra_1_x\"), param.get(h, \"ctl_2_trigger\"),\n"
        "  param.get(h, \"coor_one_space\")))\n"
        "qvk.print(string.format(\"E2E groups %g %g %g %g\", param.get_def(h, \"Controller_2...\"),\n"
        "  param.get_def(h, \"Rot...\"), param.get_def(h, \"Info...\"), param.get_def(h, \"Filter...\")))\n"
        "param.set(h, \"open\", true)\n"
        "qvk.print(\"E2E opened \" .. tostring(param.get(h, \"opened\")))\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E opened", 90)) << tail_of(read_text(log));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_NE(text.find("E2E listed true"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("E2E made none"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E rows 1 1 0 0 1"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E groups 41 13 4 5"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E opened 0"), std::string::npos) << tail_of(text);
}
