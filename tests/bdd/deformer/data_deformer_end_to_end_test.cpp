// The data-driven deformers in the real program under an Xvfb of its own, as
// a user sets them up: the bank's slot 0 names a picture of the user folder
// (left half white, right half black); layer A, untextured, holds a deformer
// node with an image deformer over a flat grid left of the middle, which is
// drawn raised (moved up) where the picture is white, and a water deformer
// with drops on that draws its waves into bank slot 2; layer B shows slot 2
// as the texture of a box right of the middle, which changes from frame to
// frame while the grid stays as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct window_image {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    bool lit(int x, int y) const { return (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) != 0; }
    // The rows above the status overlay at the bottom left.
    int rows() const { return height * 3 / 4; }
    // The highest lit row of the columns x0 .. x1 - 1; -1 when none is lit.
    int top_row(int x0, int x1) const
    {
        for (int y = 0; y < rows(); y++)
            for (int x = x0; x < x1; x++)
                if (lit(x, y))
                    return y;
        return -1;
    }
    // The lit columns' range within x0 .. x1 - 1; false when none.
    bool lit_columns(int x0, int x1, int& first, int& last) const
    {
        first = -1, last = -1;
        for (int x = x0; x < x1; x++)
            for (int y = 0; y < rows(); y++)
                if (lit(x, y)) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return first >= 0;
    }
    // The pixels of the columns x0 .. x1 - 1.
    std::vector<unsigned long> columns(int x0, int x1) const
    {
        std::vector<unsigned long> out;
        for (int y = 0; y < height; y++)
            for (int x = x0; x < x1; x++)
                out.push_back(pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF);
        return out;
    }
};

window_image grab(const std::string& display)
{
    display_connection x(display);
    window_image image;
    const Window window = x.find_program_window();
    if (window)
        image.pixels = x.pixels(window, image.width, image.height);
    return image;
}

size_t lit_count(const std::vector<unsigned long>& pixels)
{
    size_t n = 0;
    for (unsigned long p : pixels)
        n += p != 0;
    return n;
}

// A 4 x 4 24-bit TGA: the two left columns white, the two right black.
std::string half_white_tga()
{
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            const char v = static_cast<char>(x < 2 ? 255 : 0);
            tga += std::string{v, v, v};
        }
    return tga;
}

void write_show(const std::string& user)
{
    const std::string show = user + "/shows/show1";
    write_text(user + "/half.tga", half_white_tga());
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_00 = Dev/QVKUser/user/half.tga ;\n\t}\n");
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\t}\n");
    // Layer A: the grid, its node with the image and the water deformers.
    write_text(show + "/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"Grid\" ;\n\tuse_deformer = \"Owner\" ;\n\tuse_mapping = ON ;\n\t}\n");
    // Untextured: the grid is drawn white all over.
    write_text(show + "/grpA/fx_a.map", "mapping ( Version 0 )\n\t{\n\ttex_use = \"NO\" ;\n\t}\n");
    write_text(show + "/grpA/fx_a.ren", "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(show + "/grpA/fx_a.grid",
               "bdd_grid ( Version 0 )\n\t{\n\tcenter_x = -1.2 ;\n\tnb_u = 40 ;\n\tnb_v = 40 ;\n\t}\n");
    write_text(show + "/grpA/fx_a.dfl", "def_node ( Version 0 )\n\t{\n\tAddFileRel \"fx_a00.def\" def_image = ON ;\n"
                                        "\tAddFileRel \"fx_a01.def\" def_water = ON ;\n\t}\n");
    // The image over the grid: u = x + 1.7 (0 at its left edge), moved up
    // by half a unit where white.
    write_text(show + "/grpA/fx_a00.def",
               "def_image ( Version 0 )\n\t{\n\tactive = ON ;\n\taxe_src = \"Z\" ;\n\tscale_by_model = OFF ;\n"
               "\torigin_x = -1.2 ;\n\tstrenght = 0.5 ;\n\t}\n");
    // Waves from the drops into slot 2; the points are not moved.
    write_text(show + "/grpA/fx_a01.def",
               "def_water ( Version 0 )\n\t{\n\tactive = ON ;\n\tImage_src = 0 ;\n\timage_dst = 2 ;\n"
               "\tupdate_img = OFF ;\n\tdrop = ON ;\n\tdrop_by_sec = 50 ;\n\tdampening = 20 ;\n"
               "\twux_factor = 1 ;\n\tgradient_factor = 20 ;\n\tvalue_factor = 20 ;\n\tsize_x = 32 ;\n"
               "\tsize_y = 32 ;\n\t}\n");
    // Layer B: a box textured with slot 2.
    write_text(show + "/grpA/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Box\" ;\n"
               "\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n\tbind_2d = 2 ;\n\t}\n");
    write_text(show + "/grpA/fx_b.map", "mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\t}\n");
    write_text(show + "/grpA/fx_b.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = 1.2 ;\n\t}\n");
}

}  // namespace

TEST(DataDeformerEndToEnd, AnImageRaisesAGridAndTheWaterPictureMovesOnABox)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    write_show(user);

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "bind_img_load_loop() slot 0 : ", 60)) << tail_of(read_text(log));

    // The grid, left of the middle: its white half (left) is drawn higher
    // than its black half by about half a unit.
    window_image image;
    int first = -1, last = -1, top_left = -1, top_right = -1;
    const bool raised = wait_until(quorvel, 30, [&] {
        image = grab(display);
        if (image.pixels.empty() || !image.lit_columns(0, image.width / 2, first, last) || last - first < 40)
            return false;
        const int middle = (first + last) / 2;
        top_left = image.top_row(first, middle - 5);
        top_right = image.top_row(middle + 5, last + 1);
        // Half a unit: 1024 / (2 x 3.33 x tan 30 deg) / 2 = 133 pixels.
        return top_left >= 0 && top_right >= 0 && top_right - top_left > 90 && top_right - top_left < 180;
    });
    EXPECT_TRUE(raised) << "grid columns " << first << ".." << last << ", top rows " << top_left << " (white) and "
                        << top_right << " (black)\n"
                        << tail_of(read_text(log));

    // The box, right of the middle, shows the waves: its pixels change from
    // frame to frame, the grid's do not.
    std::vector<unsigned long> box_before, grid_before;
    ASSERT_TRUE(wait_until(quorvel, 20, [&] {
        const window_image i = grab(display);
        if (i.pixels.empty())
            return false;
        box_before = i.columns(i.width / 2 + 10, i.width);
        grid_before = i.columns(0, i.width / 2 - 10);
        return lit_count(box_before) > box_before.size() / 20;
    })) << "no box drawn\n"
        << tail_of(read_text(log));
    int changes = 0;
    std::vector<unsigned long> grid_after;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const window_image i = grab(display);
        if (i.pixels.empty())
            return false;
        const std::vector<unsigned long> box = i.columns(i.width / 2 + 10, i.width);
        if (box != box_before) {
            changes++;
            box_before = box;
            grid_after = i.columns(0, i.width / 2 - 10);
        }
        return changes >= 3;
    })) << "the box's texture stands still\n"
        << tail_of(read_text(log));
    EXPECT_EQ(grid_after, grid_before) << "the water deformer (strenght 0) leaves the grid as it is";
    EXPECT_EQ(count_of(read_text(log), "no image source"), 0) << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
