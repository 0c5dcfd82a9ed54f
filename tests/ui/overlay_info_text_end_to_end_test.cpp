// The real program's info band draws its frame rate twice as large as its
// message lines, right-aligned 34.4 message cells from the band's right
// edge and standing on the band's bottom; the timer, message-sized, stands
// one message cell in from the left. The band is 12 x (4 + 0.2) = 50 pixels
// high (6 x 12 pixel cells, four lines), on black, the text yellow; the lit
// pixels of each text are measured in the program's window under an Xvfb of
// its own.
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

struct lit_box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
    int height() const { return y1 - y0 + 1; }
};

// The lit (text) pixels of the lowest `rows` rows, y from the top.
lit_box lit(const std::vector<unsigned long>& image, int w, int h, int rows)
{
    lit_box b;
    for (int y = h - rows; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = image[static_cast<size_t>(y) * w + x];
            if (((p >> 16) & 0xFF) > 100 || ((p >> 8) & 0xFF) > 100) {
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
            }
        }
    return b;
}

}  // namespace

TEST(OverlayInfoTextEndToEnd, TheFrameRateIsLargerThanTheTimer)
{
    const std::string common =
        "\tDraw_Info = ON ;\n\tDraw_Focus = OFF ;\n\tdraw_focus_scale_x = 0 ;\n\tmessage_line_nb = 4 ;\n"
        "\tcharacter_Blend = OFF ;\n\tInterface_Gradient = OFF ;\n\tBack_line = OFF ;\n\tDraw_Logo = OFF ;\n"
        "\tDraw_Clock = OFF ;\n\tDraw_mess = OFF ;\n\tDraw_TimeCode = OFF ;\n\tDraw_Curve = OFF ;\n"
        "\tBack_Color_High_red = 0 ;\n\tBack_Color_High_green = 0 ;\n\tBack_Color_High_blue = 0 ;\n"
        "\tBack_Color_Low_red = 0 ;\n\tBack_Color_Low_green = 0 ;\n\tBack_Color_Low_blue = 0 ;\n";
    const struct {
        const char* name;
        const char* rows;
        int min_height, max_height;  // of the lit box, pixels
        int left_from_right;         // the box's left edge, pixels from the window's right edge; 0: from its left
        int left_from_left;
    } cases[] = {
        // 2 x 6 wide cells, 50 / 2 = 25 pixels a line: x = w - 34.4 x 6.
        {"frame rate", "\tDraw_Fps = ON ;\n\tDraw_Frame = OFF ;\n", 14, 26, 206, 0},
        // 6 wide cells, 50 / 4 = 12.5 pixels a line: x = 6, and the sign (a
        // space) one 1.2-cell advance before the first digit.
        {"timer", "\tDraw_Fps = OFF ;\n\tDraw_Frame = ON ;\n", 4, 13, 0, 13},
    };
    int heights[2] = {0, 0};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVK_E2E_OPEN(server, folder);
        write_text(folder.user() + "/default.dadozidi", "dadozidi ( Version 0 )\n\t{\n" + common + c.rows + "\t}\n");
        folder.set_script("frames = (frames or 0) + 1\n"
                          "if frames == 20 then qvk.print('E2E INFO READY') end\n");
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(quorvel.started());
        display_connection x(server.name());
        ASSERT_NE(x.get(), nullptr);
        ASSERT_TRUE(log_shows(quorvel, log, "E2E INFO READY", 60)) << tail_of(read_text(log));
        const Window win = x.find_program_window();
        ASSERT_NE(win, 0u);
        int w = 0, h = 0;
        lit_box box;
        // A frame that shows the text at all.
        ASSERT_TRUE(wait_until(quorvel, 20, [&] {
            const std::vector<unsigned long> image = x.pixels(win, w, h);
            if (image.empty() || h < 100)
                return false;
            box = lit(image, w, h, 50);
            return !box.empty();
        })) << tail_of(read_text(log));
        heights[index++] = box.height();
        EXPECT_GE(box.height(), c.min_height) << box.x0 << "," << box.y0 << " " << box.x1 << "," << box.y1;
        EXPECT_LE(box.height(), c.max_height) << box.x0 << "," << box.y0 << " " << box.x1 << "," << box.y1;
        const int left = c.left_from_right ? w - c.left_from_right : c.left_from_left;
        EXPECT_NEAR(box.x0, left, 4) << "window " << w << " x " << h;
        // Standing on the band's bottom: the text's lowest lit row near it.
        EXPECT_GE(box.y1, h - 6) << box.y0 << " to " << box.y1 << " of " << h;
        double_escape_until_end(quorvel, server.name(), 30);
        EXPECT_FALSE(quorvel.running());
    }
    EXPECT_GT(heights[0], heights[1] + 4) << "the frame rate larger than the timer";
}
