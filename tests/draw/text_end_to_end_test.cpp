// The real program prints its parameter list in the stroke fonts. A user
// script turns the overlay's focus area on; once a file appears it makes
// the overlay's characters larger. The list's text, read from the window in
// the text colours, then stands taller in the same area: the glyphs are
// strokes drawn in the scaled text frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// The list's text colours all carry green; the overlay's background
// gradient runs from magenta to dark blue without any.
bool text_coloured(unsigned long p)
{
    return ((p >> 8) & 255) >= 100;
}

struct text_shape {
    int pixels = 0;
    int tallest = 0;  // the longest vertical run of text pixels within one line
};

// Runs over two lines or longer are the tree's connectors, left out.
text_shape shape_of(const std::vector<unsigned long>& img, int w, int x0, int x1, int y0, int y1, int line)
{
    text_shape s;
    for (int x = x0; x < x1; ++x) {
        int run = 0;
        for (int y = y0; y < y1; ++y) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (i < img.size() && text_coloured(img[i])) {
                s.pixels++;
                run++;
                continue;
            }
            if (run < 2 * line)
                s.tallest = std::max(s.tallest, run);
            run = 0;
        }
    }
    return s;
}

TEST(TextEndToEnd, TheParameterListIsDrawnInScalableStrokes)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string big_file = folder.path() + "/big";
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end return false end\n"
        "if not focus then\n"
        "  focus = true\n"
        "  local d = qvk.obj.get_from_top_by_class('dadozidi')\n"
        "  param.set(d, 'Draw_Focus', 1)\n"
        "end\n"
        "if not big and exists('" + big_file + "') then\n"
        "  big = true\n"
        "  local d = qvk.obj.get_from_top_by_class('dadozidi')\n"
        "  param.set(d, 'character_size_x', 15)\n"
        "  param.set(d, 'character_size_y', 30)\n"
        "  big_frame = frames\n"
        "end\n"
        "if big_frame and frames == big_frame + 3 then qvk.print('E2E TEXT big') end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "LOAD Modules DONE", 60)) << tail_of(read_text(log));
    sleep_ms(1500);
    const Window win = x.find_program_window();
    ASSERT_NE(win, 0u);
    int w = 0, h = 0;
    const std::vector<unsigned long> small = x.pixels(win, w, h);
    ASSERT_FALSE(small.empty());

    write_text(big_file, "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E TEXT big", 30)) << tail_of(read_text(log));
    sleep_ms(1000);
    int w2 = 0, h2 = 0;
    const std::vector<unsigned long> big = x.pixels(win, w2, h2);
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);

    // The list's text in the focus area on the left (its lines start 36
    // cells in when sliders show, 1 cell otherwise).
    if (const char* dump = std::getenv("QVK_TEXT_E2E_DUMP")) {
        for (int k = 0; k < 2; k++) {
            std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
            for (unsigned long p : k ? big : small) {
                out += static_cast<char>((p >> 16) & 255);
                out += static_cast<char>((p >> 8) & 255);
                out += static_cast<char>(p & 255);
            }
            write_text(std::string(dump) + (k ? "/big.ppm" : "/small.ppm"), out);
        }
    }
    const text_shape a = shape_of(small, w, 0, w / 2, 0, h / 2, 12);
    const text_shape b = shape_of(big, w, 0, w - 1, 0, h - 1, 30);
    EXPECT_GT(a.pixels, 200) << "the list shows in small characters";
    // A capital is two thirds of a line: 8 pixels at 12, 20 at 30.
    EXPECT_GE(a.tallest, 6);
    EXPECT_LE(a.tallest, 12);
    EXPECT_GE(b.tallest, 16) << "the strokes scale with the characters";
    EXPECT_GT(b.pixels, a.pixels);

    double_escape_until_end(quorvel, server.name(), 30);
    EXPECT_FALSE(quorvel.running());
}

}  // namespace
