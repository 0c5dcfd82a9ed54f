// The real program with the texture copy module on a layer: slot 1's
// texture (a PNG from another program, uploaded by a script) is copied into
// slot 2's during the layer's draw, or a region of the view is; the script
// reads slot 2's texture back and prints its pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// A user folder whose show "shows/copy" has one layers group with the
// given layer files ("fx_a.layer" text and its module file, and so on), and
// bank slot 1 a 4 x 1 picture made by another program. The script moves
// slot 1 to the GPU at frame 2 and at frame 8 prints slot 2's width and
// pixels as read back from its texture ("E2E SLOT 2 ..."), then quits.
struct copy_show {
    std::string user, log;
    bool made = false;
    explicit copy_show(start_copy& folder) : user(folder.user()), log(folder.log())
    {
        const std::string png = user + "/four.png";
        const std::string png32 = "PNG32:" + png;
        std::vector<const char*> convert = {"convert", "-size", "1x1", "xc:rgb(10,20,30)", "xc:rgb(200,100,50)",
                                            "xc:rgb(0,255,128)", "xc:rgb(77,88,99)", "+append", png32.c_str(),
                                            nullptr};
        std::string out;
        int code = -1;
        if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
            return;
        write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");
        write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/copy/default\" ;\n\t}\n");
        write_text(show() + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
        write_text(show() + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
        folder.set_script(
            "frames = (frames or 0) + 1\n"
            "local function px(x)\n"
            "  local r, g, b = qvk.img.get_color_xy(2, x, 0)\n"
            "  return string.format(\"%d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5)\n"
            "end\n"
            "if frames == 2 then qvk.img.get_size(1) qvk.img.move_to_gpu(1) end\n"
            "if frames == 8 then\n"
            "  qvk.img.move_from_gpu(2)\n"
            "  qvk.print(\"E2E SLOT 2 \" .. tostring(qvk.img.get_size(2)) .. \" \" .. px(0) .. \" / \" .. px(1) .. "
            "\" / \" .. px(2) .. \" / \" .. px(3))\n"
            "  qvk.os.exit(false, false)\n"
            "end\n");
        made = true;
    }
    std::string show() const { return user + "/shows/copy"; }
    // One layer of the group: its letter, its module class and the module
    // file's rows.
    void layer(char letter, const std::string& bdd, const std::string& rows) const
    {
        const std::string name = std::string("/grp/fx_") + letter;
        write_text(show() + name + ".layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                             "\tbdd = \"" + bdd + "\" ;\n\t}\n");
        write_text(show() + name + "." + bdd, bdd + " ( Version 0 )\n\t{\n" + rows + "\t}\n");
    }
    void layers(const std::string& on) const
    {
        write_text(show() + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n" + on + "\t}\n");
    }
};

// Runs the program on the folder and gives its log.
std::string run(start_copy& folder, const xvfb_server& server)
{
    child_process program({binary()}, folder.start(), folder.log(), server.name());
    EXPECT_TRUE(program.started());
    EXPECT_TRUE(program.wait(120)) << tail_of(read_text(folder.log()));
    const std::string text = read_text(folder.log());
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    return text;
}

}  // namespace

TEST(TexCopyEndToEnd, SlotTextureCopiedIntoAnother)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    copy_show show(folder);
    if (!show.made)
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    show.layers("\tLayer_A = ON ;\n");
    show.layer('a', "bdd_tex_copy", "\tc olor_attachment = OFF ;\n\tsrc_bind_2d = 1 ;\n\tdst_bind_2d = 2 ;\n");
    const std::string text = run(folder, server);
    EXPECT_NE(text.find("E2E SLOT 2 4 10 20 30 / 200 100 50 / 0 255 128 / 77 88 99"), std::string::npos)
        << tail_of(text);
}

// With the texture-to-texture copy off, the region copy takes what the
// layers drawn before put in the view: layer A clears it to cyan, layer B
// copies its bottom-left 4 x 1 pixels into slot 2's texture (redefined like
// slot 1's at the first frame, copied into as it stands after).
TEST(TexCopyEndToEnd, ViewRegionCopiedIntoASlotsTexture)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    copy_show show(folder);
    if (!show.made)
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    // GL errors looked for at every checking point: reading the window's
    // buffer names no attachment.
    write_text(show.user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\terror_check = ON ;\n\t}\n");
    show.layers("\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n");
    show.layer('a', "bdd_clear_screen", "\tactive = ON ;\n\tcolor_index = \"CYAN\" ;\n");
    show.layer('b', "bdd_tex_copy",
               "\tc olor_attachment = OFF ;\n\tsrc_bind_2d = 1 ;\n\tdst_bind_2d = 2 ;\n\tcopy_tex_to_tex = OFF ;\n"
               "\tsize_x = 4 ;\n\tsize_y = 1 ;\n\tpos_x = -1 ;\n\tpos_y = -1 ;\n\tcheck_gl = ON ;\n");
    const std::string text = run(folder, server);
    const size_t at = text.find("E2E SLOT 2");
    ASSERT_NE(at, std::string::npos) << tail_of(text);
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at), "E2E SLOT 2 4 0 255 255 / 0 255 255 / 0 255 255 / 0 255 255");
    EXPECT_EQ(text.find("GL Error in"), std::string::npos) << tail_of(text);
}

// The region copy takes the format of slot 1's texture: with slot 1's
// picture left off the GPU (the script never moves it there), the source
// has no format and the copy is skipped with the format line, once.
TEST(TexCopyEndToEnd, AViewRegionCopyFromASlotNotOnTheGpuIsSkippedWithTheFormatLine)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    copy_show show(folder);
    if (!show.made)
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 8 then qvk.os.exit(false, false) end\n");
    show.layers("\tLayer_A = ON ;\n");
    show.layer('a', "bdd_tex_copy",
               "\tc olor_attachment = OFF ;\n\tsrc_bind_2d = 1 ;\n\tdst_bind_2d = 2 ;\n\tcopy_tex_to_tex = OFF ;\n"
               "\tsize_x = 4 ;\n\tsize_y = 1 ;\n");
    const std::string text = run(folder, server);
    // Said once in full (then only counted).
    EXPECT_EQ(count_of(text, "c_bdd_tex_copy::grab_to_tex() no format for attachment 0 : skip copy\n"), 1)
        << tail_of(text);
    EXPECT_EQ(lines_with(text, "has no texture on the GPU"), 0) << tail_of(text);
}

// The module as a new one is (its colour attachment row on), on a layer
// drawn straight into the window: no frame buffer object is drawn into, so
// it copies nothing and says so ("no current fbo : skip grab"), and the
// program goes on with status 0 at its exit.
TEST(TexCopyEndToEnd, AFrameBufferCopyOutsideAFrameBufferObjectSkipsItsGrab)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/copy/default\" ;\n\t}\n");
    const std::string show = user + "/shows/copy";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"Texture Copy\" ;\n\t}\n");
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "if frames == 8 then\n"
        "  local m = qvk.obj.get_from_top_by_class(\"bdd_tex_copy\")\n"
        "  qvk.print(\"E2E attachment \" .. tostring(param.get_bool(m, \"c olor_attachment\")))\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E attachment true\n"), 1) << tail_of(text);
    EXPECT_GE(lines_with(text, "c_bdd_tex_copy::update no current fbo : skip grab"), 1) << tail_of(text);
}
