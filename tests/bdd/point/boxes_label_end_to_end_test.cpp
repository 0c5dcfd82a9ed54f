// The real program draws a boxes module whose box 1 (0.6 x 0.6 in the
// middle of the view) carries its number, drawn in the X-Y plane with
// number_size 0.1: the text is laid out in the units of the model-view
// frame, one line 1.0 high with its first line at the pen, so the label "1"
// is a tenth of a unit high at the box's lower left corner. Nothing of it
// reaches far below the box (a label in the overlay's pixel cells would be
// twelve times as high and hang a line below the corner). Under an Xvfb of
// its own; the program ends cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

bool lit(unsigned long p)
{
    return ((p >> 16) & 0xFF) > 40 || ((p >> 8) & 0xFF) > 40 || (p & 0xFF) > 40;
}

}  // namespace

TEST(BoxesLabelEndToEnd, TheNumberIsSizedInTheUnitsOfItsFrame)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n"
                                                      "\tuse_bdd = update_and_draw ;\n\tbdd = \"Boxes\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.bdd_boxes",
               "bdd_boxes ( Version 0 )\n\t{\n\tnumber_draw = \"Z\" ;\n\tnumber_size = 0.1 ;\n"
               "\tBox01_active = ON ;\n\tBox01_enabled = ON ;\n\tBox01_type = \"FIXE\" ;\n"
               "\tBox01_size_x = 0.6 ;\n\tBox01_size_y = 0.6 ;\n\t}\n");
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 30 then qvk.print(\"E2E label shown\") end\n");

    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E label shown", 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    auto at = [&](double ux, double uy) {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        if (px < 0 || py < 0 || px >= width || py >= height)
            return 0ul;
        return pixels[static_cast<size_t>(py) * width + px];
    };
    // The box is on the screen.
    ASSERT_TRUE(wait_until(program, 20, [&] {
        pixels = x.pixels(window, width, height);
        return !pixels.empty() && lit(at(0, 0)) && lit(at(0.25, 0.25));
    })) << tail_of(read_text(log));
    // The label: pixels of another colour than the box's (the glyph's
    // lines) at the box's lower left corner, where the "1" stands on the
    // pen, a tenth of a unit high (-0.3 .. -0.2 up); none below the box, in
    // the band a line in the overlay's pixel cells would fill (the mark of
    // the overlay in the window's lower left corner lies outside it).
    const unsigned long box = at(0, 0);
    auto label = [&](unsigned long p) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((box >> shift) & 0xFF)) > 30)
                return lit(p);
        return false;
    };
    int near = 0, far = 0;
    for (int py = 0; py < height; py++)
        for (int px = 0; px < width; px++) {
            if (!label(pixels[static_cast<size_t>(py) * width + px]))
                continue;
            const double ux = (px - width / 2.0) / (UNIT * height);
            const double uy = (height / 2.0 - py) / (UNIT * height);
            if (ux > -0.4 && ux < -0.2 && uy > -0.35 && uy < -0.15)
                near++;
            else if (std::fabs(ux) < 1.5 && uy < -0.35 && uy > -1.4)
                far++;
        }
    EXPECT_GT(near, 0) << "the label at the box's corner\n" << tail_of(read_text(log));
    EXPECT_EQ(far, 0) << "lit pixels far below the box: the label is too large";

    ASSERT_TRUE(double_escape_until_end(program, server.name(), 40)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}
