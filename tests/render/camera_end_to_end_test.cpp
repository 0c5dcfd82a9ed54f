// The real program draws a show through its view camera: a module holding
// two layers groups. The first holds one layer whose rendering node lets
// every depth test pass (nothing clears the depth buffer in this show); the
// second group's camera 0, read from the group's file P.cam, is shifted one
// unit to the right, and the group draws the reference grid after applying
// it (the application's axe row set to "Visible All"). The green y ruler of
// its grid must then stand where that camera's projection puts the origin;
// with the camera left in place it stands in the middle, where the first
// group's grid (through the module's camera) stands too. With the axe row
// invisible no group draws it, and a camera whose draw_axe is on draws it
// at each of its updates. Frames are swapped
// and depth testing is off (the user's GL preferences
// no_erase_force_no_swap and depth_allow off: nothing clears the depth
// buffer in this show). Escape twice ends each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

struct camera_case {
    const char* name;
    const char* camera_rows;  // rows of the group's camera file
    double shift;             // the origin's expected column: middle + shift x height
    const char* app_axe;      // the application's axe row
};

void PrintTo(const camera_case& c, std::ostream* out)
{
    *out << c.name;
}

class CameraEndToEnd : public ::testing::TestWithParam<camera_case> {};

// Columns of the y ruler's green pixels (0.2, 0.6, 0.2) in the image's upper
// half, from the rows where only the line shows (the ruler's tick heads
// widen a few rows).
std::vector<int> green_columns(const std::vector<unsigned long>& image, int width, int height)
{
    std::vector<int> out;
    for (int y = 0; y < height / 2 - 4; ++y) {
        std::vector<int> row;
        for (int x = 0; x < width; ++x) {
            const unsigned long p = image[static_cast<size_t>(y) * width + x];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (g > 130 && g < 175 && r < 70 && b < 70)
                row.push_back(x);
        }
        if (row.size() <= 3)
            out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

TEST_P(CameraEndToEnd, LayerIsDrawnWhereTheCameraPutsIt)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();

    write_text(user + "/default.gol_ui",
               "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\tdepth_allow = OFF ;\n\t}\n");
    write_text(user + "/default.app",
               std::string("app ( Version 0 )\n\t{\n\taxe = \"") + GetParam().app_axe + "\" ;\n\t}\n");
    // The clear-screen object clears the colour alone: nothing clears the
    // depth buffer in this show.
    write_text(user + "/default.bdd_clear_screen", "bdd_clear_screen ( Version 0 )\n\t{\n\tdepth = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpB/fx\" ;\n\tBind_01 = \"grpA/fx\" ;\n\t}\n");
    // The first group's layer: a rendering node whose depth test always
    // passes (nothing clears the depth buffer in this show).
    write_text(user + "/shows/show1/grpB/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpB/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    // The second group draws through its camera 0.
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_camera = \"Once\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.cam",
               std::string("quorvelcam ( Version 0 )\n\t{\n") + GetParam().camera_rows + "\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "LOAD Modules DONE", 60)) << tail_of(read_text(log));
    // Frames drawn and swapped until the group's ruler shows. Focal 60 along
    // the height at a distance of 3.33: one unit to the right is height /
    // (2 x 3.33 x tan 30 degrees) pixels.
    Window window = 0;
    int width = 0, height = 0;
    std::vector<int> columns;
    double expected = 0;
    // Pixels of the columns on the expected one (give or take a pixel).
    auto on_expected = [&] {
        size_t n = 0;
        for (int column : columns)
            n += std::fabs(column - expected) <= 2.0;
        return n;
    };
    const auto t0 = clock_type::now();
    while (on_expected() <= 20 && seconds_since(t0) < 30 && quorvel.running()) {
        sleep_ms(500);
        window = x.find_program_window();
        if (window == 0)
            continue;
        const std::vector<unsigned long> image = x.pixels(window, width, height);
        if (image.empty())
            continue;
        columns = green_columns(image, width, height);
        expected = width / 2.0 + GetParam().shift * height;
    }
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    ASSERT_GT(columns.size(), 20u) << "no green axis in a " << width << "x" << height << " window\n"
                                   << tail_of(read_text(log));
    EXPECT_GT(on_expected(), 20u) << "no ruler on column " << expected << " in a " << width << "x" << height;
    // The only other ruler is the first group's, drawn through the module's
    // camera in the middle.
    for (int column : columns) {
        if (std::fabs(column - expected) > 2.0) {
            EXPECT_LE(std::abs(column - width / 2), 2) << "a ruler pixel at column " << column;
        }
    }

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

INSTANTIATE_TEST_SUITE_P(Runs, CameraEndToEnd,
                         ::testing::Values(camera_case{"Shifted", "\ttra_x = 1 ;\n", UNIT, "Visible All"},
                                           camera_case{"InPlace", "\tfocal = 60 ;\n", 0.0, "Visible All"},
                                           // No group draws the grid: the camera's
                                           // own update does, through itself.
                                           camera_case{"DrawAxe", "\ttra_x = 1 ;\n\tdraw_axe = ON ;\n", UNIT,
                                                       "Invisible"},
                                           // The right half of the window: the origin at
                                           // its middle (a quarter of the width from the
                                           // window's, 0.3125 heights), one unit the same
                                           // pixels as in the whole window.
                                           camera_case{"SubViewport",
                                                       "\tsub_viewport = ON ;\n\tsub_viewport_left = 0.5 ;\n"
                                                       "\ttra_x = 1 ;\n",
                                                       0.3125 + UNIT, "Visible All"}),
                         [](const ::testing::TestParamInfo<camera_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
