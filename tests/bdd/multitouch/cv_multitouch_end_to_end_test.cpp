// The real program with a show whose layer holds a camera multitouch module:
// slot 1 is a PNG from another program, made grey, inverted (published to
// slot 3), measured and thresholded into slot 2; a script reads both slots
// back pixel by pixel and the measured grey level by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

// Runs the whole path from a picture file to the log. The test writes the PNG, the bind and show
// files and a script into a copied user folder, then starts the program on its own display. The
// script prints what the slots hold and ends the program, so after the wait the test has only the
// exit code and the log to judge by. The files refer to each other by name, so a renamed one
// breaks the chain.
TEST(CvMultitouchEndToEnd, AShowModuleThresholdsAPng)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // Declared after the server and before the child process, so destruction runs the other way:
    // the process goes first, then its folder, then its display.
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();

    // Three grey pixels, 8-bit RGB, from another program.
    const std::string png = user + "/three.png";
    // The PNG24 prefix makes ImageMagick write 8-bit RGB; without it a picture of pure greys may
    // be stored as a greyscale PNG.
    const std::string png24 = "PNG24:" + png;
    std::vector<const char*> convert = {"convert", "-size", "1x1", "xc:rgb(10,10,10)", "xc:rgb(200,200,200)",
                                        "xc:rgb(100,100,100)", "+append", png24.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/touch/default\" ;\n\t}\n");
    const std::string show = user + "/shows/touch";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                          "\tbdd = \"bdd_img_cv_multitouch\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_img_cv_multitouch",
               "bdd_img_cv_multitouch ( Version 0 )\n\t{\n\tactive = ON ;\n"
               "\timage_src = 1 ;\n\timage_dst_base = 2 ;\n"
               "\tinvert = ON ;\n\tinvert_image_dst = 3 ;\n\tagitation = ON ;\n"
               "\trectify = ON ;\n\trectify_max = ON ;\n\trectify_level = 0.5 ;\n\t}\n");

    // The global counter lives across script runs. The script waits until slots 2 and 3 are three
    // pixels wide, as nothing is there at first. Adding 0.5 rounds a channel value that comes back
    // slightly low, such as 54.9999, to 55. After 900 runs it gives up and quits, so a failure
    // shows in the log before the 120 second wait ends.
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local function grey(slot, x)\n"
        "  local r = qvk.img.get_color_xy(slot, x, 0)\n"
        "  return string.format(\"%d\", r * 255 + 0.5)\n"
        "end\n"
        "if qvk.img.get_size(2) == 3 and qvk.img.get_size(3) == 3 then\n"
        "  local m = qvk.obj.find_first_by_class_name(\"bdd_img_cv_multitouch\")\n"
        "  qvk.print(\"E2E RECTIFIED \" .. grey(2, 0) .. \" \" .. grey(2, 1) .. \" \" .. grey(2, 2))\n"
        "  qvk.print(\"E2E INVERTED \" .. grey(3, 0) .. \" \" .. grey(3, 1) .. \" \" .. grey(3, 2))\n"
        "  qvk.print(string.format(\"E2E GREY %.2f\", param.get(m, \"grey_average\")))\n"
        "  qvk.os.exit(false, false)\n"
        "elseif frames > 900 then\n"
        "  qvk.print(\"E2E NOTHING IN SLOT 2\")\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    // 255 less each source grey: 10, 200 and 100 give 245, 55 and 155.
    EXPECT_NE(text.find("E2E INVERTED 245 55 155"), std::string::npos) << tail_of(text);
    // Above 128 becomes white.
    EXPECT_NE(text.find("E2E RECTIFIED 255 0 255"), std::string::npos) << tail_of(text);
    // The mean is taken after the inversion: (245 + 55 + 155) / 3 = 151.67. The source itself
    // would give 103.33.
    EXPECT_NE(text.find("E2E GREY 151.67"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("Open CV Exception"), std::string::npos) << tail_of(text);
}
