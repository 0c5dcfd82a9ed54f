// The real program's curve area fills its background whatever polygon mode
// the focus area's script hook left behind, and outlines it only under the
// GL preferences' wireframe switch. The view is split in two rows of screens
// so that the curve area has a band below the main view; its background is
// pure yellow and opaque. Run under an Xvfb of its own; the pixels are read
// from the program's window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct yellow_count {
    int yellow = 0;
    int all = 0;
};

// Pure-ish yellow pixels in a rectangle (y from the top).
yellow_count count_yellow(const std::vector<unsigned long>& image, int w, int x0, int y0, int x1, int y1)
{
    yellow_count c;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (i >= image.size())
                continue;
            const int r = static_cast<int>((image[i] >> 16) & 255);
            const int g = static_cast<int>((image[i] >> 8) & 255);
            const int b = static_cast<int>(image[i] & 255);
            c.all++;
            if (r > 180 && g > 180 && b < 110)
                c.yellow++;
        }
    return c;
}

struct mode_case {
    const char* name;
    bool line_force;  // the GL preferences' wireframe switch
    bool filled;      // the band's inside is the background colour
};

}  // namespace

TEST(OverlayCurveModeEndToEnd, TheCurveBackgroundFollowsTheWireframeSwitchOnly)
{
    const mode_case cases[] = {
        {"a focus hook leaves line mode, switch off", false, true},
        {"switch on", true, false},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.name);
        QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
        const std::string user = folder.user();
        // A show of two groups drawing in every tile of the multiple screens.
        write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
        write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
        write_text(user + "/shows/show1/default.bind",
                   "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpB/fx\" ;\n\tBind_01 = \"grpA/fx\" ;\n\t}\n");
        write_text(user + "/shows/show1/grpB/fx.layers_param",
                   "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tviewport = Left_Right ;\n\t}\n");
        write_text(user + "/shows/show1/grpA/fx.layers_param",
                   "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tviewport = Left_Right ;\n\t}\n");
        std::string rows =
            "\tDraw_Logo = OFF ;\n\tDraw_Focus = ON ;\n\tdraw_focus_lua = ON ;\n\tDraw_Curve = ON ;\n"
            "\tInterface_Back_Curve = ON ;\n\tcharacter_Blend = OFF ;\n\tBack_line = OFF ;\n";
        for (const char* part : {"red", "green", "blue", "alpha"}) {
            const std::string v = std::string(part) == "blue" ? "0" : "1";
            rows += std::string("\tBack_Color_High_") + part + " = " + v + " ;\n";
            rows += std::string("\tBack_Color_Low_") + part + " = " + v + " ;\n";
        }
        write_text(user + "/default.dadozidi", "dadozidi ( Version 0 )\n\t{\n" + rows + "\t}\n");
        write_text(user + "/default.gol_ui", std::string("gol_ui ( Version 0 )\n\t{\n\tline_force = ") +
                                                 (c.line_force ? "ON" : "OFF") + " ;\n\t}\n");
        folder.set_script(
            "qvk.dadozidi.hook_draw_focus = function(w, h)\n"
            "  gol.set_front_line()\n"
            "end\n"
            "frames = (frames or 0) + 1\n"
            "if frames == 10 then\n"
            "  local s = qvk.obj.get_from_top_by_class('multi_screen')\n"
            "  param.set(s, 'y_top_to_bottom', 0)\n"
            "  param.set(s, 'y_nb', 2)\n"
            "end\n"
            "if frames == 40 then qvk.print('E2E CURVE READY') end\n");
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(quorvel.started());
        display_connection x(server.name());
        ASSERT_NE(x.get(), nullptr);
        ASSERT_TRUE(log_shows(quorvel, log, "E2E CURVE READY", 90)) << tail_of(read_text(log));
        const Window win = x.find_program_window();
        ASSERT_NE(win, 0u);
        int w = 0, h = 0;
        const std::vector<unsigned long> image = x.pixels(win, w, h);
        ASSERT_FALSE(image.empty());
        ASSERT_GT(w, 600);
        // Right of the focus area (66 cells of 6 x 1.2 pixels), below the
        // main view's lower edge half-way down, above the info band.
        const int focus_w = static_cast<int>(66 * 6 * 1.2f);
        const yellow_count inside = count_yellow(image, w, focus_w + 10, h / 2 + 10, w - 10, h / 2 + h / 4);
        const yellow_count whole = count_yellow(image, w, focus_w - 2, 0, w, h);
        if (c.filled) {
            EXPECT_GT(inside.yellow, inside.all / 2) << "a filled background";
        } else {
            EXPECT_LT(inside.yellow, inside.all / 10) << "an outline only";
            EXPECT_GT(whole.yellow, 100) << "the outline is drawn";
        }
        double_escape_until_end(quorvel, server.name(), 30);
        EXPECT_FALSE(quorvel.running());
    }
}
