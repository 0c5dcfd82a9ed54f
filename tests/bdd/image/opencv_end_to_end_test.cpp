// The real program with the OpenCV library: its start lines once, again
// when a script sets the image master's opencv_print_info_trig; a show
// whose layer holds an OpenCV module inverting slot 1 (a PNG from another
// program) into slot 2, which a script reads back pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

// Runs the real program as a child process on a virtual X display and judges it from outside, by
// its exit code and the text of its log. Before the launch, a test writes bindings, preferences or
// show files into a start folder and installs a Lua script. The script counts frames in a global,
// changes settings on chosen frames, prints marker lines beginning with "E2E" and ends the program
// itself. The log is searched once the child has exited, so the checks rest on the order and
// number of its lines.
TEST(OpenCvEndToEnd, StartLinesAndAShowModuleInvertingAPng)
{
    // Declared before the folder and the child, so it is destroyed after them and the display
    // outlives the program drawing on it.
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();

    // Three pixels, 8-bit RGB, from another program.
    const std::string png = user + "/three.png";
    // The "PNG24:" prefix makes ImageMagick write 8-bit RGB; without it, a picture of so few
    // colours could be stored in another form, such as a palette. The prefix is no part of the
    // file name, so the existence check uses the plain path.
    const std::string png24 = "PNG24:" + png;
    // "+append" joins the three 1x1 pictures from left to right into one of 3x1, so x selects the
    // colour. The closing nullptr ends the argument list.
    std::vector<const char*> convert = {"convert", "-size", "1x1", "xc:rgb(10,20,30)", "xc:rgb(200,100,50)",
                                        "xc:rgb(0,255,128)", "+append", png24.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");

    // The show: one group, its layer A holding the OpenCV module.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/cv/default\" ;\n\t}\n");
    const std::string show = user + "/shows/cv";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    // The names form a chain: the user's binding leads to the show, the show's binding to
    // "grp/fx", and Layer_A to the files named fx_a, where the .layer file's class name matches
    // the extension of the module's own file.
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_opencv\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_img_opencv", "bdd_img_opencv ( Version 0 )\n\t{\n\tactive = ON ;\n"
                                                  "\timage_src = 1 ;\n\timage_dst_base = 2 ;\n"
                                                  "\tinvert_enable = ON ;\n\t}\n");

    // The script waits until slot 2 is 3 pixels wide and stores that frame in done. It sets the
    // trigger one frame later and reads it back at done + 4, leaving three frames for the print
    // and the reset. Past 900 frames without a result it exits, so a failure leaves a line in the
    // log. Adding 0.5 before the whole-number format rounds a channel to its nearest byte.
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local function bytes(slot, x, y)\n"
        "  local r, g, b = qvk.img.get_color_xy(slot, x, y)\n"
        "  return string.format(\"%d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5)\n"
        "end\n"
        "if not done then\n"
        "  local w = qvk.img.get_size(2)\n"
        "  if w == 3 then\n"
        "    done = frames\n"
        "    qvk.print(\"E2E INVERTED \" .. bytes(2, 0, 0) .. \" / \" .. bytes(2, 1, 0) .. \" / \" .. bytes(2, 2, 0))\n"
        "  elseif frames > 900 then\n"
        "    qvk.print(\"E2E NOTHING IN SLOT 2\")\n"
        "    qvk.os.exit(false, false)\n"
        "  end\n"
        "elseif frames == done + 1 then\n"
        "  qvk.print(\"E2E ASKING INFO\")\n"
        "  param.set(qvk.obj.find_first_by_class_name(\"img_master\"), \"opencv_print_info_trig\", 1)\n"
        "elseif frames == done + 4 then\n"
        "  qvk.print(\"E2E TRIG \" .. tostring(param.get(qvk.obj.find_first_by_class_name(\"img_master\"), "
        "\"opencv_print_info_trig\") == 0))\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);

    // Each channel is 255 minus its source: 10, 20, 30 gives 245, 235, 225, and 0, 255, 128 gives
    // 255, 0, 127.
    EXPECT_NE(text.find("E2E INVERTED 245 235 225 / 55 155 205 / 255 0 127"), std::string::npos) << tail_of(text);
    // Once at start, once more for the request; the optimised-code line
    // only at start, since the setting did not change.
    EXPECT_EQ(count_of(text, "Loading and plugging Intel Integrated Performance Primitives DLL"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "OpenCV dynamic libraries loaded for Quorvel are version 4.6 rev 0"), 2)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "OpenCV : opencv_start_with_cuda set to OFF forcing 0 CUDA device"), 2)
        << tail_of(text);
    // The total of two alone would also fit two prints at the start. Searching from this marker
    // shows that one of them came after the request.
    const size_t asked = text.find("E2E ASKING INFO");
    ASSERT_NE(asked, std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("OpenCV dynamic libraries loaded for Quorvel are version 4.6 rev 0", asked),
              std::string::npos)
        << tail_of(text);
    // The trigger reads off once it printed.
    EXPECT_NE(text.find("E2E TRIG true"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("Open CV Exception"), std::string::npos) << tail_of(text);
}

// The starting preferences' OpenCL device and CUDA switch, one program each
// (OpenCV chooses its OpenCL device once a process): what the start prints,
// and whether OpenCL is in use the frame after the image master allows it,
// then after it disallows it.
TEST(OpenCvEndToEnd, StartPreferencesDecideOpenClAndCuda)
{
    // The first two fields go into the preferences file; the others are what the log must then
    // show.
    struct start_case {
        const char* device;
        bool cuda;
        const char* use_allowed;   // opencv_opencl_use after allowing
        bool refused;              // the refusal lines
        const char* cuda_line;
    };
    // ":CPU:" follows OpenCV's platform:type:device form with only the type given, so these cases
    // need an OpenCL CPU device on the machine. The last case differs only in the CUDA switch,
    // which changes the expected CUDA line and leaves the OpenCL result alone.
    const start_case cases[] = {
        {"", false, "0", true, "OpenCV : opencv_start_with_cuda set to OFF forcing 0 CUDA device"},
        {":CPU:", false, "1", false, "OpenCV : opencv_start_with_cuda set to OFF forcing 0 CUDA device"},
        {":CPU:", true, "1", false, "OpenCV : was compiled without CUDA support"},
    };
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The display is shared by the three runs, while the folder is made anew in each, so no
    // preferences or log lines carry over from the case before.
    for (const start_case& c : cases) {
        SCOPED_TRACE(std::string("device \"") + c.device + "\" cuda " + (c.cuda ? "on" : "off"));
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        const std::string user = folder.user();
        write_text(user + "/default.pref_start", std::string("pref_start ( Version 0 )\n\t{\n") +
                                                     "\topencv_opencl_device_wanted = \"" + c.device + "\" ;\n" +
                                                     "\topencv_start_with_cuda = " + (c.cuda ? "ON" : "OFF") +
                                                     " ;\n\t}\n");
        // Each change is read two frames after it is set: allowed on frame 3 and read on 5,
        // disallowed on 5 and read on 7. On frame 5 the print comes before the new setting, so it
        // still reports the allowed state.
        folder.set_script(
            "frames = (frames or 0) + 1\n"
            "local m = qvk.obj.find_first_by_class_name(\"img_master\")\n"
            "if frames == 3 then param.set(m, \"opencv_cuda_allow\", 1) param.set(m, \"opencv_opencl_allow\", 1) end\n"
            "if frames == 5 then\n"
            "  qvk.print(\"E2E ALLOWED use \" .. param.get(m, \"opencv_opencl_use\") .. \" cuda \" .. "
            "param.get(m, \"opencv_cuda_use\"))\n"
            "  param.set(m, \"opencv_opencl_allow\", 0)\n"
            "end\n"
            "if frames == 7 then\n"
            "  qvk.print(\"E2E DISALLOWED use \" .. param.get(m, \"opencv_opencl_use\"))\n"
            "  qvk.os.exit(false, false)\n"
            "end\n");
        const std::string log = folder.log();
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
        EXPECT_NE(text.find(c.cuda_line), std::string::npos) << tail_of(text);
        // CUDA use must read 0 in every case, even though the script allows it and the last case
        // starts with it on. The second case, for example, looks for "E2E ALLOWED use 1 cuda 0".
        EXPECT_NE(text.find(std::string("E2E ALLOWED use ") + c.use_allowed + " cuda 0"), std::string::npos)
            << tail_of(text);
        EXPECT_NE(text.find("E2E DISALLOWED use 0"), std::string::npos) << tail_of(text);
        // Comparing the search result with the flag checks both ways: the refusal must appear when
        // expected and be absent otherwise.
        EXPECT_EQ(text.find("OPENCV Error OpenCL can is : True, and use is : False.") != std::string::npos,
                  c.refused)
            << tail_of(text);
        EXPECT_EQ(text.find("OPENCV forcing OpenCL can to false") != std::string::npos, c.refused) << tail_of(text);
        // This line is required only where no device was named; the other cases neither demand nor
        // forbid it.
        if (c.device[0] == 0) {
            EXPECT_NE(text.find("cv::ocl no default device for now."), std::string::npos) << tail_of(text);
        }
    }
}
