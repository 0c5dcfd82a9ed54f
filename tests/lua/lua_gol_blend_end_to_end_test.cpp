// The real program runs a user script that blends through the table gol:
// under its own Xvfb, a show whose first group's layer sets the view and
// whose second group's script, in every frame, resets the GL state with
// set_default and draws three pairs of overlapping squares from a display
// list it compiled once: a square written as it is (add, one, zero), then a
// second one over its right half blended with set_blend_min, set_blend_max
// and set_blend_sub. The window shows the exact 8-bit results where the
// squares overlap and where each is alone; outside FBO drawing qvk.fbo has
// no current frame buffer and GL reports no error; the program quits
// cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

std::string hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06lX", value);
    return text;
}

TEST(LuaGolBlendEndToEnd, OverlapsShowTheExactBlendResults)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_text(user + "/default.gol_ui",
               "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\tBind_01 = \"grpB/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/blend.lua\" ;\n\t}\n");
    // Colours of k / 255 and alphas that make every result a whole 8-bit
    // value: 0.6 x 255 - 0.4 x 255 = 51, 0.6 x 255 - 0.4 x 125 = 103.
    write_text(user + "/blend.lua",
               "if not QUAD then\n"
               "  QUAD = gol.gen_list()\n"
               "  gol.compile_list(QUAD)\n"
               "  gol.begin_quads()\n"
               "  gol.vertex(-0.5, -0.5) gol.vertex(0.5, -0.5) gol.vertex(0.5, 0.5) gol.vertex(-0.5, 0.5)\n"
               "  gol.do_end()\n"
               "  gol.end_list()\n"
               "end\n"
               "local function square(x, r, g, b, a)\n"
               "  gol.color4(r, g, b, a)\n"
               "  gol.push_translate_scale_2d(x, 0, 0.4, 0.4)\n"
               "  gol.call_list(QUAD)\n"
               "  gol.pop_matrix()\n"
               "end\n"
               "gol.set_default()\n"
               "gol.set_blend_add_one_zero() square(-0.9, 0.8, 0.4, 0.2, 1)\n"
               "gol.set_blend_min() square(-0.7, 0.4, 0.6, 0.2, 0.5)\n"
               "gol.set_blend_add_one_zero() square(-0.1, 0.8, 0.4, 0.2, 1)\n"
               "gol.set_blend_max() square(0.1, 0.4, 0.6, 0.2, 0.5)\n"
               "gol.set_blend_add_one_zero() square(0.7, 1, 0, 125 / 255, 1)\n"
               "gol.set_blend_sub() square(0.9, 1, 1, 1, 0.6)\n"
               "gol.set_default()\n"
               "drawn = (drawn or 0) + 1\n"
               "if drawn == 20 then\n"
               "  qvk.print('blend fbo ' .. tostring(qvk.fbo.get_cur()) .. ' errors ' .. select('#', gol.get_error()))\n"
               "  qvk.print('blend drawn')\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::vector<unsigned long> image;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(window_image_after(quorvel, x, log, "blend drawn", 60, image, width, height));
    auto at = [&](double ux, double uy) {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        return image[static_cast<size_t>(py) * width + px];
    };
    struct sample {
        const char* what;
        double x;
        unsigned long rgb;
    };
    const sample samples[] = {
        {"first square alone", -1.0, 0xCC6633},  {"min where both are", -0.8, 0x666633},
        {"min over black", -0.6, 0x000000},      {"first square alone", -0.2, 0xCC6633},
        {"max where both are", 0.0, 0xCC9933},   {"max over black", 0.2, 0x669933},
        {"first square alone", 0.6, 0xFF007D},   {"sub where both are", 0.8, 0x339967},
        {"sub over black", 1.0, 0x999999},       {"above the squares", 0.0, 0x000000},
    };
    const std::string where = std::to_string(width) + "x" + std::to_string(height) + "\n" + tail_of(read_text(log));
    for (const sample& s : samples) {
        const double y = std::string(s.what) == "above the squares" ? 0.4 : 0.0;
        EXPECT_EQ(hex(at(s.x, y)), hex(s.rgb)) << s.what << " at x " << s.x << " " << where;
    }
    const std::string text = read_text(log);
    EXPECT_NE(text.find("blend fbo nil errors 0"), std::string::npos) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
