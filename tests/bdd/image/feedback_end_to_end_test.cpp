// The real program with two layers: the first clears the view, the second's
// feedback module grabs a 64 x 32 region of it into slot 2's texture every
// second draw; a script reads the slot's texture back and the grab's
// tex_size_u.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(FeedbackEndToEnd, ViewGrabbedIntoSlots)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/fb/default\" ;\n\t}\n");
    const std::string show = user + "/shows/fb";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n"
                                                "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_clear_screen\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_clear_screen",
               "bdd_clear_screen ( Version 0 )\n\t{\n\tcolor = ON ;\n\tcolor_red = 1 ;\n\tcolor_green = 0 ;\n"
               "\tcolor_blue = 0 ;\n\tcolor_grey = 1 ;\n\tcolor_alpha = 1 ;\n\t}\n");
    write_text(show + "/grp/fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_feedback\" ;\n\t}\n");
    write_text(show + "/grp/fx_b.feedback",
               "bdd_feedback ( Version 0 )\n\t{\n\tbind_2d_dst = 2 ;\n\tgrab_to_tex = ON ;\n\tstrobe = 2 ;\n"
               "\tsize_x = 64 ;\n\tsize_y = 32 ;\n\t}\n");
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local function px(slot, x, y)\n"
        "  local r, g, b = qvk.img.get_color_xy(slot, x, y)\n"
        "  return string.format(\"%d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5)\n"
        "end\n"
        "if frames == 8 then\n"
        "  local m = qvk.obj.find_first_by_class_name(\"bdd_feedback\")\n"
        "  qvk.img.move_from_gpu(2)\n"
        "  qvk.print(\"E2E FEEDBACK u \" .. param.get(m, \"tex_size_u\") .. \" size \" .. "
        "tostring(qvk.img.get_size(2)) .. \" at \" .. px(2, 0, 0) .. \" / \" .. px(2, 63, 31))\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    // The grab defined slot 2 at the grab's size (a power of two, so with or
    // without non-power-of-two textures), filling it whole.
    EXPECT_NE(text.find("E2E FEEDBACK u 1 size 64 at "), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("move_from_gpu() BINDING in      2 image  with invalid format"), std::string::npos)
        << tail_of(text);
}
