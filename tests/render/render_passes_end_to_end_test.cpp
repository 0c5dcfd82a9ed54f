// The real program on the shipped demo show with a second layer in the scene
// group: a box whose own rendering node draws green lines on top of it. With
// a colour modifier that halves green in the user folder the lines are drawn
// in the modified colour, never in the plain green; without it, in the plain
// green. Each case has a folder and an Xvfb of its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

int red_of(unsigned long p) { return static_cast<int>((p >> 16) & 255); }
int green_of(unsigned long p) { return static_cast<int>((p >> 8) & 255); }
int blue_of(unsigned long p) { return static_cast<int>(p & 255); }

// Pixels of the lower right quarter (where the box is) that are green only,
// with green within [low, high].
long green_only(const std::vector<unsigned long>& pixels, int width, int height, int low, int high)
{
    long n = 0;
    for (int y = height / 2; y < height; y++)
        for (int x = width / 2; x < width; x++) {
            const unsigned long p = pixels[static_cast<size_t>(y) * width + x];
            if (red_of(p) < 30 && blue_of(p) < 30 && green_of(p) >= low && green_of(p) <= high)
                n++;
        }
    return n;
}

const char* const SCENE = "/demo/scene/";

struct lines_case {
    const char* name;
    bool modifier;
    // Lines expected in the modified green (about 128) and the plain one.
    bool halved, plain;
};

class RenderPassesEndToEnd : public ::testing::TestWithParam<lines_case> {};

}  // namespace

TEST_P(RenderPassesEndToEnd, TopLinesTakeTheModifiedColour)
{
    const lines_case& c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    write_text(user + SCENE + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = "
                                                 "\"Layer_B\" ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(user + SCENE + "fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                            "\tbdd = \"Box\" ;\n\tuse_rendering = ON ;\n\t}\n");
    write_text(user + SCENE + "fx_b.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = 1.2 ;\n\tcenter_y = -0.7 ;\n\t}\n");
    write_text(user + SCENE + "fx_b.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tline_size = 5 ;\n\ttop_line = ON ;\n"
               "\ttop_line_cull = \"FRONT_AND_BACK\" ;\n\ttop_red = 0 ;\n\ttop_green = 1 ;\n\ttop_blue = 0 ;\n"
               "\ttop_grey = 1 ;\n\ttop_alpha = 1 ;\n\t}\n");
    if (c.modifier)
        write_text(user + "/default.color_mod", "color_modifier ( Version 0 )\n\t{\n\tgreen_scale = 0.5 ;\n\t}\n");

    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    long halved = 0, plain = 0;
    int shots = 0;
    // Two pictures in a row that agree, once the show is loaded and the
    // box's lines are drawn in one colour or the other.
    long last_halved = -1, last_plain = -1;
    wait_until(program, 90, [&] {
        if (read_text(log).find("LOAD Modules DONE") == std::string::npos)
            return false;
        const Window w = x.find_program_window();
        if (!w)
            return false;
        int width = 0, height = 0;
        const std::vector<unsigned long> pixels = x.pixels(w, width, height);
        if (width < 100 || height < 100 || pixels.empty())
            return false;
        shots++;
        halved = green_only(pixels, width, height, 110, 150);
        plain = green_only(pixels, width, height, 230, 255);
        const bool steady = halved == last_halved && plain == last_plain && halved + plain > 100;
        last_halved = halved;
        last_plain = plain;
        return steady;
    }, 300);
    EXPECT_GT(shots, 0) << tail_of(read_text(log));
    EXPECT_EQ(halved > 100, c.halved) << "halved " << halved << ", plain " << plain << "\n" << tail_of(read_text(log));
    EXPECT_EQ(plain > 100, c.plain) << "halved " << halved << ", plain " << plain;
    if (c.halved) {
        EXPECT_EQ(plain, 0);
    }
    if (program.running()) {
        program.signal(SIGTERM);
        program.wait(30);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, RenderPassesEndToEnd,
                         ::testing::Values(lines_case{"ThroughTheColourModifier", true, true, false},
                                           lines_case{"WithoutAModifier", false, false, true}),
                         [](const ::testing::TestParamInfo<lines_case>& info) { return info.param.name; });
