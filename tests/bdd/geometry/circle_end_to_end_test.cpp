// The real program draws the circle module: under its own Xvfb, a show
// whose layer takes the module "Circle" (centre left of the middle, its
// plane across z, radius half the model's size) from a user script. The
// window first shows a filled disc (the triangle fan closing on its first
// point) with black around it; the script then switches the module to its
// line loop and the row through the centre shows the rim on both sides with
// the inside black. A double Escape quits with status 0.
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
    // The pixel of the point (x, y) of the z = 0 plane, in units.
    unsigned long at(double ux, double uy) const
    {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        return pixels[static_cast<size_t>(py) * width + px];
    }
};

TEST(CircleEndToEnd, DiscThenRingWhereTheCameraPutsThem)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string ring_file = folder.path() + "/ring";

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.circle",
               "bdd_circle ( Version 0 )\n\t{\n\tcenter_x = -0.6 ;\n\tnormal_x = 0 ;\n\tnormal_z = 2 ;\n"
               "\tpoint_nb = 48 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/circle.lua\" ;\n\t}\n");
    write_text(user + "/circle.lua",
               "frames = (frames or 0) + 1\n"
               "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end return false end\n"
               "if frames == 5 then param.set(qvk.obj.get_from_top_by_class(\"layer\"), \"bdd\", \"Circle\") end\n"
               "if frames == 40 then qvk.print(\"E2E circle filled\") end\n"
               "if not ring and exists('" + ring_file + "') then\n"
               "  ring = frames\n"
               "  param.set(qvk.obj.get_from_top_by_class(\"bdd_circle\"), \"draw\", 0)\n"
               "end\n"
               "if ring and frames == ring + 10 then qvk.print(\"E2E circle ring\") end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "E2E circle filled", 60)) << tail_of(read_text(log));
    sleep_ms(300);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    window_image disc;
    disc.pixels = x.pixels(window, disc.width, disc.height);
    ASSERT_FALSE(disc.pixels.empty());
    const std::string where = std::to_string(disc.width) + "x" + std::to_string(disc.height) + "\n";
    // Radius 0.5 around (-0.6, 0): lit inside, black outside.
    EXPECT_NE(disc.at(-0.6, 0), 0ul) << "the centre " << where << tail_of(read_text(log));
    EXPECT_NE(disc.at(-0.6 + 0.4, 0), 0ul) << "right inside " << where;
    EXPECT_NE(disc.at(-0.6, -0.4), 0ul) << "low inside " << where;
    EXPECT_NE(disc.at(-0.6 - 0.28, 0.28), 0ul) << "up left inside " << where;
    EXPECT_EQ(disc.at(-0.6 + 0.6, 0), 0ul) << "right outside " << where;
    EXPECT_EQ(disc.at(-0.6, 0.6), 0ul) << "above " << where;
    EXPECT_EQ(disc.at(-0.6 - 0.4, 0.4), 0ul) << "outside the corner " << where;
    EXPECT_EQ(disc.at(0.6, 0), 0ul) << "the other side " << where;

    write_text(ring_file, "1\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E circle ring", 30)) << tail_of(read_text(log));
    sleep_ms(300);
    window_image ring;
    ring.pixels = x.pixels(window, ring.width, ring.height);
    ASSERT_FALSE(ring.pixels.empty());
    EXPECT_EQ(ring.at(-0.6, 0), 0ul) << "the inside of the loop " << where;
    // The row through the centre: lit only near the rim, on both sides.
    const int row = ring.height / 2;
    auto lit_between = [&](double from, double to) {
        int lit = 0;
        for (double u = from; u <= to; u += 0.25 / (UNIT * ring.height)) {
            const int px = static_cast<int>(std::lround(ring.width / 2.0 + u * UNIT * ring.height));
            if (ring.pixels[static_cast<size_t>(row) * ring.width + px] != 0)
                lit++;
        }
        return lit;
    };
    EXPECT_GT(lit_between(-1.15, -1.05), 0) << "left rim " << where;
    EXPECT_GT(lit_between(-0.15, -0.05), 0) << "right rim " << where;
    EXPECT_EQ(lit_between(-1.0, -0.2), 0) << "inside " << where;
    EXPECT_EQ(lit_between(-0.0, 0.8), 0) << "outside " << where;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
