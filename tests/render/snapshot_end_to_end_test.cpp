// The real program saves the frame it shows: with the axes drawn and the
// preferences of docs/media.md (tests/render/fixtures/snapshot.pref), the
// snapshot key writes "QVKSnap_000001.tga" in the user's snapshot folder.
// The file holds the window's pixels, the right way up and round, with the
// alpha the frame buffer gives: 255 everywhere when it has no alpha bits
// (the shipped start settings), the frame's own where it has them. Its
// header declares 8 alpha bits, and ImageMagick, honouring the file's
// origin as a viewer does, reads back the window's colours and that alpha
// at points that tell up from down and left from right. A second press
// writes number 2; the preference row image_save_trig, set from a script,
// the next. Escape twice ends the run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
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
    const bool right = (b[17] & 0x10) != 0;
    if (bpp < 3 || b.size() < 18u + id + static_cast<size_t>(out.width) * out.height * bpp)
        return false;
    out.rgb.assign(static_cast<size_t>(out.width) * out.height, 0);
    out.alpha.assign(out.rgb.size(), 255);
    for (int row = 0; row < out.height; ++row)
        for (int column = 0; column < out.width; ++column) {
            const unsigned char* p = &b[18 + id + (static_cast<size_t>(row) * out.width + column) * bpp];
            const int y = top ? row : out.height - 1 - row;
            const int x = right ? out.width - 1 - column : column;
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

// The frame buffer's alpha bits as the program's GL report lists them (the
// fourth number of the line after "RED GREEN BLUE ALPHA ..."); -1 when the
// log has no such report.
int frame_buffer_alpha_bits(const std::string& log)
{
    const size_t head = log.find("\tRED\tGREEN\tBLUE\tALPHA\tDEPTH");
    if (head == std::string::npos)
        return -1;
    const size_t line = log.find('\n', head);
    const size_t colon = line == std::string::npos ? line : log.find(':', line);
    if (colon == std::string::npos)
        return -1;
    std::istringstream words(log.substr(colon + 1, log.find('\n', colon) - colon - 1));
    int red = -1, green = -1, blue = -1, alpha = -1;
    words >> red >> green >> blue >> alpha;
    return alpha;
}

// The background the show clears to: the demo's colour, at half alpha.
constexpr double CLEAR[4] = {0.05, 0.07, 0.16, 0.5};

unsigned long clear_rgb()
{
    return (static_cast<unsigned long>(std::lround(CLEAR[0] * 255)) << 16) |
           (static_cast<unsigned long>(std::lround(CLEAR[1] * 255)) << 8) |
           static_cast<unsigned long>(std::lround(CLEAR[2] * 255));
}

// The start settings a case runs with.
struct snapshot_case {
    const char* name;
    bool start_with_alpha;  // asks a frame buffer with alpha bits
};
const snapshot_case snapshot_cases[] = {
    {"shipped start settings", false},
    {"start_with_alpha ON", true},
};
void PrintTo(const snapshot_case& c, std::ostream* out)
{
    *out << c.name;
}

// The user's preferences as docs/media.md gives them, with a folder of the
// case for the snapshots (made here); its path, empty when the preferences
// do not name the folder.
std::string snapshot_folder(start_copy& folder)
{
    const std::string snaps = fs::path(folder.start()).parent_path().string() + "/snaps";
    fs::create_directories(snaps);
    std::string pref = read_text(std::string(QVK_SOURCE_DIR) + "/tests/render/fixtures/snapshot.pref");
    const std::string home_snaps = "/home/me/snaps";
    if (pref.find(home_snaps) == std::string::npos)
        return std::string();
    pref.replace(pref.find(home_snaps), home_snaps.size(), snaps);
    write_text(folder.user() + "/default.pref", pref);
    return snaps;
}

void saves_the_window(const snapshot_case& c, xvfb_server& server)
{
    SCOPED_TRACE(c.name);
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string snaps = fs::path(start).parent_path().string() + "/snaps";
    fs::create_directories(snaps);

    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\taxe = \"Visible All\" ;\n\t}\n");
    char clear[256];
    std::snprintf(clear, sizeof clear,
                  "bdd_clear_screen ( Version 0 )\n\t{\n\tcolor_index = \"CUSTOM\" ;\n\tcolor_red = %g ;\n"
                  "\tcolor_green = %g ;\n\tcolor_blue = %g ;\n\tcolor_grey = 1 ;\n\tcolor_alpha = %g ;\n\t}\n",
                  CLEAR[0], CLEAR[1], CLEAR[2], CLEAR[3]);
    write_text(user + "/default.bdd_clear_screen", clear);
    if (c.start_with_alpha)
        write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tstart_with_alpha = ON ;\n\t}\n");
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
    // The preferences as docs/media.md gives them, with the test's folder
    // for the snapshots.
    ASSERT_EQ(snapshot_folder(folder), snaps);
    // The preference row saves too, set from a script as docs/media.md
    // says, once the file "trig" exists.
    const std::string trigger = folder.path() + "/trig";
    folder.set_script("if not e2e_trig then\n"
                      "  local f = io.open(\"" + trigger + "\", \"r\")\n"
                      "  if f then\n"
                      "    f:close()\n"
                      "    e2e_trig = true\n"
                      "    param.set(qvk.obj.find_first_by_class_name(\"pref\"), \"image_save_trig\", true)\n"
                      "  end\n"
                      "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "LOAD Modules DONE", 60)) << tail_of(read_text(log));
    // What the frame buffer holds: alpha bits only when the start settings
    // ask for them.
    const int alpha_bits = frame_buffer_alpha_bits(read_text(log));
    ASSERT_GE(alpha_bits, 0) << "no bitplanes report\n" << tail_of(read_text(log));
    if (c.start_with_alpha) {
        ASSERT_GT(alpha_bits, 0) << "the X server gave no frame buffer with alpha";
    } else {
        ASSERT_EQ(alpha_bits, 0);
    }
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
    int best_x = 0, best_y = 0;
    for (int ox = 0; ox <= width - saved.width; ox += std::max(1, width - saved.width))
        for (int oy = 0; oy <= height - saved.height; oy += std::max(1, height - saved.height)) {
            size_t same = 0;
            for (int y = 0; y < saved.height; ++y)
                for (int xx = 0; xx < saved.width; ++xx)
                    same += saved.rgb[static_cast<size_t>(y) * saved.width + xx] ==
                            shown[static_cast<size_t>(y + oy) * width + xx + ox];
            if (same > best) {
                best = same;
                best_x = ox;
                best_y = oy;
            }
        }
    for (unsigned long p : saved.rgb)
        colored += p != saved.rgb[0];
    const size_t total = static_cast<size_t>(saved.width) * saved.height;
    EXPECT_GE(best, total * 99 / 100) << saved.width << "x" << saved.height << " in " << width << "x" << height;
    // The axes are in it: not one flat colour.
    EXPECT_GT(colored, 50u);

    // The window's pixel at (x, y) of the saved area, rows from the top.
    auto window_at = [&](int px, int py) {
        return shown[static_cast<size_t>(py + best_y) * width + px + best_x];
    };
    // Points whose colour in the window differs from the colour of their
    // mirror images top to bottom and left to right: a file upside down or
    // mirrored shows another colour there.
    std::vector<std::pair<int, int>> points;
    const int step = std::max(1, saved.height / 97);
    for (int py = 0; py < saved.height && points.size() < 16; py += step)
        for (int px = 0; px < saved.width; ++px) {
            const unsigned long here = window_at(px, py);
            if (here != window_at(px, saved.height - 1 - py) && here != window_at(saved.width - 1 - px, py) &&
                here != window_at(saved.width - 1 - px, saved.height - 1 - py)) {
                points.push_back({px, py});
                break;
            }
        }
    ASSERT_GE(points.size(), 4u) << "the window shows too few points that tell its sides apart";

    // The alpha the file must hold where the window shows the background:
    // the frame's own with alpha bits, else opaque.
    const int clear_alpha = static_cast<int>(std::lround(CLEAR[3] * 255));
    const unsigned long background = clear_rgb();
    size_t background_pixels = 0;
    for (size_t i = 0; i < total; i++) {
        if (alpha_bits == 0) {
            ASSERT_EQ(saved.alpha[i], 255) << "pixel " << i % saved.width << ", " << i / saved.width;
        } else if (saved.rgb[i] == background) {
            background_pixels++;
            ASSERT_NEAR(saved.alpha[i], clear_alpha, 1) << "pixel " << i % saved.width << ", " << i / saved.width;
        }
    }
    if (alpha_bits > 0) {
        EXPECT_GT(background_pixels, total / 2);
    }

    // Four-byte pixels, and the header says they hold alpha.
    ASSERT_EQ(saved.depth, 32);
    EXPECT_EQ(saved.descriptor, 8) << "alpha bits and bottom-left origin";
    // A viewer reads the window's colours and the alpha back at those
    // points. ImageMagick keeps the file's rows in the order they are
    // stored and notes the origin, which -auto-orient applies, as a viewer
    // does.
    std::string fx;
    for (const auto& [px, py] : points) {
        char one[200];
        std::snprintf(one, sizeof one,
                      "%%[fx:int(255*p{%d,%d}.r+0.5)] %%[fx:int(255*p{%d,%d}.g+0.5)] "
                      "%%[fx:int(255*p{%d,%d}.b+0.5)] %%[fx:int(255*p{%d,%d}.a+0.5)]\\n",
                      px, py, px, py, px, py, px, py);
        fx += one;
    }
    std::string seen;
    ASSERT_EQ(run_x_tool(server.name(), {"convert", first, "-auto-orient", "-format", fx, "info:"}, &seen), 0)
        << seen;
    std::istringstream lines(seen);
    for (const auto& [px, py] : points) {
        const unsigned long colour = window_at(px, py);
        const size_t at = static_cast<size_t>(py) * saved.width + px;
        EXPECT_EQ(saved.rgb[at], colour) << "the file at " << px << ", " << py;
        int r = -1, g = -1, b = -1, a = -1;
        lines >> r >> g >> b >> a;
        const std::string where = "ImageMagick at " + std::to_string(px) + ", " + std::to_string(py) + "\n" + seen;
        EXPECT_EQ(r, static_cast<int>(colour >> 16)) << where;
        EXPECT_EQ(g, static_cast<int>((colour >> 8) & 255)) << where;
        EXPECT_EQ(b, static_cast<int>(colour & 255)) << where;
        if (alpha_bits == 0) {
            EXPECT_EQ(a, 255) << where;
        } else if (colour == background) {
            EXPECT_NEAR(a, clear_alpha, 1) << where;
        } else {
            EXPECT_EQ(a, saved.alpha[at]) << where;
        }
    }

    // The next press takes the next number.
    const std::string second = snaps + "/QVKSnap_000002.tga";
    EXPECT_TRUE(key_until(server.name(), "ssharp", 20, [&] { return fs::exists(second); }))
        << tail_of(read_text(log));

    // The row: a file of a number after the ones there.
    auto snap_count = [&] {
        size_t n = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(snaps))
            n += e.path().filename().string().rfind("QVKSnap_", 0) == 0;
        return n;
    };
    const size_t before = snap_count();
    write_text(trigger, "");
    EXPECT_TRUE(wait_until(quorvel, 20, [&] { return snap_count() > before; })) << tail_of(read_text(log));
    char next[32];
    std::snprintf(next, sizeof next, "/QVKSnap_%06zu.tga", before + 1);
    EXPECT_TRUE(fs::exists(snaps + next)) << next;

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

class SnapshotEndToEnd : public ::testing::TestWithParam<snapshot_case> {};

TEST_P(SnapshotEndToEnd, SnapshotKeySavesTheWindowPixelsUnderNumberedNames)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The key the program saves with, given a key code before it starts.
    ASSERT_EQ(run_x_tool(server.name(), {"xmodmap", "-e", "keycode 200 = ssharp"}), 0);
    saves_the_window(GetParam(), server);
}

INSTANTIATE_TEST_SUITE_P(StartSettings, SnapshotEndToEnd, ::testing::ValuesIn(snapshot_cases),
                         [](const ::testing::TestParamInfo<snapshot_case>& info) {
                             return std::string(info.param.start_with_alpha ? "FrameBufferWithAlpha"
                                                                            : "ShippedStartSettings");
                         });

// With twelve numbers taken in the snapshot folder, a save from a script
// says each name it skips in the log and writes the thirteenth.
TEST(SnapshotNamesEndToEnd, EveryTakenNameIsSaidInTheLog)
{
    QVK_E2E_OPEN(server, folder, std::vector<std::string>{"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string snaps = snapshot_folder(folder);
    ASSERT_FALSE(snaps.empty());
    for (int k = 1; k <= 12; k++) {
        char file[32];
        std::snprintf(file, sizeof file, "/QVKSnap_%06d.tga", k);
        write_text(snaps + file, "taken");
    }
    folder.set_script("if not e2e_trig then\n"
                      "  e2e_trig = true\n"
                      "  param.set(qvk.obj.find_first_by_class_name(\"pref\"), \"image_save_trig\", true)\n"
                      "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    const std::string thirteenth = snaps + "/QVKSnap_000013.tga";
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return fs::exists(thirteenth); })) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "Saved image of window as " + snaps + "/QVKSnap_000013", 10))
        << tail_of(read_text(log));
    const std::string text = read_text(log);
    for (int k = 1; k <= 12; k++) {
        char taken[32];
        std::snprintf(taken, sizeof taken, "/QVKSnap_%06d", k);
        EXPECT_NE(text.find("build_snap_filename() " + snaps + taken + " name already exist trying another one"),
                  std::string::npos)
            << k << "\n"
            << tail_of(text);
    }
    EXPECT_EQ(text.find("more names already exist"), std::string::npos);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
