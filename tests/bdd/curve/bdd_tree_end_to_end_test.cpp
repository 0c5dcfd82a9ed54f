// The real program with a show whose layer draws a tree module: forty
// branches from the root at the origin, so the window lights up in lines
// that meet at its centre and spread up and down. The seeded draws of
// neighbouring branches start close together, so all of them lean the same
// way along x (to the left, as the first child of the default tree does).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The lit pixels of the middle of the window (half its width and height
// around the centre, where the tree is; the corners hold the program's own
// marks).
struct lit_pixels {
    int count = 0;
    bool at_centre = false;       // within 8 pixels of the window's centre
    bool above = false, below = false;
    int reach_left = 0, reach_right = 0;  // farthest lit pixel from the centre
};

lit_pixels lit_of(display_connection& x, Window window)
{
    lit_pixels out;
    int width = 0, height = 0;
    const std::vector<unsigned long> pixels = x.pixels(window, width, height);
    if (pixels.empty())
        return out;
    const unsigned long background = pixels[0] & 0xFFFFFF;
    const int cx = width / 2, cy = height / 2;
    for (int y = height / 4; y < height * 3 / 4; y++)
        for (int c = width / 4; c < width * 3 / 4; c++) {
            if ((pixels[static_cast<size_t>(y) * width + c] & 0xFFFFFF) == background)
                continue;
            out.count++;
            out.at_centre = out.at_centre || (std::abs(c - cx) <= 8 && std::abs(y - cy) <= 8);
            out.above = out.above || y < cy - 20;
            out.below = out.below || y > cy + 20;
            out.reach_left = std::max(out.reach_left, cx - c);
            out.reach_right = std::max(out.reach_right, c - cx);
        }
    return out;
}

TEST(TreeEndToEnd, AShowWithATreeLayerDrawsItsBranches)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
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
        return lit.count > 500 && lit.at_centre && lit.above && lit.below && lit.reach_left > 100;
    })) << lit.count << " lit pixels, centre " << lit.at_centre << ", above " << lit.above << ", below "
        << lit.below << ", reach " << lit.reach_left << " / " << lit.reach_right << "\n"
        << tail_of(read_text(log));
    // Lines, not a filled area, and nothing on the right of the root.
    EXPECT_LT(lit.count, 100 * lit.reach_left);
    EXPECT_LT(lit.reach_right, 10);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    EXPECT_EQ(read_text(log).find("c_bdd_multiple::draw_single() called"), std::string::npos);
}

}  // namespace
