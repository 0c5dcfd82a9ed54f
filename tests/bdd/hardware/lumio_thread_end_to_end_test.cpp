// The real program: a user's script makes a Lumio module by its name,
// switches it on and updates it. Its first active update begins the read
// thread, whose named-thread lines "THREAD lumio will begin" and
// "THREAD lumio started" are in the log once; a later update begins none.
// Under an Xvfb of its own; the program ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/module_script.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(LumioThreadEndToEnd, FirstActiveUpdateBeginsTheNamedReadThread)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_module_script(folder, server.name(), "bdd_lumio",
                                              "param.set(m, \"active\", true)\n"
                                              "qvk.bdd.update(m)\n"
                                              "qvk.bdd.update(m)\n"
                                              "qvk.print(\"E2E updated\")\n",
                                              text));
    EXPECT_EQ(count_of(text, "THREAD lumio will begin"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "THREAD lumio started"), 1) << tail_of(text);
    EXPECT_LT(text.find("THREAD lumio started"), text.find("E2E updated")) << tail_of(text);
}
