// The real program runs a show of one layer holding a voxel module, driven
// by its group's script through qvk.bdd: four lines of three LEDs (values 0
// to 3), an opaque black image clear colour, colour 2 red and a ball over
// the third line only, then the output image computed and saved once. The
// snapshot written is the 4 x 4 image whose column 2 is red in rows 0 to 2
// and black elsewhere; the window shows red LEDs in one of the four columns
// of LEDs only; the program quits cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct tga_image {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> rgb;  // rows as stored in the image (row 0 first), 0xRRGGBB
};

// An uncompressed 24- or 32-bit TGA; false for anything else. Rows come out
// in the image's own order: row 0 is the picture's bottom row (the first
// stored of a bottom-left origin file).
bool read_tga(const std::string& path, tga_image& out)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 18 || b[2] != 2)
        return false;
    const int id = b[0];
    out.width = b[12] | (b[13] << 8);
    out.height = b[14] | (b[15] << 8);
    const int bpp = b[16] / 8;
    const bool top = (b[17] & 0x20) != 0;
    if (bpp < 3 || b.size() < 18u + id + static_cast<size_t>(out.width) * out.height * bpp)
        return false;
    out.rgb.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (int row = 0; row < out.height; ++row)
        for (int x = 0; x < out.width; ++x) {
            const unsigned char* p = &b[18 + id + (static_cast<size_t>(row) * out.width + x) * bpp];
            const int y = top ? out.height - 1 - row : row;
            out.rgb[static_cast<size_t>(y) * out.width + x] = (p[2] << 16) | (p[1] << 8) | p[0];
        }
    return true;
}

bool is_red(unsigned long p)
{
    const unsigned long r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r > 150 && g < 60 && b < 60;
}

bool is_black(unsigned long p)
{
    return ((p >> 16) & 0xFF) < 8 && ((p >> 8) & 0xFF) < 8 && (p & 0xFF) < 8;
}

// A show of one group whose layer A holds a voxel module and whose script
// is the given text; snapshots go to user/snaps as TGA files.
void write_voxel_show(const std::string& user, const std::string& script)
{
    const std::string snaps = user + "/snaps";
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\timage_save_format = tga ;\n"
                                       "\timage_save_filename_with_date = OFF ;\n\timage_save_dir = \"" +
                                           snaps + "\" ;\n\timage_save_index = 0 ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    const std::string g = user + "/shows/show1/grpA";
    write_text(g + "/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(g + "/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Voxel\" ;\n\t}\n");
    write_text(g + "/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/voxel.lua\" ;\n\t}\n");
    write_text(user + "/voxel.lua", script);
}

}  // namespace

TEST(VoxelEndToEnd, ScriptPaintsOneLineAndSavesTheImageOnce)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string snaps = user + "/snaps";

    // Lines at x -0.75, -0.25, 0.25, 0.75, points at y -0.2, 0, 0.2; the
    // ball of radius 0.3 round (0.25, 0, 0) holds the third line only.
    write_voxel_show(user,
               "local v = qvk.obj.get_from_top_by_class(\"bdd_voxel\")\n"
               "if v == nil then return end\n"
               "FRAME = (FRAME or 0) + 1\n"
               "if FRAME == 1 then\n"
               "  qvk.bdd.set_lua_cur(v)\n"
               "  for i = 0, 3 do qvk.bdd.add_point_line_y(v, -0.75 + 0.5 * i, -0.2, 0, 0.2, 3, i) end\n"
               "  param.set(v, \"led_size\", 0.15)\n"
               "  qvk.bdd.begin_render(v)\n"
               "  qvk.bdd.render_op0('image_color_clear', 0, 0, 0, 1)\n"
               "  qvk.bdd.set_color(2, 1, 0, 0)\n"
               "  qvk.bdd.render_boule(0.25, 0, 0, 0.6)\n"
               "  qvk.bdd.end_render(v)\n"
               "  param.set(v, \"image_compute\", 1)\n"
               "  param.set(v, \"image_save_trig\", 1)\n"
               "  qvk.print(string.format('VOXEL painted %d points %d lines', qvk.bdd.get_point_nb(v),\n"
               "    param.get(v, \"line_nb\")))\n"
               "end\n"
               "if FRAME == 20 then qvk.print('VOXEL frames') end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "VOXEL painted 12 points 4 lines", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "VOXEL frames", 30)) << tail_of(read_text(log));

    // The snapshot: once, 4 x 4, column 2 red in rows 0 to 2, black elsewhere.
    const std::string first = snaps + "/QVKSnap_000001.tga";
    ASSERT_TRUE(fs::exists(first)) << tail_of(read_text(log));
    EXPECT_FALSE(fs::exists(snaps + "/QVKSnap_000002.tga"));
    tga_image saved;
    ASSERT_TRUE(read_tga(first, saved)) << first;
    ASSERT_EQ(saved.width, 4);
    ASSERT_EQ(saved.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int col = 0; col < 4; ++col) {
            const unsigned long p = saved.rgb[static_cast<size_t>(y) * 4 + col];
            if (col == 2 && y < 3)
                EXPECT_TRUE(is_red(p)) << col << " " << y << " " << std::hex << p;
            else
                EXPECT_TRUE(is_black(p)) << col << " " << y << " " << std::hex << p;
        }

    // The window: red LEDs in one narrow column, black LEDs on both sides of it.
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    ASSERT_EQ(image.size(), static_cast<size_t>(width) * height);
    int red_n = 0, red_min = width, red_max = -1, black_min = width, black_max = -1;
    for (int yy = 0; yy < height; ++yy)
        for (int xx = 0; xx < width; ++xx) {
            const unsigned long p = image[static_cast<size_t>(yy) * width + xx];
            if (is_red(p)) {
                ++red_n;
                red_min = std::min(red_min, xx);
                red_max = std::max(red_max, xx);
            } else if (is_black(p)) {
                black_min = std::min(black_min, xx);
                black_max = std::max(black_max, xx);
            }
        }
    EXPECT_GT(red_n, 20) << tail_of(read_text(log));
    ASSERT_GT(black_max, black_min) << "no black LEDs";
    EXPECT_LT(black_min, red_min) << "lines 0 and 1 left of the red one";
    EXPECT_GT(black_max, red_max) << "line 3 right of it";
    EXPECT_LT(red_max - red_min, (black_max - black_min) / 4) << red_min << ".." << red_max << " within "
                                                              << black_min << ".." << black_max;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

TEST(VoxelEndToEnd, LineSwitchesForceColourAndBufferOperationsShowInTheImage)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string snaps = user + "/snaps";

    // Buffer 1 filled blue, copied into buffer 2 and turned into HSV and
    // back there; buffer 2 shown. Line 2 switched off, line 4 forced to the
    // green force colour; the box (the top row of every line, forced off
    // without force) keeps row 0 black. The box and force colours are derived
    // by the module's update after it computes the image, so the save waits
    // for a later frame. A refused operation is only logged.
    write_voxel_show(user,
                     "local v = qvk.obj.get_from_top_by_class(\"bdd_voxel\")\n"
                     "if v == nil then return end\n"
                     "FRAME = (FRAME or 0) + 1\n"
                     "if FRAME == 1 then\n"
                     "  qvk.bdd.set_lua_cur(v)\n"
                     "  for i = 0, 3 do qvk.bdd.add_point_line_y(v, -0.75 + 0.5 * i, -0.2, 0, 0.2, 3, i) end\n"
                     "  param.set(v, \"led_size\", 0.15)\n"
                     "  qvk.bdd.render_op0('image_color_clear', 1, 1, 0, 1)\n"
                     "  qvk.bdd.render_op1('fill', 1, 0, 0, 1, 1)\n"
                     "  qvk.bdd.render_op2('copy', 2, 1)\n"
                     "  qvk.bdd.render_op1('rgb_to_hsv', 2)\n"
                     "  qvk.bdd.render_op1('hsv_to_rgb', 2)\n"
                     "  qvk.bdd.render_op1('set_target', 2)\n"
                     "  local ok, err = pcall(qvk.bdd.render_op2, 'set_target', 1, 2)\n"
                     "  qvk.print('VOXEL refused: ' .. tostring(err))\n"
                     "  qvk.bdd.set_line_y(v, 2, false, false)\n"
                     "  qvk.bdd.set_line_y(4, true, true)\n"
                     "  param.set(v, \"force_red\", 0)\n"
                     "  param.set(v, \"force_blue\", 0)\n"
                     "  param.set(v, \"box_disable\", 1)\n"
                     "  param.set(v, \"box_center_x\", 0.5)\n"
                     "  param.set(v, \"box_center_z\", 0.5)\n"
                     "  param.set(v, \"box_center_y\", 0.75)\n"
                     "  param.set(v, \"box_range_y\", 0.5)\n"
                     "  param.set(v, \"image_compute\", 1)\n"
                     "end\n"
                     "if FRAME == 3 then\n"
                     "  param.set(v, \"image_save_trig\", 1)\n"
                     "  qvk.print('VOXEL set')\n"
                     "end\n"
                     "if FRAME == 20 then qvk.print('VOXEL frames') end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "VOXEL set", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "VOXEL frames", 30)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "render_op2( set_target, ... ) failed : this operation don't need two buffers"), 1)
        << tail_of(text);

    const std::string first = snaps + "/QVKSnap_000001.tga";
    ASSERT_TRUE(fs::exists(first)) << tail_of(text);
    EXPECT_FALSE(fs::exists(snaps + "/QVKSnap_000002.tga"));
    tga_image saved;
    ASSERT_TRUE(read_tga(first, saved)) << first;
    ASSERT_EQ(saved.width, 4);
    ASSERT_EQ(saved.height, 4);
    // Row 3 belongs to no point: the clear colour, yellow.
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(saved.rgb[static_cast<size_t>(3) * 4 + col] & 0xF0F0F0, 0xF0F000u) << col;
    for (int y = 0; y < 3; ++y)
        for (int col = 0; col < 4; ++col) {
            const unsigned long p = saved.rgb[static_cast<size_t>(y) * 4 + col];
            // Row 0 is the top LED of each line, inside the box: black.
            unsigned long want = 0x0000FF;
            if (y == 0 || col == 1)
                want = 0x000000;
            else if (col == 3)
                want = 0x00FF00;
            EXPECT_EQ(p & 0xF0F0F0, want & 0xF0F0F0) << col << " " << y << " " << std::hex << p;
        }

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

TEST(VoxelEndToEnd, ColourMapFromAnImageFilePaintsInItsColour)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string snaps = user + "/snaps";

    // A 2 x 2 green TGA in the user folder, read into bank slot 5.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 24;
    for (int k = 0; k < 4; ++k)
        tga += std::string("\x00\xff\x00", 3);  // blue, green, red
    write_text(user + "/green.tga", tga);
    // Colours 1 and 2 red, colour map 1 green: the ball over line 1 comes
    // out green; switching the map off, a ball over line 3 comes out red.
    write_voxel_show(user,
                     "local v = qvk.obj.get_from_top_by_class(\"bdd_voxel\")\n"
                     "if v == nil then return end\n"
                     "FRAME = (FRAME or 0) + 1\n"
                     "if FRAME == 1 then\n"
                     "  qvk.bdd.set_lua_cur(v)\n"
                     "  for i = 0, 3 do qvk.bdd.add_point_line_y(v, -0.75 + 0.5 * i, -0.2, 0, 0.2, 3, i) end\n"
                     "  param.set(v, \"led_size\", 0.15)\n"
                     "  param.set(v, \"blend_mode\", 0)\n"
                     "  qvk.print('VOXEL read ' .. tostring(qvk.img.read(5, '" + user + "/green.tga', false, false, true)))\n"
                     "  qvk.bdd.set_color(1, 1, 0, 0)\n"
                     "  qvk.bdd.set_color(2, 1, 0, 0)\n"
                     "  qvk.bdd.set_color_map(1, 5)\n"
                     "  qvk.bdd.render_boule(-0.25, 0, 0, 0.6)\n"
                     "  qvk.bdd.set_color_map(1)\n"
                     "  qvk.bdd.render_boule(0.75, 0, 0, 0.6)\n"
                     "  param.set(v, \"image_compute\", 1)\n"
                     "  param.set(v, \"image_save_trig\", 1)\n"
                     "  qvk.print('VOXEL set')\n"
                     "end\n"
                     "if FRAME == 20 then qvk.print('VOXEL frames') end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "VOXEL set", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "VOXEL frames", 30)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "VOXEL read true"), 1) << tail_of(text);

    const std::string first = snaps + "/QVKSnap_000001.tga";
    ASSERT_TRUE(fs::exists(first)) << tail_of(text);
    tga_image saved;
    ASSERT_TRUE(read_tga(first, saved)) << first;
    ASSERT_EQ(saved.width, 4);
    ASSERT_EQ(saved.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int col = 0; col < 4; ++col) {
            const unsigned long p = saved.rgb[static_cast<size_t>(y) * 4 + col];
            unsigned long want = 0;
            if (y < 3 && col == 1)
                want = 0x00FF00;
            else if (y < 3 && col == 3)
                want = 0xFF0000;
            EXPECT_EQ(p & 0xF0F0F0, want & 0xF0F0F0) << col << " " << y << " " << std::hex << p;
        }

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
