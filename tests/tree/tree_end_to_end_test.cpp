// The real program with a show of one module holding one layers group: it
// starts under its own Xvfb from a copy of the shipped start folder, reads
// the module list's bank, the module and the group from the user folder,
// runs the group's script every frame through the frame's module pass (the
// script prints a line every 10 frames), and quits cleanly on Escape twice,
// saving the module list with the environment.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(TreeEndToEnd, ShowModuleAndGroupDrawEveryFrameAndQuitCleanly)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();

    // The show: slot 0 of the module list holds shows/show1/default, whose
    // group slot 0 holds grpA/fx with a script run every frame.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
    write_text(user + "/group.lua", "group_frames = (group_frames or 0) + 1\n"
                                    "if group_frames % 10 == 0 then qvk.print(\"group drawn \" .. group_frames) end\n");
    // The module list's own row away from its inactive value, so that the
    // environment save writes its file.
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());

    // The group's script runs once a frame: its lines keep coming.
    log_shows(quorvel, log, "group drawn 30", 60);
    std::string text = read_text(log);
    ASSERT_EQ(count_of(text, "# LUA : group drawn 30\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "LOAD Modules DONE"), 1);
    sleep_ms(1500);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(count_of(text, "# LUA : group drawn 60\n"), 1) << tail_of(text);
    // The application's multiple-screen object is current while the frame
    // draws: the groups never report a missing one.
    EXPECT_EQ(count_of(text, "No c_multi_screen::cur"), 0);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
    EXPECT_NE(read_text(user + "/default.modules").find("module_index_end = 9"), std::string::npos);
}

// A show whose group holds one layer read from grpA/fx_a.layer with its own
// colour and fog files: with the user's verbose_layer preference on, the
// real program updates and draws the layer every frame, tells once that no
// materials exist, and quits cleanly.
TEST(TreeEndToEnd, ShowLayerIsLoadedAndRunsEveryFrame)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tverbose_layer = ON ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_color = ON ;\n\tuse_fog = Owner ;\n"
               "\tcomment = \"the first layer\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.colt", "color ( Version 0 )\n\t{\n\tglobal_red = 0.5 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.fog",
               "fog ( Version 0 )\n\t{\n\tactive = ON ;\n\tmode = GL_EXP2 ;\n\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());

    // The module's files are read with its folder as the default folder:
    // the layer's file name is relative to it.
    const std::string update_line = "update layer grpA/fx_a.layer\n";
    log_says(quorvel, log, update_line, 60, 30);
    std::string text = read_text(log);
    ASSERT_GE(said_times(text, update_line), 30) << tail_of(text);
    sleep_ms(1000);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_GT(said_times(text, update_line), 30);
    EXPECT_EQ(count_of(text, "c_layer size"), 1);
    // The global materials table is current from the start: the layer
    // always finds materials.
    EXPECT_EQ(count_of(text, "c_layer::draw() No Materials"), 0);
    // The module's own view camera draws the group: the layer's matrix
    // hand-over always finds a camera.
    EXPECT_EQ(count_of(text, "c_quorvelcam::after_transfo() called with a null pointer"), 0);
    // The files were read whole: no unknown value or class.
    EXPECT_EQ(count_of(text, "don't recognize"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "can't find factory"), 0) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
}
