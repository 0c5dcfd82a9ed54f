// The real program saves the frame it shows: with the axes drawn, the
// snapshot key writes "QVKSnap_000001.tga" in the user's snapshot folder,
// and the file holds the window's pixels with the frame's alpha, which its
// header declares (8 alpha bits) and ImageMagick reads back as the file
// holds it. A second press writes number 2. Escape twice ends the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

struct tga_image {
    int width = 0;
    int height = 0;
    int depth = 0;                   // bits a pixel
    int descriptor = 0;              // header byte 17: alpha bits and origin
    std::vector<unsigned long> rgb;  // rows from the top, 0xRRGGBB
    std::vector<int> alpha;          // rows from the top; 255 for 24-bit pixels
};

// An uncompressed 24- or 32-bit TGA; false for anything else.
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
    out.depth = b[16];
    out.descriptor = b[17];
    const bool top = (b[17] & 0x20) != 0;
    if (bpp < 3 || b.size() < 18u + id + static_cast<size_t>(out.width) * out.height * bpp)
        return false;
    out.rgb.assign(static_cast<size_t>(out.width) * out.height, 0);
    out.alpha.assign(out.rgb.size(), 255);
    for (int row = 0; row < out.height; ++row)
        for (int x = 0; x < out.width; ++x) {
            const unsigned char* p = &b[18 + id + (static_cast<size_t>(row) * out.width + x) * bpp];
            const int y = top ? row : out.height - 1 - row;
            out.rgb[static_cast<size_t>(y) * out.width + x] = (p[2] << 16) | (p[1] << 8) | p[0];
            if (bpp == 4)
                out.alpha[static_cast<size_t>(y) * out.width + x] = p[3];
        }
    return true;
}

// The log lines that tell about keys and saves.
std::string key_lines(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        for (const char* word : {"Keyboard", "do_action", "QVKSnap", "image", "snapshot"})
            if (line.find(word) != std::string::npos) {
                out += line + "\n";
                break;
            }
        at = end + 1;
    }
    return out;
}

TEST(SnapshotEndToEnd, SnapshotKeySavesTheWindowPixelsUnderNumberedNames)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string snaps = fs::path(start).parent_path().string() + "/snaps";
    fs::create_directories(snaps);

    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\taxe = \"Visible All\" ;\n\t}\n");
    // A show whose group draws the reference grid and axes through its
    // camera.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpB/fx\" ;\n\tBind_01 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_camera = \"Once\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.cam", "quorvelcam ( Version 0 )\n\t{\n\ttra_x = 1 ;\n\t}\n");
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tedit = ON ;\n\timage_save_format = tga ;\n\timage_save_filename_with_date = OFF ;\n\timage_save_dir = \"" +
                                           snaps + "\" ;\n\timage_save_index = 0 ;\n\t}\n");

    // The key the program saves with, given a key code before it starts.
    ASSERT_EQ(run_x_tool(server.name(), {"xmodmap", "-e", "keycode 200 = ssharp"}), 0);

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "LOAD Modules DONE", 60)) << tail_of(read_text(log));
    // Frames drawn until the axes show.
    const auto t0 = clock_type::now();
    bool drawn = false;
    while (!drawn && seconds_since(t0) < 30 && quorvel.running()) {
        sleep_ms(300);
        int w = 0, h = 0;
        const Window win = x.find_program_window();
        const std::vector<unsigned long> image = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
        size_t other = 0;
        for (unsigned long p : image)
            other += p != image[0];
        drawn = other > 200;
    }
    ASSERT_TRUE(drawn) << tail_of(read_text(log));

    const std::string first = snaps + "/QVKSnap_000001.tga";
    ASSERT_TRUE(key_until(server.name(), "ssharp", 30, [&] { return fs::exists(first); }))
        << key_lines(read_text(log)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "Saved image of window as " + snaps + "/QVKSnap_000001", 10))
        << tail_of(read_text(log));
    sleep_ms(300);

    Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    const std::vector<unsigned long> shown = x.pixels(window, width, height);
    ASSERT_FALSE(shown.empty());

    tga_image saved;
    ASSERT_TRUE(read_tga(first, saved)) << first;
    ASSERT_GT(saved.width, 0);
    ASSERT_LE(saved.width, width);
    ASSERT_LE(saved.height, height);
    // The render area sits at the window's lower left corner plus its
    // reserves; find it by trying the left and bottom offsets the saved
    // size leaves, and count the pixels that match.
    size_t best = 0, colored = 0;
    for (int ox = 0; ox <= width - saved.width; ox += std::max(1, width - saved.width))
        for (int oy = 0; oy <= height - saved.height; oy += std::max(1, height - saved.height)) {
            size_t same = 0;
            for (int y = 0; y < saved.height; ++y)
                for (int xx = 0; xx < saved.width; ++xx)
                    same += saved.rgb[static_cast<size_t>(y) * saved.width + xx] ==
                            shown[static_cast<size_t>(y + oy) * width + xx + ox];
            best = std::max(best, same);
        }
    for (unsigned long p : saved.rgb)
        colored += p != saved.rgb[0];
    const size_t total = static_cast<size_t>(saved.width) * saved.height;
    EXPECT_GE(best, total * 99 / 100) << saved.width << "x" << saved.height << " in " << width << "x" << height;
    // The axes are in it: not one flat colour.
    EXPECT_GT(colored, 50u);
    // Four-byte pixels carry the frame's alpha, and the header says so.
    ASSERT_EQ(saved.depth, 32);
    EXPECT_EQ(saved.descriptor, 8) << "alpha bits and bottom-left origin";
    // A viewer reads back the colour and alpha the file holds: ImageMagick
    // at the corner and at the middle.
    for (const int at : {0, (saved.height / 2) * saved.width + saved.width / 2}) {
        const int px = at % saved.width, py = at / saved.width;
        std::string seen;
        char fx[160];
        std::snprintf(fx, sizeof fx, "%%[fx:int(255*p{%d,%d}.r+0.5)] %%[fx:int(255*p{%d,%d}.g+0.5)] "
                      "%%[fx:int(255*p{%d,%d}.b+0.5)] %%[fx:int(255*p{%d,%d}.a+0.5)] %%A", px, py, px, py, px, py, px, py);
        ASSERT_EQ(run_x_tool(server.name(), {"convert", first, "-format", fx, "info:"}, &seen), 0) << seen;
        const unsigned long c = saved.rgb[static_cast<size_t>(at)];
        char want[64];
        std::snprintf(want, sizeof want, "%lu %lu %lu %d ", c >> 16, (c >> 8) & 255, c & 255,
                      saved.alpha[static_cast<size_t>(at)]);
        EXPECT_EQ(seen.rfind(want, 0), 0u) << "ImageMagick: " << seen << " file: " << want;
        EXPECT_NE(seen.find("True"), std::string::npos) << seen;
    }

    // The next press takes the next number.
    const std::string second = snaps + "/QVKSnap_000002.tga";
    EXPECT_TRUE(key_until(server.name(), "ssharp", 20, [&] { return fs::exists(second); }))
        << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
