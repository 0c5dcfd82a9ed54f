// The real program draws a box, a quad and a sphere: under its own Xvfb,
// with every frame swapped, a show whose first group's layer holds the
// primitive module "Box" (moved left by its centre) and whose second group's
// script draws, in the view the first group left, a textured rectangle up
// right and a sphere down right through the top-level drawing helpers. The window shows each shape where the view camera (focal 60, eye
// 3.33 in front) puts it and the cleared black between them, alike with the
// GL preference vertex_call_avoid on and off; the program quits cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

struct switch_case {
    const char* name;
    const char* value;  // vertex_call_avoid in the user's GL preferences
};

void PrintTo(const switch_case& c, std::ostream* out)
{
    *out << c.name;
}

class DrawEndToEnd : public ::testing::TestWithParam<switch_case> {};

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

TEST_P(DrawEndToEnd, BoxQuadAndSphereShowWhereTheCameraPutsThem)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_text(user + "/default.gol_ui", std::string("gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n"
                                                     "\tvertex_call_avoid = ") +
                                             GetParam().value + " ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\tBind_01 = \"grpB/fx\" ;\n\t}\n");
    // The first group's layer: the primitive module, left of the middle and
    // half a unit back, through a rendering node whose depth test always
    // passes (nothing clears the depth buffer in this show).
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.bdd_gene",
               "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = -0.6 ;\n\tcenter_z = -0.5 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/box.lua\" ;\n\t}\n");
    write_text(user + "/box.lua",
               "frames = (frames or 0) + 1\n"
               "if frames == 5 then param.set(qvk.obj.get_from_top_by_class(\"layer\"), \"bdd\", \"Box\") end\n");
    // The second group's script draws, in the view the first group left, a
    // textured quad up right and a sphere down right, both 0.5 across.
    write_text(user + "/shows/show1/grpB/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/shapes.lua\" ;\n\t}\n");
    write_text(user + "/shapes.lua",
               "drawn = (drawn or 0) + 1\n"
               "qvk.draw_rect_uv_axe_z(0.6, 0.4, 0, 0.5)\n"
               "qvk.draw_sphere_xyz(0.6, -0.4, 0, 0.5, 24, 12)\n"
               "if drawn == 30 then qvk.print(\"shapes drawn\") end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::vector<unsigned long> image;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(window_image_after(quorvel, x, log, "shapes drawn", 60, image, width, height));
    // The pixel of a point of the z = 0 plane, (x, y) in units.
    auto at = [&](double ux, double uy) {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        return image[static_cast<size_t>(py) * width + px];
    };
    const std::string where = std::to_string(width) + "x" + std::to_string(height) + "\n" + tail_of(read_text(log));
    EXPECT_NE(at(-0.6, 0), 0ul) << "the box's middle " << where;
    EXPECT_NE(at(0.6, 0.4), 0ul) << "the quad's middle " << where;
    EXPECT_NE(at(0.6, 0.55), 0ul) << "the quad's top part " << where;
    EXPECT_NE(at(0.6, -0.4), 0ul) << "the sphere's middle " << where;
    EXPECT_NE(at(0.75, -0.4), 0ul) << "the sphere's right part " << where;
    // Black between and around them.
    EXPECT_EQ(at(0, 0), 0ul) << "between the box and the others " << where;
    EXPECT_EQ(at(0.6, 0), 0ul) << "between the quad and the sphere " << where;
    EXPECT_EQ(at(0.6, 0.75), 0ul) << "above the quad " << where;
    EXPECT_EQ(at(0.6, -0.75), 0ul) << "below the sphere " << where;
    EXPECT_EQ(at(0.95, -0.4), 0ul) << "right of the sphere " << where;
    EXPECT_EQ(at(-0.6, 0.6), 0ul) << "above the box " << where;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

INSTANTIATE_TEST_SUITE_P(Switch, DrawEndToEnd,
                         ::testing::Values(switch_case{"ArraysOn", "ON"}, switch_case{"ArraysOff", "OFF"}),
                         [](const ::testing::TestParamInfo<switch_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
