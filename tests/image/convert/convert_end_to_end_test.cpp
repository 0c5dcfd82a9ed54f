// The colour conversions and the Convert switches in the running program:
// it runs under an Xvfb of its own from a copy of the shipped start folder,
// with a user script that calls qvk.color and a texture-stream master file
// holding Convert rows; the environment save writes those rows back.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

TEST(ConvertEndToEnd, ColourScriptsAndConvertRowsInTheRunningProgram)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string master = "texture_flux_master ( Version 0 )\n\t{\n\tconvert_to_rgb_fast = OFF ;\n"
                               "\tconvert_use_SSE = ON ;\n\tconvert_use_SSE3 = ON ;\n"
                               "\tconvert_yuv_bt_conv = BT601 ;\n\t}\n";
    write_text(folder.user() + "/default.tex_flux_master", master);
    // The save runs a few frames in, once the masters exist.
    folder.set_script("conv_e2e_frames = (conv_e2e_frames or 0) + 1\n"
                      "if conv_e2e_frames == 5 then\n"
                      "  local h, s, v = qvk.color.rgb_to_hsv(1, 0, 1)\n"
                      "  qvk.print(string.format(\"conv e2e hsv %.4f %.4f %.4f\", h, s, v))\n"
                      "  local r, g, b = qvk.color.hsv_to_rgb(1.25, 1, 1)\n"
                      "  qvk.print(string.format(\"conv e2e rgb %.4f %.4f %.4f\", r, g, b))\n"
                      "  qvk.print(string.format(\"conv e2e grey %.4f\", qvk.color.rgb_to_grey(1, 1, 1)))\n"
                      "  local ok, err = pcall(qvk.color.rgb_to_grey, 1, 2)\n"
                      "  qvk.print(\"conv e2e two \" .. tostring(ok) .. \" \" .. tostring(err))\n"
                      "  qvk.do_action(46)\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 60), 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(count_of(log, "conv e2e hsv 0.8333 1.0000 1.0000"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "conv e2e rgb 0.5000 1.0000 0.0000"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "conv e2e grey 1.0039"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "not the right arguments number : 2 instead of 3."), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "conv e2e two false"), 1) << tail_of(log);
    // The colour tables were built by the environment start.
    EXPECT_EQ(count_of(log, "qvk::color::c_init() Done"), 1) << tail_of(log);
    // The Convert rows were in force and are written back as loaded.
    EXPECT_EQ(count_of(log, "Environment saved"), 1) << tail_of(log);
    const std::string saved = read_text(folder.user() + "/default.tex_flux_master");
    EXPECT_NE(saved.find("\tconvert_to_rgb_fast = OFF ;\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tconvert_use_SSE = ON ;\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tconvert_use_SSE3 = ON ;\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tconvert_yuv_bt_conv = \"BT601\" ;\n"), std::string::npos) << saved;
}

}  // namespace
