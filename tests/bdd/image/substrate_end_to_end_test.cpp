// The real program with the substrate module on a layer: the layer's 2D
// slot becomes a white 64 x 64 picture on which black cracks appear frame
// after frame; a script counts the dark pixels, then asks for a restart and
// finds the picture white again with the trigger read off.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

// Builds a small show on disk, runs the program on it under a private X server, and judges the run
// only by its exit code and by the lines the script prints to the log. The files and script must
// be in place before the process starts, and the log is read once it has ended.
TEST(SubstrateEndToEnd, CracksGrowAndARestartWhitens)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();

    // Each bind file names the next level: the user folder points to shows/sub/default, whose own
    // bind, relative to the show folder, points to grp/fx.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/sub/default\" ;\n\t}\n");
    const std::string show = user + "/shows/sub";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_substrate\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.image_substrate", "bdd_img_substrate ( Version 0 )\n\t{\n\tsize_pixel_x = 64 ;\n"
                                                   "\tsize_pixel_y = 64 ;\n\t}\n");

    // The globals frames and stage outlive each run of the script, so it works as a state machine.
    // The width test comes first, so dark() reads no pixel until the slot is 64 wide. Turning move
    // off along with the restart stops new cracks from darkening the white picture during the
    // three frames before the recount.
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local function dark()\n"
        "  local n = 0\n"
        "  for y = 0, 63 do for x = 0, 63 do\n"
        "    local r = qvk.img.get_color_xy(0, x, y)\n"
        "    if r < 0.5 then n = n + 1 end\n"
        "  end end\n"
        "  return n\n"
        "end\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_substrate\")\n"
        "local w = qvk.img.get_size(0)\n"
        "if not stage then\n"
        "  if w == 64 and dark() > 40 then\n"
        "    stage = frames\n"
        "    qvk.print(\"E2E CRACKS\")\n"
        "    param.set(m, \"move\", 0)\n"
        "    param.set(m, \"restart_trig\", 1)\n"
        "  elseif frames > 1500 then\n"
        "    qvk.print(\"E2E NO CRACKS \" .. tostring(w)) qvk.os.exit(false, false)\n"
        "  end\n"
        "elseif frames == stage + 3 then\n"
        "  qvk.print(\"E2E AFTER RESTART \" .. dark() .. \" trig \" .. param.get(m, \"restart_trig\"))\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(180)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    // Giving up after 1500 frames also quits through qvk.os.exit, so the exit code alone would not
    // show that cracks appeared.
    EXPECT_NE(text.find("E2E CRACKS"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E AFTER RESTART 0 trig 0"), std::string::npos) << tail_of(text);
}
