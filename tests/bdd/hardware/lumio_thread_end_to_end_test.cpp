// The real program: a user's script makes a Lumio module by its name,
// switches it on and updates it. Its first active update begins the read
// thread, whose named-thread lines "THREAD lumio will begin" and
// "THREAD lumio started" are in the log once; a later update begins none.
// Under an Xvfb of its own; the program ends cleanly.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(LumioThreadEndToEnd, FirstActiveUpdateBeginsTheNamedReadThread)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    folder.set_script("if E2E then return end\n"
                      "E2E = true\n"
                      "local m = qvk.obj.create_by_cid(\"bdd_lumio\")\n"
                      "param.set(m, \"active\", true)\n"
                      "qvk.bdd.update(m)\n"
                      "qvk.bdd.update(m)\n"
                      "qvk.print(\"E2E updated\")\n"
                      "qvk.obj.delete(m)\n"
                      "qvk.print(\"E2E end\")\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E end", 90)) << tail_of(read_text(log));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "THREAD lumio will begin"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "THREAD lumio started"), 1) << tail_of(text);
    EXPECT_LT(text.find("THREAD lumio started"), text.find("E2E updated")) << tail_of(text);
}
