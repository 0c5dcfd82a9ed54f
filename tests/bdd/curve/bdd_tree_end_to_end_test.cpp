// The real program with a show whose layer draws a tree module: forty
// branches spread from the root at the origin, so the window lights up in
// lines that meet at one point and reach out in every direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct lit_pixels {
    int count = 0;
    int quadrants = 0;  // bits: the quarters of the window holding lit pixels
    int x_min = 1 << 30, x_max = -1, y_min = 1 << 30, y_max = -1;
};

lit_pixels lit_of(display_connection& x, Window window)
{
    lit_pixels out;
    int width = 0, height = 0;
    const std::vector<unsigned long> pixels = x.pixels(window, width, height);
    if (pixels.empty())
        return out;
    const unsigned long background = pixels[0] & 0xFFFFFF;
    for (int y = 0; y < height; y++)
        for (int c = 0; c < width; c++) {
            if ((pixels[static_cast<size_t>(y) * width + c] & 0xFFFFFF) == background)
                continue;
            out.count++;
            out.quadrants |= 1 << ((c >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0));
            out.x_min = std::min(out.x_min, c), out.x_max = std::max(out.x_max, c);
            out.y_min = std::min(out.y_min, y), out.y_max = std::max(out.y_max, y);
        }
    return out;
}

TEST(TreeEndToEnd, AShowWithATreeLayerDrawsItsBranches)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_tree\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_tree", "bdd_tree ( Version 0 )\n\t{\n\ttree_branch_nb = 40 ;\n"
                                       "\ttree_branch_size_factor = 1.6 ;\n\ttree_seed = 7 ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    lit_pixels lit;
    EXPECT_TRUE(wait_until(quorvel, 30, [&] {
        lit = lit_of(x, x.find_program_window());
        return lit.count > 500 && lit.quadrants == 15;
    })) << lit.count << " lit pixels, quadrants " << lit.quadrants << "\n"
        << tail_of(read_text(log));
    // Lines, not a filled area: most of the window stays dark.
    const int box = (lit.x_max - lit.x_min + 1) * (lit.y_max - lit.y_min + 1);
    EXPECT_LT(lit.count, box / 3) << lit.count << " of " << box;
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    EXPECT_EQ(read_text(log).find("c_bdd_multiple::draw_single() called"), std::string::npos);
}

}  // namespace
