// The real program measuring a picture: a show whose layer holds the
// analyse module on slot 1 (a PNG from another program); a script reads the
// coverage and centre, then asks for the rectangle of the lit pixels, and
// finds the measure rows locked against it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

// The log is the only evidence: the script prints what it reads and quits the program itself, and
// the checks run on the log after the program has ended.
TEST(AnalyseEndToEnd, ShowModuleMeasuresAPng)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();

    // 8 x 4, black but for a white block of 2 x 2 at columns 2-3, rows 1-2.
    const std::string png = user + "/block.png";
    // The PNG24: prefix makes ImageMagick write plain 8-bit RGB. Left to choose, it may store a
    // picture of pure black and white as a grey or palette PNG with fewer bits.
    const std::string png24 = "PNG24:" + png;
    // The list ends with nullptr, as an exec-style argument vector does, and it borrows the
    // characters of png24, which has to stay alive and unchanged until the call is over.
    std::vector<const char*> convert = {"convert", "-size",     "8x4",           "xc:black", "-fill",
                                        "white",   "-draw",     "point 2,1",     "-draw",    "point 3,1",
                                        "-draw",   "point 2,2", "-draw",         "point 3,2", png24.c_str(),
                                        nullptr};
    std::string out;
    int code = -1;
    // The picture counts as made only if the helper returned 0, the exit code is 0 and the file is
    // there; anything else is told as a missing tool, not as a failure of the module.
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    // Slot 1 is the one that image_src = 1 names in the module's own settings below.
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");

    // The files form a chain, and a wrong name anywhere leaves the module unloaded: the default
    // bind names the show, the show's bind names grp/fx, its layers file turns Layer_A on,
    // fx_a.layer picks the module by class name, and fx_a.image_analyse holds the module's
    // settings.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/an/default\" ;\n\t}\n");
    const std::string show = user + "/shows/an";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_analyse\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.image_analyse",
               "bdd_img_analyse ( Version 0 )\n\t{\n\tactive = ON ;\n\timage_src = 1 ;\n\t}\n");

    // The script is a small state machine over frames, kept in the globals frames and seen. It
    // waits for process_index to reach 0, prints the coverage, then tries to write 7 into
    // out_coverage and asks for the rectangle. The picture has not changed, so force_compute is
    // needed for a second measure. Three frames later it prints the rectangle and quits. The
    // limits of 600 and 900 frames end a failed run with a line that tells which step was never
    // reached.
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_analyse\")\n"
        "local function g(n) return param.get(m, n) end\n"
        "if m == nil then\n"
        "  if frames > 600 then qvk.print(\"E2E NO MODULE\") qvk.os.exit(false, false) end\n"
        "elseif not seen then\n"
        "  if g(\"process_index\") >= 0 then\n"
        "    seen = frames\n"
        "    qvk.print(string.format(\"E2E COVERAGE %.4f %.4f %.4f %d\", g(\"out_coverage\"), g(\"out_center_u\"), "
        "g(\"out_center_v\"), g(\"process_index\")))\n"
        "    param.set(m, \"out_coverage\", 7)\n"
        "    param.set(m, \"find_rect\", 1)\n"
        "    param.set(m, \"force_compute\", 1)\n"
        "  elseif frames > 900 then\n"
        "    qvk.print(\"E2E NOTHING ANALYSED\") qvk.os.exit(false, false)\n"
        "  end\n"
        "elseif frames == seen + 3 then\n"
        "  qvk.print(string.format(\"E2E RECT %d %d %d %d %d %d KEPT %.4f\", g(\"out_min_x\"), g(\"out_min_y\"), "
        "g(\"out_max_x\"), g(\"out_max_y\"), g(\"out_size_x\"), g(\"out_size_y\"), g(\"out_coverage\")))\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    // 4 of 32 pixels lit: centre column 2.5 of 8, row 1.5 of 4.
    EXPECT_NE(text.find("E2E COVERAGE 0.1250 0.3125 0.3750 0"), std::string::npos) << tail_of(text);
    // Both ends of the rectangle are inclusive: columns 2 to 3 give a size of 3 - 2 + 1 = 2, and
    // so do rows 1 to 2. KEPT 0.1250 shows that the written 7 was turned down and that the
    // rectangle measure left the coverage alone.
    EXPECT_NE(text.find("E2E RECT 2 1 3 2 2 2 KEPT 0.1250"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("param out_coverage is locked, will not change it"), std::string::npos) << tail_of(text);
}

// The module's frame as a user sees it: drawn in the UI preference
// object's "Frame" colour, which a script sets to red, and no longer in the
// colour left current before (white).
TEST(AnalyseEndToEnd, FrameShowsInItsUiColour)
{
    // The macro declares server and folder, used from here on. The 24-bit screen matters because
    // the pixels are compared with exact RGB values further down.
    QVK_E2E_OPEN(server, folder, {"640x480x24"}, false, true);
    const std::string user = folder.user();
    const std::string log = folder.log();
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/an/default\" ;\n\t}\n");
    const std::string show = user + "/shows/an";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_analyse\" ;\n\t}\n");
    // No image is bound in this show, so the frame has to appear without a picture. draw_frame_in
    // is off to keep the outline of the analysed area out of the image.
    write_text(show + "/grp/fx_a.image_analyse", "bdd_img_analyse ( Version 0 )\n\t{\n\tactive = ON ;\n"
                                                 "\tdraw_frame = ON ;\n\tdraw_frame_in = OFF ;\n\t}\n");
    // Only green and blue are set to 0, once; red keeps its value, so the exact 0xFF0000 looked
    // for below also relies on red being full already. The line at frame 40 leaves the new colour
    // time to reach the window.
    folder.set_script("frames = (frames or 0) + 1\n"
                      "local p = qvk.obj.find_first_by_class_name(\"bdd_ui_pref\")\n"
                      "if p ~= nil and not set then\n"
                      "  set = true\n"
                      "  param.set(p, \"frame_color_green\", 0)\n"
                      "  param.set(p, \"frame_color_blue\", 0)\n"
                      "end\n"
                      "if frames == 40 then qvk.print(\"E2E FRAME DRAWN\") end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::vector<unsigned long> image;
    int width = 0, height = 0;
    // A fatal assertion inside the helper only returns from the helper; the wrapper makes this
    // test stop as well, before it counts pixels of an image that was never filled.
    ASSERT_NO_FATAL_FAILURE(window_image_after(program, x, log, "E2E FRAME DRAWN", 60, image, width, height));
    size_t red = 0, white = 0;
    for (unsigned long p : image) {
        red += p == 0xFF0000ul;
        white += p == 0xFFFFFFul;
    }
    const std::string text = tail_of(read_text(log));
    EXPECT_GT(red, 100u) << "the model's frame in the Frame colour\n" << text;
    EXPECT_EQ(white, 0u) << "nothing left in the colour current before\n" << text;
    // This script never quits, so the program is ended from the keyboard and must still leave with
    // code 0.
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 10)) << text;
    EXPECT_EQ(program.exit_code(), 0) << text;
}
