// The double click of the edit mode as a user meets it in the real program:
// over a layer drawing the teapot it switches the picking node on and the
// selection pass picks the layer ("# PICKING : ... picked"). Run under an
// Xvfb of its own.
#include <gtest/gtest.h>

#include "common/double_click.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// One layers group with one layer drawing the teapot at the origin.
void write_teapot_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"Teapot\" ;\n\t}\n");
}

// Pixels of the window's middle that differ from its corner, and the
// window's size.
int drawn_pixels(const std::string& display, int& width, int& height)
{
    display_connection x(display);
    const Window window = x.find_program_window();
    if (window == 0)
        return -1;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    // A window not yet given its size (a few pixels) shows nothing yet.
    if (width < 8 || height < 8 || image.size() != static_cast<size_t>(width) * height)
        return -1;
    const unsigned long corner = image[static_cast<size_t>(height - 2) * width + 2];
    int n = 0;
    for (int y = height / 2 - 60; y < height / 2 + 60; ++y)
        for (int px = width / 2 - 60; px < width / 2 + 60; ++px)
            if (y >= 0 && px >= 0 && y < height && px < width && image[static_cast<size_t>(y) * width + px] != corner)
                n++;
    return n;
}

}  // namespace

TEST(PickingEndToEnd, ADoubleClickInEditModePicksTheLayerUnderTheMouse)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    const std::string& display = server.name();
    start_copy run;
    ASSERT_TRUE(run.ok());
    write_teapot_show(run.user());
    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(window_seen(program, display, 60)) << tail_of(read_text(run.log()));
    ASSERT_TRUE(log_shows(program, run.log(), "Jump to main loop", 60)) << tail_of(read_text(run.log()));
    int width = 0, height = 0;
    ASSERT_TRUE(wait_until(program, 30, [&] { return drawn_pixels(display, width, height) > 50; }))
        << "the teapot is not drawn\n" << tail_of(read_text(run.log()));
    EXPECT_EQ(count_of(read_text(run.log()), "picked "), 0);
    ASSERT_TRUE(edit_mode_on(program, display, run.log()));

    const std::string cx = std::to_string(width / 2), cy = std::to_string(height / 2);
    EXPECT_TRUE(double_click_until(
        program, display, [&] { return xdotool(display, {"mousemove", cx, cy}) == 0; },
        [&] { return count_of(read_text(run.log()), " picked ") > 0; }, 25))
        << tail_of(read_text(run.log()));
    // The hit is the layer, which the pick selects.
    EXPECT_EQ(count_of(read_text(run.log()), "picked but can't select layer"), 0) << tail_of(read_text(run.log()));
    // The double click switched the picking object on, saying so by its name.
    EXPECT_GE(count_of(read_text(run.log()), "# Switch Picking to On."), 1) << tail_of(read_text(run.log()));

    ASSERT_TRUE(double_escape_until_end(program, display, 30, 250, 200)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);
}
