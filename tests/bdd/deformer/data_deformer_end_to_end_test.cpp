// The data-driven deformers in the real program under an Xvfb of its own, as
// a user sets them up: the bank's slot 0 names a picture of the user folder
// (left half white, right half black); layer A, untextured, holds a deformer
// node with an image deformer over a flat grid left of the middle, which is
// drawn raised (moved up) where the picture is white, and a water deformer
// with drops on that draws its waves into bank slot 2; layer B shows slot 2
// as the texture of a box right of the middle, which changes from frame to
// frame while the grid stays as it is. Then a sound-data deformer on the
// spectrum of the file-backed capture device qvk_in (a 440 Hz sine, mono,
// 44100 Hz): over 512 points along x it raises the tone's band most.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/env_hold.h"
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

namespace {

std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

// Once the frames carry sound: the band each of 512 points along x picks,
// the highest one and the mean of the others.
const char* const DATA_SCRIPT = R"LUA(
frames = (frames or 0) + 1
local d = qvk.obj.get_from_top_by_class_no_error("def_data")
if d and frames > 30 and not e2e_done then
  local top, top_i, sum = -1, -1, 0
  for i = 0, 511 do
    local _, y = qvk.deformer.apply_xyz(d, (i + 0.5) / 512, 0, 0)
    sum = sum + y
    if y > top then top, top_i = y, i end
  end
  if top > 0 then
    e2e_done = true
    qvk.print(string.format("E2E DATA top %d %.6f others %.6f", top_i, top, (sum - top) / 511))
  end
end
)LUA";

}  // namespace

TEST(DataDeformerEndToEnd, ASpectrumDeformerRaisesTheTonesBand)
{
    QVK_E2E_OPEN(server, copy);
    const std::string home = copy.path() + "/home";
    fs::create_directories(home);
    {
        std::ofstream raw(home + "/in.raw", std::ios::binary);
        for (int i = 0; i < 44100 * 30; i++) {
            const int16_t v = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 44100.0));
            raw.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    write_text(home + "/.asoundrc", "pcm.qvk_in { type file slave.pcm \"null\" file \"/dev/null\" infile \"" + home +
                                        "/in.raw\" format \"raw\" }\n");
    const std::string user = copy.user();
    const std::string tracker = user + "/tracker";
    fs::create_directories(tracker);
    write_text(tracker + "/default.snd_master",
               param_file("snd_master", "active = ON ;\n\tlib_asked = \"DirectSound\" ;\n"));
    // Raw magnitudes: no calibration range learned per bin.
    write_text(tracker + "/default.snd_master_a.snd_input",
               param_file("snd_input", "channel_nb = 1 ;\n\tamplitude_raw = ON ;\n"));
    write_text(tracker + "/default.snd_master.sound_ds", param_file("sound_directsound", "in_device = 1 ;\n"));
    const std::string show = user + "/shows/show1";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Grid\" ;\n"
               "\tuse_deformer = \"Owner\" ;\n\t}\n");
    write_text(show + "/grpA/fx_a.dfl", "def_node ( Version 0 )\n\t{\n\tAddFileRel \"fx_a00.def\" def_data = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a00.def",
               param_file("def_data", "active = ON ;\n\tdata_src = \"SOUND_SPECTRUM\" ;\n\tsample_nb = 512 ;\n"
                                      "\tstrenght = 1 ;\n\toffset = 0 ;\n"));
    write_text(show + "/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/data.lua\" ;\n\t}\n");
    write_text(user + "/data.lua", DATA_SCRIPT);

    env_hold hold("HOME", home);
    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E DATA top ", 60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    int top = -1;
    double value = 0, others = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("E2E DATA top "), "E2E DATA top %d %lf others %lf", &top, &value,
                          &others),
              3);
    // The tone's bin (440 x 1024 / 44100 = 10.2) is band 9 of 512 bands of
    // one bin each, counted from bin 1; it stands far above the rest.
    EXPECT_GE(top, 8) << text.substr(text.find("E2E DATA top "), 80);
    EXPECT_LE(top, 11) << text.substr(text.find("E2E DATA top "), 80);
    EXPECT_GT(value, 10 * std::fabs(others)) << text.substr(text.find("E2E DATA top "), 80);
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}
