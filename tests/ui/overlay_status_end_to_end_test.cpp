// What the real program's overlay draws, read from its window. A user script
// turns the focus area on with the OFF colour pure red and the ON colour pure
// green: the first status line shows " LOCK " in red until the edit switch
// goes on, then "Edit" in green. The script then splits the view in two rows
// of screens (a show whose groups draw in every tile): the main view starts
// half-way up, and the curve area fills the band below it, right of the
// focus area, with its background colour (pure yellow here) and the curve
// of the show's global trax, a sine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "common/module_show.h"

namespace {

using namespace qvk_e2e;

struct colour_count {
    int red = 0;
    int green = 0;
    int yellow = 0;
    int all = 0;
};

// Pixels of pure-ish red, green and yellow in a rectangle (y from the top).
colour_count count_colours(const std::vector<unsigned long>& image, int w, int x0, int y0, int x1, int y1)
{
    colour_count c;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (i >= image.size())
                continue;
            const int r = static_cast<int>((image[i] >> 16) & 255);
            const int g = static_cast<int>((image[i] >> 8) & 255);
            const int b = static_cast<int>(image[i] & 255);
            c.all++;
            // Thin strokes blend with what is under them: red over the
            // magenta background keeps no green and loses blue; green brings
            // green where neither the background nor red has any.
            if (r > 180 && g < 60 && b < 200)
                c.red++;
            if (g > 90 && g > r && g > b)
                c.green++;
            if (r > 180 && g > 180 && b < 110)
                c.yellow++;
        }
    return c;
}

struct curve_trace {
    int pixels = 0;  // drawn pixels off the grid lines
    int rows = 0;    // rows holding some
};

// Pixels other than the curve area's pure yellow, on the rows of a
// rectangle that are not grid lines (y from the top).
curve_trace curve_in(const std::vector<unsigned long>& image, int w, int x0, int y0, int x1, int y1)
{
    curve_trace t;
    for (int y = y0; y < y1; ++y) {
        int off = 0;
        for (int x = x0; x < x1; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (i < image.size() && (image[i] & 0xffffff) != 0xffff00)
                off++;
        }
        if (off == 0 || off > (x1 - x0) / 2)
            continue;
        t.pixels += off;
        t.rows++;
    }
    return t;
}

// With QVK_STATUS_E2E_DUMP set to a folder, the shots are written there as
// PPM files, to look at when a count goes wrong.
void dump_image(const std::string& name, const std::vector<unsigned long>& image, int w, int h)
{
    const char* folder = std::getenv("QVK_STATUS_E2E_DUMP");
    if (folder == nullptr)
        return;
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (unsigned long p : image) {
        out += static_cast<char>((p >> 16) & 255);
        out += static_cast<char>((p >> 8) & 255);
        out += static_cast<char>(p & 255);
    }
    write_text(std::string(folder) + "/" + name + ".ppm", out);
}

// The script's opening: once `on_file` exists, the focus area goes on with
// the OFF colour pure red and the ON colour pure green ("E2E SHOWN").
std::string focus_on_script(const std::string& on_file)
{
    return "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end return false end\n"
           "local function colour(d, name, r, g, b)\n"
           "  param.set(d, name .. '_Red', r) param.set(d, name .. '_Green', g) param.set(d, name .. '_Blue', b)\n"
           "  param.set(d, name .. '_Alpha', 1)\n"
           "end\n"
           "if not shown and exists('" + on_file + "') then\n"
           "  shown = true\n"
           "  local d = qvk.obj.get_from_top_by_class('dadozidi')\n"
           "  param.set(d, 'Draw_Focus', 1)\n"
           "  colour(d, 'OFF', 1, 0, 0)\n"
           "  colour(d, 'ON', 0, 1, 0)\n"
           "  qvk.print('E2E SHOWN')\n"
           "end\n";
}

// A later step of the script: once the step `after` ran and `file` exists,
// sets `flag` and runs `body`, once.
std::string script_step(const std::string& after, const std::string& flag, const std::string& file,
                        const std::string& body)
{
    return "if " + after + " and not " + flag + " and exists('" + file + "') then\n  " + flag + " = true\n" + body +
           "end\n";
}

// The program on the case's folder and its window, read as it draws.
struct focus_program {
    std::string log;
    child_process program;
    display_connection x;
    focus_program(start_copy& folder, const std::string& display)
        : log(folder.log()), program({binary()}, folder.start(), log, display), x(display)
    {
    }
    // True once the window can be read and the modules are loaded.
    bool ready() { return program.started() && x.get() != nullptr && log_shows(program, log, "LOAD Modules DONE", 60); }
    // The window's picture once `drawn` holds of it (a frame may come late
    // at a high load), or the last one taken when it never does.
    std::vector<unsigned long> shot_when(int& w, int& h, const std::function<bool(const std::vector<unsigned long>&)>& drawn)
    {
        std::vector<unsigned long> pixels;
        wait_until(program, 30, [&] {
            const Window win = x.find_program_window();
            pixels = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
            return !pixels.empty() && drawn(pixels);
        }, 100);
        return pixels;
    }
};

TEST(OverlayStatusEndToEnd, TheStatusLineAndTheCurveAreaShowInTheWindow)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string on_file = folder.path() + "/overlay_on";
    const std::string edit_file = folder.path() + "/edit_on";
    const std::string split_file = folder.path() + "/split_on";
    // A show of two groups drawing in every tile of the multiple screens.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpB/fx\" ;\n\tBind_01 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tviewport = Left_Right ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tviewport = Left_Right ;\n\t}\n");
    write_text(user + "/default.dadozidi", "dadozidi ( Version 0 )\n\t{\n\tDraw_Logo = OFF ;\n\t}\n");
    // Global trax 01: a sine driving a row that only matters to saves, its
    // curve drawn in blue.
    write_text(user + "/default.modules",
               "modules ( Version 0 )\n\t{\n\tTraxs_Global = ON ;\n\tgroup_save_only_one_file = OFF TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.01.trax",
               "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = SINUS ;\n\tdraw = RAW ;\n\tdraw_red = 0 ;\n"
               "\tdraw_green = 0 ;\n\tdraw_blue = 1 ;\n\tdraw_alpha = 1 ;\n\tdraw_line_size = 4 ;\n\t}\n");
    folder.set_script(
        focus_on_script(on_file) +
        script_step("shown", "edited", edit_file,
                    "  qvk.do_action(170)\n"
                    "  qvk.print('E2E EDIT')\n") +
        script_step("edited", "split", split_file,
                    "  local d = qvk.obj.get_from_top_by_class('dadozidi')\n"
                    "  param.set(d, 'Draw_Curve', 1)\n"
                    "  for _, c in ipairs({'red', 'green', 'blue', 'alpha'}) do\n"
                    "    local v = (c == 'blue') and 0 or 1\n"
                    "    param.set(d, 'Back_Color_High_' .. c, v)\n"
                    "    param.set(d, 'Back_Color_Low_' .. c, v)\n"
                    "  end\n"
                    "  local s = qvk.obj.get_from_top_by_class('multi_screen')\n"
                    "  param.set(s, 'y_top_to_bottom', 0)\n"
                    "  param.set(s, 'y_nb', 2)\n"
                    "  qvk.print('E2E SPLIT ' .. tostring(param.get(s, 'y_nb')))\n"));

    focus_program run(folder, server.name());
    ASSERT_TRUE(run.ready()) << tail_of(read_text(run.log));
    child_process& quorvel = run.program;
    const std::string& log = run.log;
    // The first status line, at the top of the focus area, in cells of 6
    // pixels x 1.2 from column 1: after the four leading characters (cells
    // 5 to 10, the top 10 rows) " LOCK " in red, then "Edit" in green,
    // jumping by one cell.
    const int cell = static_cast<int>(6 * 1.2f);

    write_text(on_file, "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E SHOWN", 30)) << tail_of(read_text(log));
    int w = 0, h = 0;
    const std::vector<unsigned long> locked = run.shot_when(w, h, [&](const std::vector<unsigned long>& p) {
        return count_colours(p, w, 4 * cell, 0, 10 * cell, 10).red > 20;
    });
    ASSERT_FALSE(locked.empty());

    write_text(edit_file, "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E EDIT", 30)) << tail_of(read_text(log));
    int w2 = 0, h2 = 0;
    const std::vector<unsigned long> editing = run.shot_when(w2, h2, [&](const std::vector<unsigned long>& p) {
        return count_colours(p, w2, 4 * cell, 0, 10 * cell, 10).green > 20;
    });
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);

    dump_image("locked", locked, w, h);
    dump_image("editing", editing, w, h);
    const int focus_w = 66 * cell;
    const colour_count a = count_colours(locked, w, 4 * cell, 0, 10 * cell, 10);
    const colour_count b = count_colours(editing, w, 4 * cell, 0, 10 * cell, 10);
    EXPECT_GT(a.red, 20) << "LOCK in the OFF colour";
    EXPECT_EQ(a.green, 0);
    EXPECT_GT(b.green, 20) << "Edit in the ON colour";
    EXPECT_LT(b.red, a.red / 4);

    // No curve area yet: the band below the middle is not yellow.
    const int band_x0 = focus_w + 10, band_x1 = w - 10;
    const int band_y0 = h / 2 + 10, band_y1 = h / 2 + h / 4;
    const colour_count before = count_colours(editing, w, band_x0, band_y0, band_x1, band_y1);
    EXPECT_LT(before.yellow, before.all / 10);

    write_text(split_file, "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E SPLIT 2", 30)) << tail_of(read_text(log));
    int w3 = 0, h3 = 0;
    const std::vector<unsigned long> split = run.shot_when(w3, h3, [&](const std::vector<unsigned long>& p) {
        const colour_count band = count_colours(p, w3, band_x0, band_y0, band_x1, band_y1);
        return band.yellow > band.all / 2;
    });
    ASSERT_EQ(w, w3);
    ASSERT_EQ(h, h3);
    dump_image("split", split, w, h);
    const colour_count after = count_colours(split, w, band_x0, band_y0, band_x1, band_y1);
    EXPECT_GT(after.yellow, after.all / 2) << "the curve area's background below the main view";
    // The trax's sine, drawn over the background: pixels off the yellow on
    // rows that are not grid lines (a grid line crosses the whole band),
    // on many rows, as the curve climbs and falls.
    const curve_trace curve = curve_in(split, w, band_x0, band_y0, band_x1, band_y1);
    EXPECT_GT(curve.pixels, 100) << "the trax's curve in the curve area";
    EXPECT_GT(curve.rows, (band_y1 - band_y0) / 4);
    // Above the middle the main view keeps its own pixels.
    const colour_count top = count_colours(split, w, band_x0, 10, band_x1, h / 2 - 10);
    EXPECT_LT(top.yellow, top.all / 10);

    double_escape_until_end(quorvel, server.name(), 30);
    EXPECT_FALSE(quorvel.running());
}

// The second status line's column 10 follows the current group's switch of
// its current layer slot (its "Layer_A" row), not the layer sitting there:
// a "+" in the ON colour while the switch is on, a blank once a script turns
// it off, the layer still in the slot ("L" beside it).
TEST(OverlayStatusEndToEnd, ColumnTenShowsTheSwitchOfTheCurrentSlot)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string on_file = folder.path() + "/overlay_on";
    const std::string off_file = folder.path() + "/slot_off";
    module_show_write(user, "", "");
    write_text(user + "/default.dadozidi", "dadozidi ( Version 0 )\n\t{\n\tDraw_Logo = OFF ;\n\t}\n");
    folder.set_script(
        focus_on_script(on_file) +
        script_step("shown", "off", off_file,
                    "  local g = qvk.obj.get_from_top_by_class('layers')\n"
                    "  param.set(g, 'Layer_A', 0)\n"
                    "  qvk.print('E2E SLOT ' .. tostring(param.get(g, 'Layer_A')))\n"));

    focus_program run(folder, server.name());
    ASSERT_TRUE(run.ready()) << tail_of(read_text(run.log));
    // Green pixels of line 2 (rows 11 to 21) in the middle of a column's
    // cell (6 pixels x 1.2 a column): a glyph stands 4 pixels into it, 5 wide.
    auto green_at = [&](const std::vector<unsigned long>& p, int w, int column) {
        const int x0 = static_cast<int>(static_cast<float>(column) * 6 * 1.2f) + 4;
        return count_colours(p, w, x0, 11, x0 + 5, 22).green;
    };

    write_text(on_file, "on\n");
    ASSERT_TRUE(log_shows(run.program, run.log, "E2E SHOWN", 30)) << tail_of(read_text(run.log));
    int w = 0, h = 0;
    // Drawn once the layer's "L" (column 11) shows.
    const std::vector<unsigned long> on = run.shot_when(w, h, [&](const std::vector<unsigned long>& p) {
        return green_at(p, w, 11) > 3;
    });
    ASSERT_FALSE(on.empty());
    dump_image("slot_on", on, w, h);
    std::string cells;
    for (int k = 0; k < 20; k++)
        cells += " " + std::to_string(green_at(on, w, k));
    EXPECT_GT(green_at(on, w, 10), 3) << "the slot's switch on: \"+\"" << cells;

    write_text(off_file, "on\n");
    ASSERT_TRUE(log_shows(run.program, run.log, "E2E SLOT 0", 30)) << tail_of(read_text(run.log));
    int w2 = 0, h2 = 0;
    const std::vector<unsigned long> off = run.shot_when(w2, h2, [&](const std::vector<unsigned long>& p) {
        return green_at(p, w2, 10) == 0;
    });
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);
    dump_image("slot_off", off, w, h);
    EXPECT_EQ(green_at(off, w, 10), 0) << "the slot's switch off: a blank";
    EXPECT_GT(green_at(off, w, 11), 3) << "the layer still sits in the slot";

    double_escape_until_end(run.program, server.name(), 30);
    EXPECT_FALSE(run.program.running());
}

}  // namespace
