// The real program with the OpenCL image module on a layer, on the CPU
// platform: slot 1 (a PNG of the user folder) goes through an inverting
// kernel of a user script into slot 2, which a script reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(OpenClEndToEnd, ShowInvertsAPngSlot)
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
               "\tkernel_01_name = \"invert\" ;\n\t}\n");

    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local function px(x)\n"
        "  local r, g, b = qvk.img.get_color_xy(2, x, 0)\n"
        "  return string.format(\"%d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5)\n"
        "end\n"
        "if frames == 10 then\n"
        "  qvk.print(\"E2E SLOT 2 \" .. px(0) .. \" / \" .. px(1) .. \" / \" .. px(2) .. \" / \" .. px(3))\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_NE(text.find("E2E SLOT 2 245 235 225 / 55 155 205 / 255 0 127 / 178 167 156"), std::string::npos)
        << tail_of(text);
}
