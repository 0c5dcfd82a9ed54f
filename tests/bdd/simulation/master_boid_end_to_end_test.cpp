// The real program and the boid master: a user script sets its
// distance_scale to 2 and saves the environment; the value is in the user
// folder's master file, and the next start reads it back into the master's
// rows, where a script finds it by the row's name.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(MasterBoidEndToEnd, DistanceScaleSurvivesSaveAndRestart)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string log = folder.log();

    // First run: the first value, then 2, saved.
    folder.set_script(
        "qvk.hook_main_loop_begin = function(i)\n"
        "  local m = qvk.obj.get_from_top_by_class(\"master_boid\")\n"
        "  qvk.print(string.format(\"boid master first %g\", param.get(m, \"distance_scale\")))\n"
        "  param.set(m, \"distance_scale\", 2)\n"
        "  qvk.do_action(46)\n"
        "  qvk.print(\"boid master saved\")\n"
        "end\n");
    {
        child_process quorvel({binary()}, start, log, server.name());
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(log_shows(quorvel, log, "# LUA : boid master saved", 60)) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "boid master first 1\n"), 1) << tail_of(read_text(log));
        ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0);
    }
    const std::string saved = read_text(user + "/default.master_boid");
    EXPECT_NE(saved.find("distance_scale = 2 ;"), std::string::npos) << saved;

    // Second run: the value read back, among the master's rows.
    folder.set_script(
        "qvk.hook_main_loop_begin = function(i)\n"
        "  local m = qvk.obj.get_from_top_by_class(\"master_boid\")\n"
        "  qvk.print(string.format(\"boid master again %g\", param.get(m, \"distance_scale\")))\n"
        "end\n");
    child_process again({binary()}, start, log, server.name());
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(log_shows(again, log, "# LUA : boid master again", 60)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "boid master again 2\n"), 1) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(again, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(again.exit_code(), 0);
}
