// The real program with the blank generator on a layer: the layer's 2D
// slot holds the asked size in (0, 255, 255, 255), which a script reads
// back; a new size asked by the script is filled on a later frame.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The user folder's show: one group whose layer A holds the generator with
// the rows given.
void write_gene_show(const std::string& user, const std::string& generator_rows)
{
    // The files form a chain: default.bind names shows/gene/default, whose own bind names grp/fx,
    // and the fx_a files hold layer A and its generator. The paths and the names inside the files
    // must agree, or the generator is never reached.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/gene/default\" ;\n\t}\n");
    const std::string show = user + "/shows/gene";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    // The bdd row names the class whose rows stand in fx_a.image_generator, and the script later
    // looks the object up by that same class name.
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_gene\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.image_generator", "bdd_img_gene ( Version 0 )\n\t{\n" + generator_rows + "\t}\n");
}

}  // namespace

TEST(GeneEndToEnd, LayerSlotFilledAndRefilled)
{
    // Declared before the program, so it is destroyed after it: locals go in reverse order, and
    // the display and the folder outlast the process that uses them.
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();

    // Width and height differ, so a swap of the two would show in the printed size.
    write_gene_show(user, "\ttex_3d = OFF ;\n\tsize_asked_x = 8 ;\n\tsize_asked_y = 4 ;\n");

    // The globals keep their values between runs. The variable first stays nil until slot 0 is 8
    // wide, then holds that run's number, from which the 600 runs allowed for the refill are
    // counted. Adding 0.5 rounds each channel: 1.0 gives 255.5, expected as 255. The pixels read
    // are the far corners, (7, 3) of 8x4 and (15, 3) of 16x4; the latter lies outside the first
    // image.
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local function bytes(x, y)\n"
        "  local r, g, b, a = qvk.img.get_color_xy(0, x, y)\n"
        "  return string.format(\"%d %d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5, a * 255 + 0.5)\n"
        "end\n"
        "local w, h = qvk.img.get_size(0)\n"
        "if not first then\n"
        "  if w == 8 then\n"
        "    first = frames\n"
        "    qvk.print(\"E2E FILLED \" .. w .. \"x\" .. h .. \" \" .. bytes(0, 0) .. \" / \" .. bytes(7, 3))\n"
        "    param.set(qvk.obj.find_first_by_class_name(\"bdd_img_gene\"), \"size_asked_x\", 16)\n"
        "  elseif frames > 900 then\n"
        "    qvk.print(\"E2E NOTHING IN SLOT 0 \" .. tostring(w)) qvk.os.exit(false, false)\n"
        "  end\n"
        "elseif w == 16 then\n"
        "  qvk.print(\"E2E REFILLED \" .. w .. \"x\" .. h .. \" \" .. bytes(15, 3))\n"
        "  qvk.os.exit(false, false)\n"
        "elseif frames > first + 600 then\n"
        "  qvk.print(\"E2E NOT REFILLED\") qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    // The message after the assertion is evaluated only on failure, so the log is read at that
    // moment.
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    // The script's give-up branches leave through the same exit call, so the exit code alone
    // proves little; the two printed lines below decide.
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_NE(text.find("E2E FILLED 8x4 0 255 255 255 / 0 255 255 255"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E REFILLED 16x4 0 255 255 255"), std::string::npos) << tail_of(text);
}

// The generator's volume: the layer's 3D slot is made at the asked size by
// the 3D bank, once, and made again when a script asks for another size.
TEST(GeneEndToEnd, VolumeMadeAndRemadeByTheBank)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();

    write_gene_show(user, "\ttex_3d = ON ;\n\tsize_asked_x = 8 ;\n\tsize_asked_y = 4 ;\n\tsize_asked_z = 4 ;\n");
    // Nothing is read back here. The script changes the width at run 30 and leaves 60 runs for the
    // update before it quits; the log is the evidence.
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 30 then\n"
                      "  param.set(qvk.obj.find_first_by_class_name(\"bdd_img_gene\"), \"size_asked_x\", 16)\n"
                      "end\n"
                      "if frames == 90 then qvk.print(\"E2E DONE\") qvk.os.exit(false, false) end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    ASSERT_EQ(lines_with(text, "E2E DONE"), 1) << tail_of(text);
    // One creation and one remaking in the whole run: a volume remade on every frame would raise
    // the second count.
    EXPECT_EQ(lines_with(text, "c_bind_img_3d::get_img() create new image"), 1) << tail_of(text);
    EXPECT_EQ(lines_with(text, "c_bdd_img_gene::update() recreate image3d"), 1) << tail_of(text);
    const size_t at = text.find("c_bdd_img_gene::update() recreate image3d");
    ASSERT_NE(at, std::string::npos);
    // Cuts the log from the match to the end of its line. Were there no newline, the huge count
    // that results would simply be clamped by substr to the rest of the text.
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at),
              "c_bdd_img_gene::update() recreate image3d 0 : 16 x 4 x 4 with Red Int8");
}
