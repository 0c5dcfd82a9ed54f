// The real program shades its overlay's backgrounds with the gradient on:
// the info band runs from its High colour at its right edge to its Low
// colour at its left edge, the focus area from High at its top to Low at its
// bottom. Opaque colours (red High, green Low) and no text, under an Xvfb of
// its own; the pixels are read from the program's window.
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

struct shade_pixel {
    const char* where;
    int x_percent;  // of the window's width, from its left edge
    int y;          // pixels above the window's bottom edge; negative: below its top edge
    bool red;       // the High colour dominates (else the Low one)
};

struct shade_case {
    const char* name;
    const char* rows;  // the preference rows that show only this area
    std::vector<shade_pixel> pixels;
};

int channel(unsigned long pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

}  // namespace

TEST(OverlayShadeEndToEnd, EachAreaRunsItsGradientItsOwnWay)
{
    // Rows common to both cases: opaque red High, opaque green Low, the
    // gradient and the backgrounds on, no frame line, no logo, no text.
    const std::string common =
        "\tcharacter_Blend = OFF ;\n\tInterface_Gradient = ON ;\n\tInterface_Back_Focus = ON ;\n"
        "\tBack_line = OFF ;\n\tDraw_Logo = OFF ;\n\tDraw_Fps = OFF ;\n\tDraw_Clock = OFF ;\n"
        "\tDraw_mess = OFF ;\n\tDraw_Frame = OFF ;\n\tDraw_TimeCode = OFF ;\n\tDraw_Curve = OFF ;\n"
        "\tBack_Color_High_red = 1 ;\n\tBack_Color_High_green = 0 ;\n\tBack_Color_High_blue = 0 ;\n"
        "\tBack_Color_High_alpha = 1 ;\n\tBack_Color_Low_red = 0 ;\n\tBack_Color_Low_green = 1 ;\n"
        "\tBack_Color_Low_blue = 0 ;\n\tBack_Color_Low_alpha = 1 ;\n";
    // The info band: 12 x (4 + 0.2) = 50 pixels high over the whole
    // width (the focus area hidden). The focus area: the whole height,
    // 66 x 6 x 1.2 = 475 pixels wide from the left edge.
    const shade_case cases[] = {
        {"info",
         "\tDraw_Info = ON ;\n\tDraw_Focus = OFF ;\n\tdraw_focus_scale_x = 0 ;\n\tmessage_line_nb = 4 ;\n",
         {{"left edge", 0, 25, false}, {"right edge", 99, 25, true}}},
        {"focus",
         "\tDraw_Focus = ON ;\n\tDraw_Info = OFF ;\n",
         {{"top", 2, -3, true}, {"bottom", 2, 3, false}}},
    };
    for (const shade_case& c : cases) {
        SCOPED_TRACE(c.name);
        QVK_E2E_OPEN(server, folder);
        write_text(folder.user() + "/default.dadozidi",
                   "dadozidi ( Version 0 )\n\t{\n" + common + c.rows + "\t}\n");
        folder.set_script("frames = (frames or 0) + 1\n"
                          "if frames == 20 then qvk.print('E2E SHADE READY') end\n");
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(quorvel.started());
        display_connection x(server.name());
        ASSERT_NE(x.get(), nullptr);
        ASSERT_TRUE(log_shows(quorvel, log, "E2E SHADE READY", 60)) << tail_of(read_text(log));
        const Window win = x.find_program_window();
        ASSERT_NE(win, 0u);
        int w = 0, h = 0;
        std::vector<unsigned long> image;
        // Wait for a frame that shows the area at all (its lower left corner
        // is red or green).
        ASSERT_TRUE(wait_until(quorvel, 20, [&] {
            image = x.pixels(win, w, h);
            if (image.empty() || w < 100 || h < 200)
                return false;
            const unsigned long p = image[static_cast<size_t>(h - 4) * w + 1];
            return channel(p, 16) > 128 || channel(p, 8) > 128;
        })) << tail_of(read_text(log));
        for (const shade_pixel& p : c.pixels) {
            const int px = std::min(w - 1, w * p.x_percent / 100);
            const int py = p.y >= 0 ? h - 1 - p.y : -p.y;
            const unsigned long v = image[static_cast<size_t>(py) * w + px];
            const int red = channel(v, 16), green = channel(v, 8);
            const int high = p.red ? red : green, low = p.red ? green : red;
            EXPECT_GT(high, 200) << p.where << " at " << px << "," << py << " pixel 0x" << std::hex << v;
            EXPECT_LT(low, 60) << p.where << " at " << px << "," << py << " pixel 0x" << std::hex << v;
        }
        double_escape_until_end(quorvel, server.name(), 30);
        EXPECT_FALSE(quorvel.running());
    }
}
