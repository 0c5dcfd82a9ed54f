// The real program with the OpenCL image module on a layer, on the CPU
// platform: slot 1 (a PNG of the user folder) goes through an inverting
// kernel of a user script into slot 2, which a script reads back; with
// use_gl_texture (PoCL shares no GL textures) the instance is set up once
// without GL sharing, no kernel runs and the log says so once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct opencl_case {
    const char* name;
    const char* use_gl_texture;
    bool inverted;  // slot 2 holds the inverted picture
};

class OpenClEndToEnd : public ::testing::TestWithParam<opencl_case> {};

size_t count_of_text(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

}  // namespace

TEST_P(OpenClEndToEnd, ShowInvertsAPngSlot)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();

    const std::string png = user + "/four.png";
    const std::string png32 = "PNG32:" + png;
    std::vector<const char*> convert = {"convert", "-size", "1x1", "xc:rgb(10,20,30)", "xc:rgb(200,100,50)",
                                        "xc:rgb(0,255,128)", "xc:rgb(77,88,99)", "+append", png32.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    write_text(user + "/invert.cl",
               "__kernel void invert(__global const uchar4* in, __global uchar4* out, float p)\n"
               "{\n"
               "    const int i = get_global_id(1) * get_global_size(0) + get_global_id(0);\n"
               "    const uchar4 v = in[i];\n"
               "    out[i] = (uchar4)(255 - v.x, 255 - v.y, 255 - v.z, v.w);\n"
               "}\n");
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\topencl_allow = ON ;\n\t}\n");
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/cl/default\" ;\n\t}\n");
    const std::string show = user + "/shows/cl";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_opencl\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_img_opencl",
               "bdd_img_opencl ( Version 0 )\n\t{\n\tactive = ON ;\n\timage_src = 1 ;\n\timage_dst_base = 2 ;\n"
               "\tfilename = \"" + user + "/invert.cl\" ;\n\tkernel_01_active = ON ;\n"
               "\tkernel_01_name = \"invert\" ;\n\tuse_gl_texture = " + GetParam().use_gl_texture + " ;\n\t}\n");

    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local function px(x)\n"
        "  local r, g, b = qvk.img.get_color_xy(2, x, 0)\n"
        "  return string.format(\"%d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5)\n"
        "end\n"
        "if frames == 10 then\n"
        // Slot 2 may hold no image (no kernel ran): the exit comes anyway.
        "  pcall(function() qvk.print(\"E2E SLOT 2 \" .. px(0) .. \" / \" .. px(1) .. \" / \" .. px(2) .. \" / \" .. px(3)) end)\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    const bool inverted = text.find("E2E SLOT 2 245 235 225 / 55 155 205 / 255 0 127 / 178 167 156") != std::string::npos;
    EXPECT_EQ(GetParam().inverted, inverted) << tail_of(text);
    const size_t told = count_of_text(text, "does not share GL textures : no kernel runs with use_gl_texture");
    EXPECT_EQ(GetParam().inverted ? 0u : 1u, told) << tail_of(text);
    // The instance is made once: a GL-sharing context that cannot be had is
    // asked for once, then the set-up goes on without it.
    const size_t fallbacks = count_of_text(text, "no GL sharing context, set up without GL sharing");
    EXPECT_EQ(GetParam().inverted ? 0u : 1u, fallbacks) << tail_of(text);
    EXPECT_EQ(1u + fallbacks, count_of_text(text, "setting up c_opencl")) << tail_of(text);
    EXPECT_EQ(0u, count_of_text(text, "c_opencl instance is invalid")) << tail_of(text);
}

const opencl_case opencl_cases[] = {
    {"Buffers", "OFF", true},
    {"GlTexturesWithoutSharing", "ON", false},
};

INSTANTIATE_TEST_SUITE_P(Runs, OpenClEndToEnd, ::testing::ValuesIn(opencl_cases),
                         [](const ::testing::TestParamInfo<opencl_case>& info) { return info.param.name; });
