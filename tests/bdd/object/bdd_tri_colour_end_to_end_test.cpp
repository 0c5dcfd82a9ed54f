// The real program draws a 3D object of three quads side by side, lit by a
// light in front of them, with a colour per sub-object: the layer's
// rendering node takes its colours from the colour-bar table (white,
// yellow, cyan ...), the module colours each sub-object by its index and
// draws from sub-object 1 on (object_start 1), so the second quad is yellow
// and the third cyan. The colours stay frame after frame: the colour table
// is fetched (colour material on) at the start of every draw, not only when
// a sub-object of index 0 is drawn. Without it the quads fall back to the
// grey of the material after the first frame. Under an Xvfb of its own; the
// program ends cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

struct rgb {
    int r = 0, g = 0, b = 0;
};

rgb channels(unsigned long p)
{
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// Three quads in the z = 0 plane facing the viewer, 0.9 units wide, their
// middles at x = -1.05, 0 and 1.05, one group each.
std::string quads()
{
    std::string s = "vn 0 0 1\n";
    const char* names[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        const double x0 = -1.5 + 1.05 * i, x1 = x0 + 0.9;
        s += "v " + std::to_string(x0) + " -0.45 0\nv " + std::to_string(x1) + " -0.45 0\nv " + std::to_string(x1) +
             " 0.45 0\nv " + std::to_string(x0) + " 0.45 0\ng " + names[i] + "\n";
        s += "f -4//1 -3//1 -2//1\nf -4//1 -2//1 -1//1\n";
    }
    return s;
}

}  // namespace

TEST(BddTriColourEndToEnd, SubObjectColoursStayFromTheFirstIndexDrawn)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string obj = folder.path() + "/quads.obj";
    write_text(obj, quads());
    write_text(user + "/default0.light",
               "light ( Version 0 )\n\t{\n\tON = ON ;\n\tDiffuse_red = 1 ;\n\tDiffuse_green = 1 ;\n"
               "\tDiffuse_blue = 1 ;\n\tDiffuse_grey = 1 ;\n\tPosition_x = 0 ;\n\tPosition_y = 0 ;\n"
               "\tPosition_z = 2 ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    const std::string grp = user + "/shows/show1/grpA/";
    write_text(grp + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(grp + "fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n"
                                   "\tuse_lights_switch = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                   "\tbdd = \"3D Object\" ;\n\t}\n");
    write_text(grp + "fx_a.ren", "rendering ( Version 0 )\n\t{\n\tlight = ON ;\n\tdepth = ON ;\n"
                                 "\trandom_on_color = \"COLOR_BAR_VIDEO\" ;\n\t}\n");
    write_text(grp + "fx_a.lights_switch", "lights_switch ( Version 0 )\n\t{\n\tlight_switch_0 = ON ;\n\t}\n");
    write_text(grp + "fx_a.tri", "bdd_tri ( Version 0 )\n\t{\n\tmodel_filename = \"" + obj +
                                     "\" ;\n\trandom_color_by_id = ON ;\n\tdraw_by_object = ON ;\n"
                                     "\tobject_start = 1 ;\n\t}\n");
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 30 then qvk.print(\"E2E quads shown\") end\n");

    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E quads shown", 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    auto at = [&](double ux, double uy) {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        if (px < 0 || py < 0 || px >= width || py >= height)
            return rgb{};
        return channels(pixels[static_cast<size_t>(py) * width + px]);
    };
    // Yellow: red and green well above blue; cyan: green and blue well
    // above red. The material's grey has the three alike.
    auto yellow = [](const rgb& c) { return c.r > 100 && c.g > 100 && c.b < c.r - 60 && c.b < c.g - 60; };
    auto cyan = [](const rgb& c) { return c.g > 100 && c.b > 100 && c.r < c.g - 60 && c.r < c.b - 60; };
    rgb second, third, first;
    const bool coloured = wait_until(program, 20, [&] {
        pixels = x.pixels(window, width, height);
        if (pixels.empty())
            return false;
        first = at(-1.05, 0);
        second = at(0, 0);
        third = at(1.05, 0);
        return yellow(second) && cyan(third);
    });
    EXPECT_TRUE(coloured) << "second " << second.r << "," << second.g << "," << second.b << " third " << third.r << ","
                          << third.g << "," << third.b << "\n"
                          << tail_of(read_text(log));
    // Sub-object 0 is not drawn.
    EXPECT_LT(first.r + first.g + first.b, 30) << first.r << "," << first.g << "," << first.b;

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 40)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}
