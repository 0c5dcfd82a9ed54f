// The real program with user files for the master camera, the lights node
// (and one of its lights) and the ship: it starts under its own Xvfb from a
// copy of the shipped start folder and reads them with the environment; its
// main script reads a new camera's and the master camera's rows, makes a
// second master camera (which starts the shared values again), removes
// the files and saves the environment: the values come back in the files, and
// the lights node's file holds none of the rows that show values of the
// interface layer. Escape twice ends it.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(RenderStateEndToEnd, UserFilesOfCameraLightsAndShipAreReadAndSavedBack)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_text(user + "/default.master_camera",
               "master_camera ( Version 0 )\n\t{\n\tglobal_yaw = 12.5 ;\n\tglobal_euler_order = XZY ;\n\t}\n");
    write_text(user + "/default.lightg",
               "lights ( Version 0 )\n\t{\n\tstop = 5 ;\n\tlight_3 = ON ;\n\tmaterial_front = 7 ;\n\t}\n");
    write_text(user + "/default2.light",
               "light ( Version 0 )\n\t{\n\tON = ON ;\n\tIntensity = 3 ;\n\tattenuation_type = QUADRATIC ;\n\t}\n");
    write_text(user + "/default.ship", "ship ( Version 0 )\n\t{\n\tspeed_rotation = 2 ;\n\t}\n");
    // Once the environment is loaded, the main script makes a camera and a
    // second master camera and reads their rows through the parameter table.
    folder.set_script(
        "qvk.hook_main_loop_begin = function(i)\n"
        "  local c = qvk.obj.create_by_cid(\"quorvelcam\")\n"
        "  param.set(c, \"viewport\", 5)\n"
        "  local first = qvk.obj.get_from_top_by_class(\"master_camera\")\n"
        "  qvk.print(string.format(\"camera %s %g %s master %g %s\", param.get_str(c, \"euler_order\"),\n"
        "    param.get(c, \"focal\"), param.get_str(c, \"viewport\"), param.get(first, \"global_yaw\"),\n"
        "    param.get_str(first, \"global_euler_order\")))\n"
        "  local m = qvk.obj.create_by_cid(\"master_camera\")\n"
        "  qvk.print(string.format(\"second master %g %s, first %g\", param.get(m, \"global_yaw\"),\n"
        "    param.get_str(m, \"global_euler_order\"), param.get(first, \"global_yaw\")))\n"
        "  param.set(m, \"global_yaw\", 12.5)\n"
        "  param.set(m, \"global_euler_order\", 3)\n"
        "  for _, ext in ipairs({\"master_camera\", \"lightg\", \"ship\"}) do\n"
        "    os.remove(\"" + user + "/default.\" .. ext)\n"
        "  end\n"
        "  os.remove(\"" + user + "/default2.light\")\n"
        "  qvk.do_action(46)\n"
        "  qvk.print(\"saved by the script\")\n"
        "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "# LUA : camera ", 60)) << tail_of(read_text(log));
    std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "camera ZYX 60 WINDOW master 12.5 XZY\n"), 1) << tail_of(text);
    // A second master camera starts the shared values again.
    EXPECT_EQ(count_of(text, "second master 0 ZYX, first 0\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "no class master_camera"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "no class lights,"), 0);
    EXPECT_EQ(count_of(text, "no class ship"), 0);
    EXPECT_EQ(count_of(text, "no class stereo"), 0);
    ASSERT_TRUE(log_shows(quorvel, log, "# LUA : saved by the script", 30)) << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));

    const std::string master = read_text(user + "/default.master_camera");
    EXPECT_NE(master.find("global_yaw = 12.5"), std::string::npos) << master;
    EXPECT_NE(master.find("global_euler_order = \"XZY\""), std::string::npos) << master;
    const std::string lights = read_text(user + "/default.lightg");
    EXPECT_NE(lights.find("stop = 5"), std::string::npos) << lights;
    for (const char* name : {"light_3", "material_front", "light_0"})
        EXPECT_EQ(lights.find(name), std::string::npos) << name << " in\n" << lights;
    const std::string light = read_text(user + "/default2.light");
    EXPECT_NE(light.find("Intensity = 3"), std::string::npos) << light;
    EXPECT_NE(light.find("attenuation_type = \"QUADRATIC\""), std::string::npos) << light;
    EXPECT_NE(read_text(user + "/default.ship").find("speed_rotation = 2"), std::string::npos);
}
