// The real program draws the shape modules side by side: under its own
// Xvfb, a show of three layers whose script gives them the modules
// "Circle" (a filled disc, up left), "Polygon" (a rectangle of four points,
// up right) and "Faces rotated" (a 2 x 2 grid of faces drawn through the
// layer's own multiple node, its shape a face across z). The window shows
// the three silhouettes with black between them; a double Escape quits with
// status 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

struct window_image {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    // Whether the pixel of the point (x, y) of the z = 0 plane, in units, is lit.
    bool lit(double ux, double uy) const
    {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        return (pixels[static_cast<size_t>(py) * width + px] & 0xFFFFFF) != 0;
    }
};

struct probe {
    const char* what;
    double x, y;
    bool lit;
};

// Disc of radius 0.5 around (-0.9, 0.5); rectangle 0.6 .. 1.2 x 0.3 .. 0.7;
// faces of 0.3 x 0.3 at x -0.2 and 0.8, y -1.2 and -0.2.
const probe probes[] = {
    {"disc centre", -0.9, 0.5, true},
    {"disc left inside", -1.3, 0.5, true},
    {"disc low inside", -0.9, 0.12, true},
    {"outside the disc's corner", -0.45, 0.95, false},
    {"left of the disc", -1.5, 0.5, false},
    {"rectangle centre", 0.9, 0.5, true},
    {"rectangle corner inside", 0.65, 0.35, true},
    {"above the rectangle", 0.9, 0.8, false},
    {"right of the rectangle", 1.3, 0.5, false},
    {"face low left", -0.2, -1.2, true},
    {"face low right", 0.8, -1.2, true},
    {"face high left", -0.2, -0.2, true},
    {"face high right", 0.8, -0.2, true},
    {"between the faces", 0.3, -0.7, false},
    {"between two faces of a row", 0.3, -1.2, false},
    {"beside a face", -0.2, -0.45, false},
};

}  // namespace

TEST(ShapeModulesEndToEnd, DiscRectangleAndFacesWhereTheCameraPutsThem)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string group = user + "/shows/show1/grpA/";

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(group + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_C\" ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tLayer_C = ON ;\n\tlua = ON ;\n\t}\n");
    for (const char* name : {"fx_a", "fx_b"})
        write_text(group + name + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
                   "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(group + "fx_c.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\tuse_multiple = Owner ;\n\t}\n");
    for (const char* name : {"fx_a", "fx_b", "fx_c"})
        write_text(group + name + ".ren",
                   "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(group + "fx_c.multiple", "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = FACE ;\n\t}\n");
    write_text(group + "fx_a.circle",
               "bdd_circle ( Version 0 )\n\t{\n\tcenter_x = -0.9 ;\n\tcenter_y = 0.5 ;\n\tnormal_x = 0 ;\n"
               "\tnormal_z = 1 ;\n\tpoint_nb = 48 ;\n\t}\n");
    write_text(group + "fx_b.bdd_polygon",
               "bdd_polygon ( Version 0 )\n\t{\n\torigin_x = 0.6 ;\n\torigin_y = 0.3 ;\n\tpoint_nb = 4 ;\n"
               "\tpoint_02_u = 0.6 ;\n\tpoint_03_u = 0.6 ;\n\tpoint_03_v = 0.4 ;\n\tpoint_04_v = 0.4 ;\n\t}\n");
    write_text(group + "fx_c.face",
               "bdd_face ( Version 0 )\n\t{\n\tcenter_x = 0.3 ;\n\tcenter_y = -0.7 ;\n\tbdd_dimension = \"2D\" ;\n"
               "\tbdd_nb_u = 2 ;\n\tbdd_nb_v = 2 ;\n\tface_axe = \"AXE\" ;\n\tface_size_u = 0.3 ;\n"
               "\tface_size_v = 0.3 ;\n\t}\n");
    write_text(group + "fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/shapes.lua\" ;\n\t}\n");
    write_text(user + "/shapes.lua",
               "frames = (frames or 0) + 1\n"
               "if frames == 5 then\n"
               "  local layers = qvk.obj.get_branchs_by_class(qvk.obj.get_from_top_by_class(\"layers\"), \"layer\")\n"
               "  table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
               "  param.set(layers[1], \"bdd\", \"Circle\")\n"
               "  param.set(layers[2], \"bdd\", \"Polygon\")\n"
               "  param.set(layers[3], \"bdd\", \"Faces rotated\")\n"
               "end\n"
               "if frames == 40 then qvk.print(\"E2E shapes drawn\") end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "E2E shapes drawn", 60)) << tail_of(read_text(log));
    sleep_ms(300);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    window_image image;
    image.pixels = x.pixels(window, image.width, image.height);
    ASSERT_FALSE(image.pixels.empty());
    const std::string where = std::to_string(image.width) + "x" + std::to_string(image.height);
    for (const probe& p : probes)
        EXPECT_EQ(image.lit(p.x, p.y), p.lit) << p.what << " " << where << "\n" << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(text.find("not implemented"), std::string::npos) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
