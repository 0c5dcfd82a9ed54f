// The real program with "start_with_spaceball" on and the installed 3D-mouse
// library, its daemon socket one of the test's own: without a daemon the
// spaceball stays unconnected and quiet; with a stand-in daemon that sends
// one motion, there from the start or started while the program runs, the
// spaceball connects ("Opened : ...") and a user script reads the motion in
// the sensor's inputs. Each run ends with status 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/spnav_stand_in.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct ball_case {
    const char* name;
    bool daemon;       // a stand-in daemon listens on the socket
    bool late;         // ... started only once the program draws frames
    int frames;        // frames the script waits for a motion
    const char* said;  // the script's line
};

void run_case(const ball_case& c, xvfb_server& server)
{
    SCOPED_TRACE(c.name);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string socket_path = folder.path() + "/spnav.sock";
    write_text(folder.user() + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tstart_with_spaceball = ON ;\n\t}\n");
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local b = qvk.obj.find_first_by_class_name(\"sensor_6dof\")\n"
                      "local x = b and param.get(b, \"translation_in_x\") or 0\n"
                      "if x ~= 0 then\n"
                      "  qvk.print(string.format(\"E2E ball %.3f %.3f %.3f\", x, param.get(b, \"translation_in_y\"),\n"
                      "                          param.get(b, \"rotation_in_roll\")))\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "elseif e2e.n == " + std::to_string(c.frames) + " then\n"
                      "  qvk.print(\"E2E ball \" .. (b and \"still\" or \"missing\"))\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    using packet = qvk_test::spnav_stand_in::packet;
    std::vector<packet> events = {{0, 350, -350, 0, 0, 0, 1000, 16}};
    std::unique_ptr<qvk_test::spnav_stand_in> daemon;
    if (c.daemon && !c.late) {
        daemon = std::make_unique<qvk_test::spnav_stand_in>(socket_path, events);
        ASSERT_TRUE(daemon->listening());
    }

    const std::string log = folder.log();
    const std::vector<std::string> env =
        environment_edited(program_environment(server.name()), {"SPNAV_SOCKET"}, {"SPNAV_SOCKET=" + socket_path});
    child_process quorvel({binary()}, folder.start(), log, env);
    ASSERT_TRUE(quorvel.started());
    if (c.daemon && c.late) {
        // The spaceball has tried once and failed; the daemon's socket
        // appearing is what makes it try again.
        ASSERT_TRUE(log_shows(quorvel, log, "first frame swapped", 60)) << tail_of(read_text(log));
        daemon = std::make_unique<qvk_test::spnav_stand_in>(socket_path, events);
        ASSERT_TRUE(daemon->listening());
    }
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                               << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, c.said), 1) << c.said << "\n" << tail_of(text);
    EXPECT_EQ(count_of(text, "Could not load SiAppDll dll files"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Opened : "), c.daemon ? 1 : 0) << tail_of(text);
}

}  // namespace

TEST(SpaceballEndToEnd, TheLibraryLoadsAndAMotionOfTheDaemonReachesTheSensor)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"});
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const ball_case cases[] = {
        {"no daemon", false, false, 60, "# LUA : E2E ball still"},
        {"stand-in daemon", true, false, 600, "# LUA : E2E ball 0.070 -0.070 0.200"},
        {"daemon started later", true, true, 1200, "# LUA : E2E ball 0.070 -0.070 0.200"},
    };
    for (const ball_case& c : cases)
        run_case(c, server);
}
