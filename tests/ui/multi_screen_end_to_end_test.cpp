// The real program splits its view over two screens: with the reference
// axes drawn, a user script sets the application's multiple-screen object to
// two tiles across; both groups draw in every tile ("Left_Right"): with an
// overlap of 1, or with cameras whose overlap_active is off, the scene shows
// whole in each half of the window; without overlap each half shows its part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Pixels of the left half that differ from the same place in the right half.
int halves_differ(const std::vector<unsigned long>& image, int w, int h)
{
    int n = 0;
    const int half = w / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < half; ++x)
            if (image[static_cast<size_t>(y) * w + x] != image[static_cast<size_t>(y) * w + x + half])
                n++;
    return n;
}

// Groups of neighbouring columns that are lit over at least a third of the
// height (the vertical axis lines).
std::vector<int> vertical_lines(const std::vector<unsigned long>& image, int w, int h)
{
    std::vector<int> starts;
    bool in_group = false;
    for (int x = 0; x < w; ++x) {
        int lit = 0;
        for (int y = 0; y < h; ++y)
            lit += image[static_cast<size_t>(y) * w + x] != 0;
        const bool line = lit > h / 3;
        if (line && !in_group)
            starts.push_back(x);
        in_group = line;
    }
    return starts;
}

// Two tiles across, the overlap and the cameras' overlap_active as a case
// gives them; whether each tile shows the whole view.
struct tile_case {
    const char* name;
    const char* overlap;         // x_overlap set with the tiles
    const char* camera_rows;     // extra rows of both groups' cameras
    bool whole_view_in_each;     // the second tile is the first moved by its width
};

void run_tiles(const tile_case& c)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string on_file = folder.path() + "/tiles_on";
    // A show whose groups draw the reference grid and axes, each through a
    // camera of its own.
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\taxe = \"Visible All\" ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpB/fx\" ;\n\tBind_01 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tviewport = Left_Right ;\n\tLayer_A = ON ;\n"
               "\tuse_camera = \"Once\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx.cam",
               std::string("quorvelcam ( Version 0 )\n\t{\n") + c.camera_rows + "\t}\n");
    write_text(user + "/shows/show1/grpB/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tviewport = Left_Right ;\n\tuse_camera = \"Once\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.cam",
               std::string("quorvelcam ( Version 0 )\n\t{\n\ttra_x = 1 ;\n") + c.camera_rows + "\t}\n");
    write_text(user + "/default.dadozidi", "dadozidi ( Version 0 )\n\t{\n\tDraw_Logo = OFF ;\n\t}\n");
    folder.set_script(
        "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end return false end\n"
        "if not tiled and exists('" + on_file + "') then\n"
        "  tiled = true\n"
        "  local s = qvk.obj.get_from_top_by_class('multi_screen')\n"
        "  param.set(s, 'x_nb', 2)\n"
        "  param.set(s, 'x_overlap', " + c.overlap + ")\n"
        "  qvk.print('E2E TILES ' .. tostring(param.get(s, 'x_nb')) .. ' overlap ' .. tostring(param.get(s, 'x_overlap')) .. ' comp ' .. tostring(param.get(s, 'x_compensate_frustum')))\n"
        "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "LOAD Modules DONE", 60)) << tail_of(read_text(log));
    // Frames drawn until the axes show.
    std::vector<unsigned long> before;
    int w = 0, h = 0;
    const auto t0 = clock_type::now();
    size_t other = 0;
    while (other <= 200 && seconds_since(t0) < 30 && quorvel.running()) {
        sleep_ms(300);
        const Window win = x.find_program_window();
        before = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
        other = 0;
        for (unsigned long p : before)
            other += p != before[0];
    }
    ASSERT_GT(other, 200u) << tail_of(read_text(log));
    const int differ_before = halves_differ(before, w, h);

    write_text(on_file, "on\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E TILES 2", 30)) << tail_of(read_text(log));
    sleep_ms(1000);
    int w2 = 0, h2 = 0;
    const Window win = x.find_program_window();
    ASSERT_NE(win, 0u);
    const std::vector<unsigned long> after = x.pixels(win, w2, h2);
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);
    // Both groups draw their vertical axis across the window.
    const std::vector<int> lines_before = vertical_lines(before, w, h);
    const std::vector<int> lines_after = vertical_lines(after, w, h);
    ASSERT_EQ(lines_before.size(), 2u);
    EXPECT_GT(differ_before, 100);
    if (c.whole_view_in_each) {
        // Each tile shows both axes, the second tile as the first moved by
        // its width.
        ASSERT_EQ(lines_after.size(), 4u);
        EXPECT_LT(lines_after[1], w / 2);
        EXPECT_GE(lines_after[2], w / 2);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR(lines_after[i + 2], lines_after[i] + w / 2, 4) << i;
    } else {
        // Each tile shows its own half of the view: the halves differ.
        EXPECT_GT(halves_differ(after, w, h), 100);
        bool moved_copy = lines_after.size() == 4u;
        for (size_t i = 0; moved_copy && i < 2; ++i)
            moved_copy = std::abs(lines_after[i + 2] - (lines_after[i] + w / 2)) <= 4;
        EXPECT_FALSE(moved_copy);
    }
    double_escape_until_end(quorvel, server.name(), 30);
}

TEST(MultiScreenEndToEnd, EachTileDrawsTheScene)
{
    const tile_case cases[] = {
        // An overlap of 1: every tile sees the whole frustum.
        {"overlap 1", "1", "", true},
        // No overlap: each tile its half of the frustum ...
        {"overlap 0", "0", "", false},
        // ... unless the cameras keep their whole view.
        {"overlap 0, overlap_active off", "0", "\toverlap_active = OFF ;\n", true},
    };
    for (const tile_case& c : cases) {
        SCOPED_TRACE(c.name);
        run_tiles(c);
    }
}

}  // namespace
