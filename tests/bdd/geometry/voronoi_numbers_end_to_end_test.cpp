// The real program with a show of two layers: a grid module of two points
// that the user's script places at (-0.25, 0) and (0.25, 0), and a Voronoi
// module over them drawing only its site numbers, large. The numbers are
// in the display-list font at the size asked in both directions: the "0"
// at the left site is a plain ring, not the slashed zero of the block font
// with its width halved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"Grid\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Voronoi\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/numbers.lua\" ;\n\t}\n");
    write_text(user + "/numbers.lua",
               "frames = (frames or 0) + 1\n"
               "local g = qvk.obj.get_from_top_by_class_no_error('bdd_grid')\n"
               "local v = qvk.obj.get_from_top_by_class_no_error('bdd_voronoi')\n"
               "if g and v and not made then\n"
               "  param.set(g, 'nb_u', 2)\n"
               "  param.set(g, 'nb_v', 1)\n"
               "  param.set(v, 'bdd_src', 'prev')\n"
               "  param.set(v, 'voronoi', 0)\n"
               "  param.set(v, 'voronoi_draw_edge', 0)\n"
               "  param.set(v, 'draw_site', 0)\n"
               "  param.set(v, 'draw_site_number', 1)\n"
               "  param.set(v, 'draw_site_number_size', 0.2)\n"
               "  made = frames\n"
               "end\n"
               "if made and not moved and frames >= made + 3 and qvk.bdd.get_point_nb(g) == 2 then\n"
               "  qvk.bdd.set_point(g, 1, -0.25, 0, 0)\n"
               "  qvk.bdd.set_point(g, 2, 0.25, 0, 0)\n"
               "  moved = true\n"
               "  qvk.print('E2E sites placed')\n"
               "end\n");
}

struct extent {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
    int middle = 0;  // lit pixels in the middle third of the box, both ways
};

bool yellow(unsigned long p)
{
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return r > 150 && g > 150 && b < 90;
}

// The yellow pixels (the numbers' colour) of the window's left half.
extent yellow_left(const std::vector<unsigned long>& pixels, int width, int height)
{
    extent e;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) {
            if (yellow(pixels[static_cast<size_t>(y) * width + x])) {
                e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
                ++e.count;
            }
        }
    const int w = e.x1 - e.x0 + 1, h = e.y1 - e.y0 + 1;
    for (int y = e.y0 + h / 3; y <= e.y1 - h / 3; ++y)
        for (int x = e.x0 + w / 3; x <= e.x1 - w / 3; ++x)
            e.middle += yellow(pixels[static_cast<size_t>(y) * width + x]);
    return e;
}

}  // namespace

TEST(VoronoiNumbersEndToEnd, SiteNumbersUseTheDisplayListFontAtTheSizeAsked)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string display = server.name();
    write_show(user);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E sites placed", 60)) << tail_of(read_text(log));
    extent e;
    const bool seen = wait_until(quorvel, 30, [&] {
        display_connection x(display);
        const Window window = x.find_program_window();
        if (window == 0)
            return false;
        int w = 0, h = 0;
        const std::vector<unsigned long> pixels = x.pixels(window, w, h);
        if (pixels.size() != static_cast<size_t>(w) * h)
            return false;
        e = yellow_left(pixels, w, h);
        return e.count > 50 && e.y1 - e.y0 > 20;
    }, 300);
    ASSERT_TRUE(seen) << e.count << "\n" << tail_of(read_text(log));
    const double wide = e.x1 - e.x0 + 1, tall = e.y1 - e.y0 + 1;
    EXPECT_GT(wide / tall, 0.5) << wide << " x " << tall;
    EXPECT_LT(wide / tall, 1.5) << wide << " x " << tall;
    // The display-list zero is a plain ring: nothing crosses its middle (the
    // block font's zero has a slash there).
    EXPECT_EQ(e.middle, 0) << wide << " x " << tall;
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
