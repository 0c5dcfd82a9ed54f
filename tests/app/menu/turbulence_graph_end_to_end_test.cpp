// The main menu's turbulence graph as a user meets it in the real program:
// "Wux" > "Dev" > "Turbulence" > "Test" fills the distribution, "Toggle
// Visualization" shows its graph in red over the view, and a second toggle
// takes it away (the menu in edit mode). Run under an Xvfb of its own.
#include <gtest/gtest.h>

#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Positions in the main menu (separators not counted): "Wux" is the 27th
// item, "Dev" the 3rd of it, "Turbulence" the 1st of that.
constexpr int WUX = 27;
constexpr int DEV = 3;
constexpr int TURBULENCE = 1;
constexpr int TEST = 2;
constexpr int TOGGLE_VISUALIZATION = 5;

// Pixels of the program's window that are clearly red.
int red_pixels(display_connection& x)
{
    const Window window = x.find_program_window();
    if (window == 0)
        return -1;
    int width = 0, height = 0;
    int n = 0;
    for (unsigned long p : x.pixels(window, width, height)) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r > 180 && g < 60 && b < 60)
            n++;
    }
    return n;
}

}  // namespace

TEST(TurbulenceGraphEndToEnd, ToggleVisualizationShowsTheGraphAndHidesItAgain)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    const std::string& display = server.name();
    start_copy run;
    ASSERT_TRUE(run.ok());
    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(window_seen(program, display, 60)) << tail_of(read_text(run.log()));
    ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << tail_of(read_text(run.log()));
    // The context menu opens in edit mode.
    ASSERT_TRUE(edit_mode_on(program, display, run.log()));
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    // The shipped show clears to black: nothing red before the graph.
    ASSERT_TRUE(wait_until(program, 20, [&] { return red_pixels(x) == 0; })) << red_pixels(x);

    ASSERT_TRUE(main_menu_walk(program, display, {WUX, DEV, TURBULENCE, TEST})) << tail_of(read_text(run.log()));
    sleep_ms(300);
    ASSERT_TRUE(main_menu_walk(program, display, {WUX, DEV, TURBULENCE, TOGGLE_VISUALIZATION}))
        << tail_of(read_text(run.log()));
    ASSERT_TRUE(log_shows(program, run.log(), "Turbulence graph", 20)) << tail_of(read_text(run.log()));
    EXPECT_TRUE(wait_until(program, 20, [&] { return red_pixels(x) > 50; }))
        << "red pixels: " << red_pixels(x) << "\n" << tail_of(read_text(run.log()));

    ASSERT_TRUE(main_menu_walk(program, display, {WUX, DEV, TURBULENCE, TOGGLE_VISUALIZATION}))
        << tail_of(read_text(run.log()));
    EXPECT_TRUE(wait_until(program, 20, [&] { return red_pixels(x) == 0; })) << "red pixels: " << red_pixels(x);

    ASSERT_TRUE(double_escape_until_end(program, display, 30, 250, 200)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
}
