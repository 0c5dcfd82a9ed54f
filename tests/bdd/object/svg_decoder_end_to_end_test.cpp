// The real program's 3D object module reads its SVG files through the
// decoder helper: an ordinary letter "O" is read and drawn as before (its
// group's name, its triangles, its ring on the screen), then an SVG nested
// 100,000 levels deep is one line naming the file, the module's load fails
// as for any bad file and the show goes on to end by itself with status 0.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/xml_deep.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using qvk_test::deep_file_refused;
using qvk_test::repeated;

using namespace qvk_e2e;

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

// The pixel of the point (x, y) of the z = 0 plane, in units.
unsigned long pixel_at(const std::vector<unsigned long>& pixels, int width, int height, double ux, double uy)
{
    const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
    const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
    return pixels[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
}

}  // namespace

TEST(SvgDecoderEndToEnd, AnOrdinarySvgIsDrawnAndOneNested100000DeepIsOneLine)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string letter = folder.path() + "/letter_o.svg";
    const std::string deep = folder.path() + "/deep.svg";
    const std::string go = folder.path() + "/go";
    write_text(letter, "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">\n"
                       "<!-- a letter -->\n<g id=\"O\">\n<path d=\"M0,0 L10,0 L10,10 L0,10 Z\"/>\n"
                       "<path d=\"M3,3 L7,3 L7,7 L3,7 Z\"/>\n</g>\n</svg>\n");
    write_text(deep, "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">" +
                         repeated("<g id=\"x\">", 100000) + repeated("</g>", 100000) + "</svg>\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"3D Object\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.tri",
               "bdd_tri ( Version 0 )\n\t{\n\tscale_factor = 0.1 ;\n\ttranslation_x = -0.5 ;\n"
               "\ttranslation_y = -0.5 ;\n\tmodel_filename = \"" + letter + "\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/tri.lua\" ;\n\t}\n");
    write_text(user + "/tri.lua",
               "frames = (frames or 0) + 1\n"
               "local function exists(p) local f = io.open(p, 'r')\n"
               "  if f then f:close() return true end return false end\n"
               "local function tri() return qvk.obj.get_from_top_by_class(\"bdd_tri\") end\n"
               "if frames == 20 then local t = tri() qvk.print(\"E2E svg letter triangles=\" ..\n"
               "  param.get(t, \"model_triangle_nb\") .. \" drawn=\" .. param.get(t, \"prim_drawn\")) end\n"
               "if not deep and exists('" + go + "') then\n"
               "  deep = frames\n"
               "  param.set(tri(), \"model_filename\", \"" + deep + "\")\n"
               "  param.set(tri(), \"model_load_trig\", 1)\n"
               "end\n"
               "if deep and frames == deep + 20 then qvk.print('E2E svg alive') qvk.os.exit(false, false) end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "E2E svg letter", 60 * machine_load_factor())) << tail_of(read_text(log));
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    const bool ring = wait_until(quorvel, 10, [&] {
        pixels = x.pixels(window, width, height);
        return !pixels.empty() && pixel_at(pixels, width, height, 0.35, 0) != 0;
    });
    std::string text = read_text(log);
    EXPECT_TRUE(ring) << tail_of(text);
    EXPECT_EQ(count_of(text, "3D : Reading SVG file " + letter), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Layer Name : O_"), 1) << tail_of(text);
    // The triangles the module made of the two squares before the
    // helper read its files (the same count on the in-process parse).
    EXPECT_EQ(count_of(text, "E2E svg letter triangles=10 drawn=10"), 1) << tail_of(text);
    if (!pixels.empty()) {
        EXPECT_NE(pixel_at(pixels, width, height, 0.35, 0), 0ul) << "the right of the ring";
        EXPECT_NE(pixel_at(pixels, width, height, -0.35, 0.35), 0ul) << "the ring's corner";
        EXPECT_EQ(pixel_at(pixels, width, height, 0.7, 0), 0ul) << "outside";
    }

    write_text(go, "1\n");
    EXPECT_TRUE(quorvel.wait(120 * machine_load_factor())) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    text = read_text(log);
    const std::string head = "3D : Error reading SVG file " + deep + " : ";
    EXPECT_EQ(count_of(text, head), 1) << tail_of(text);
    const std::string why = said_after(text, head);
    EXPECT_TRUE(deep_file_refused(why))
        << why;
    EXPECT_EQ(count_of(text, "E2E svg alive"), 1) << tail_of(text);
}
