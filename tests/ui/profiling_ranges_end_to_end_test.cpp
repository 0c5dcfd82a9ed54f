// The real program with a stand-in NVIDIA Tools Extension library on its
// library path and the ranges switched on ("nsight_active"): the overlay's
// render is the range "Callback RENDER", an image module's source read is the
// range "c_bdd_img::update_mat_src_private" and its crop and resize the ranges
// "crop" and "cv::resize", and a GL error left pending inside
// the overlay's range is reported at the place "dadozidi render" when no
// layer is current.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct ranges_case {
    const char* name;
    bool show;                         // the show with the image module (a layer is then current)
    std::vector<const char*> ranges;   // ranges the stand-in was handed
    const char* gl_line;               // the report of the GL error left in the overlay's range
};

void run_case(const ranges_case& c, xvfb_server& server)
{
    SCOPED_TRACE(c.name);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();
    const std::string ranges = folder.path() + "/ranges.txt";

    if (c.show) {
        // A 4 x 4 picture in slot 1; layer A's OpenCV module crops and
        // halves it.
        const std::string png = user + "/four.png";
        const std::string png24 = "PNG24:" + png;
        std::vector<const char*> convert = {"convert", "-size", "4x4", "xc:rgb(10,20,30)", png24.c_str(), nullptr};
        std::string out;
        int code = -1;
        if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
            QVK_TOOL_MISSING("ImageMagick could not make the picture");
        write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");
        write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/cv/default\" ;\n\t}\n");
        const std::string show = user + "/shows/cv";
        write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
        write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
        write_text(show + "/grp/fx.layers_param",
                   "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
        write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                             "\tbdd = \"bdd_img_opencv\" ;\n\t}\n");
        write_text(show + "/grp/fx_a.bdd_img_opencv",
                   "bdd_img_opencv ( Version 0 )\n\t{\n\tactive = ON ;\n\timage_src = 1 ;\n\timage_dst_base = 2 ;\n"
                   "\tinvert_enable = ON ;\n\tcrop = ON ;\n\tcrop_left = 0.25 ;\n\tresize = ON ;\n\tresize_fx = 0.5 ;\n"
                   "\t}\n");
    }
    // The ranges on; GL errors looked up at the frame's checking points.
    write_text(user + "/default.time_buffer_master",
               "time_buffer_master ( Version 0 )\n\t{\n\tnsight_active = ON ;\n\t}\n");
    write_text(user + "/default.gol_ui",
               "gol_ui ( Version 0 )\n\t{\n\terror_check = ON ;\n\terror_check_by_frame = ON ;\n\t}\n");
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 60 then qvk.os.quit(false, false, false, false) end\n");

    const std::vector<std::string> env = environment_edited(
        program_environment(server.name()), {"LD_LIBRARY_PATH", "QVK_FAKE_NVTX_LOG", "QVK_FAKE_NVTX_GL_ERROR_IN"},
        {"LD_LIBRARY_PATH=" + std::string(QVK_BINARY_DIR) + "/fake_nvtools", "QVK_FAKE_NVTX_LOG=" + ranges,
         "QVK_FAKE_NVTX_GL_ERROR_IN=Callback RENDER"});
    child_process quorvel({binary()}, folder.start(), log, env);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return !quorvel.running(); })) << "did not end\n"
                                                                               << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    ASSERT_GT(count_of(text, "Yes >> NSight Custom markers available !"), 0) << tail_of(text);

    // One range name a line.
    const std::string seen = "\n" + read_text(ranges);
    for (const char* name : c.ranges)
        EXPECT_GT(count_of(seen, std::string("\n") + name + "\n"), 0) << name << "\n" << seen.substr(0, 2000);
    ASSERT_GT(count_of(seen, "\n(GL error left pending)\n"), 0) << "the stand-in found no glEnable";
    std::string gl_lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("GL Error") != std::string::npos)
            gl_lines += line + "\n";
    EXPECT_GT(count_of(text, c.gl_line), 0) << c.gl_line << "\n" << gl_lines;
}

}  // namespace

TEST(ProfilingRangesEndToEnd, TheOverlayAndTheImageStepsAreRangesAndTheOverlayNamesItsPlace)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const ranges_case cases[] = {
        // No layer: the overlay's own place names the error.
        {"no show", false, {"Callback RENDER"}, "GL Error in dadozidi render : While before flatland"},
        // A layer drawn last stays the place of messages (its name first).
        {"image module", true, {"Callback RENDER", "c_bdd_img::update_mat_src_private", "crop", "cv::resize"},
         "GL Error in grp/fx_a.layer : While before flatland"},
    };
    for (const ranges_case& c : cases)
        run_case(c, server);
}
