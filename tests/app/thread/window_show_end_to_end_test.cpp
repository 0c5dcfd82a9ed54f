// A show in a window of its own and in full screen, in the real program
// under an Xvfb of its own: the teapot of a layer and the overlay's circle at
// the bottom left are drawn inside the window, scaled to it, when the window
// is made at its mode's size and again after the window is resized.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// A show of one layer drawing the teapot; the window's mode from the
// starting preferences.
void write_teapot_show(const std::string& user, int camera_format)
{
    write_text(user + "/default.pref_start",
               "pref_start ( Version 0 )\n\t{\n\tcamera_format = " + std::to_string(camera_format) + " ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"Teapot\" ;\n\t}\n");
}

// What the window shows: its size, the box of its white (teapot) pixels
// outside the bottom-left corner, and the overlay's purple pixels in that
// corner.
struct window_view {
    int width = 0, height = 0;
    int white = 0;
    int left = 0, right = -1, top = 0, bottom = -1;
    int purple = 0;
};

window_view look(const std::string& display)
{
    window_view v;
    display_connection x(display);
    const Window window = x.find_program_window();
    if (window == 0)
        return v;
    const std::vector<unsigned long> image = x.pixels(window, v.width, v.height);
    if (image.size() != static_cast<size_t>(v.width) * v.height)
        return window_view{};
    const int corner = 160;
    v.left = v.width;
    v.top = v.height;
    for (int y = 0; y < v.height; ++y)
        for (int px = 0; px < v.width; ++px) {
            const unsigned long p = image[static_cast<size_t>(y) * v.width + px];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            const bool in_corner = px < corner && y >= v.height - corner;
            if (in_corner) {
                v.purple += r > 100 && b > 100 && g < 90;
                continue;
            }
            if (r > 200 && g > 200 && b > 200) {
                v.white++;
                v.left = std::min(v.left, px);
                v.right = std::max(v.right, px);
                v.top = std::min(v.top, y);
                v.bottom = std::max(v.bottom, y);
            }
        }
    return v;
}

// The teapot stands in the middle of the window at a size that follows the
// window's height, and the overlay's circle is in the bottom-left corner.
bool show_fits(const window_view& v, int width, int height)
{
    if (v.width != width || v.height != height || v.white < 200 || v.purple < 20)
        return false;
    const double cx = (v.left + v.right) * 0.5, cy = (v.top + v.bottom) * 0.5;
    const double teapot_h = v.bottom - v.top + 1;
    return std::abs(cx - width * 0.5) < width * 0.08 && std::abs(cy - height * 0.5) < height * 0.08 &&
           teapot_h > height * 0.12 && teapot_h < height * 0.35;
}

std::string describe(const window_view& v)
{
    return "window " + std::to_string(v.width) + "x" + std::to_string(v.height) + ", white " +
           std::to_string(v.white) + " in x " + std::to_string(v.left) + ".." + std::to_string(v.right) + " y " +
           std::to_string(v.top) + ".." + std::to_string(v.bottom) + ", purple " + std::to_string(v.purple);
}

struct window_case {
    int camera_format;
    int width, height;              // the window as it is made
    int resize_width, resize_height;  // after xdotool windowsize (0: no resize)
};

void PrintTo(const window_case& c, std::ostream* os)
{
    *os << "camera_format " << c.camera_format << " " << c.width << "x" << c.height;
}

class WindowShowEndToEnd : public ::testing::TestWithParam<window_case> {};

}  // namespace

TEST_P(WindowShowEndToEnd, TheTeapotAndTheOverlayAreDrawnScaledToTheWindow)
{
    const window_case c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    const std::string& display = server.name();
    start_copy run;
    ASSERT_TRUE(run.ok());
    write_teapot_show(run.user(), c.camera_format);
    const std::string log = run.log();

    child_process program({binary()}, run.start(), log, display);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << tail_of(read_text(log));

    window_view v;
    EXPECT_TRUE(wait_until(program, 30, [&] { return show_fits(v = look(display), c.width, c.height); }))
        << describe(v) << "\n"
        << tail_of(read_text(log));

    if (c.resize_width > 0) {
        std::string id;
        ASSERT_EQ(run_x_tool(display, {"xdotool", "search", "--class", "Quorvel"}, &id), 0);
        id = id.substr(0, id.find('\n'));
        ASSERT_EQ(xdotool(display, {"windowsize", id, std::to_string(c.resize_width),
                                    std::to_string(c.resize_height)}),
                  0);
        EXPECT_TRUE(wait_until(program, 30,
                               [&] { return show_fits(v = look(display), c.resize_width, c.resize_height); }))
            << describe(v) << "\n"
            << tail_of(read_text(log));
    }
    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowShowEndToEnd,
                         ::testing::Values(window_case{11, 768, 576, 1000, 700}, window_case{24, 1280, 1024, 0, 0}),
                         [](const ::testing::TestParamInfo<window_case>& info) {
                             return info.param.camera_format == 24 ? std::string("FullScreen")
                                                                   : std::string("Pal768x576ThenResized");
                         });
