// A view camera that cannot project, in the real program on the shipped
// demo: the scene group's own camera read from its file with focal 0, or
// the module's camera given a near plane beyond its far plane by the main
// script. The program says so at each frame, the line naming the camera
// and its rows printed once and then counted, whatever else the rows then
// do; the window keeps its clear colour and the title group's text, and the
// camera draws nothing of its scene (no teapot). Once the script puts the
// near plane back, the teapot shows again and no line in full is added.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct picture {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
};

int red_of(unsigned long p) { return static_cast<int>((p >> 16) & 255); }
int green_of(unsigned long p) { return static_cast<int>((p >> 8) & 255); }
int blue_of(unsigned long p) { return static_cast<int>(p & 255); }

// The demo's clear colour (0.05, 0.07, 0.16).
bool background(unsigned long p)
{
    return std::abs(red_of(p) - 13) + std::abs(green_of(p) - 18) + std::abs(blue_of(p) - 41) < 40;
}
// The teapot lit by the demo's warm light.
bool teapot(unsigned long p)
{
    return red_of(p) > 120 && red_of(p) > blue_of(p) + 60 && green_of(p) > 40 && blue_of(p) > 20;
}
// The title's colour (1, 0.85, 0.3).
bool title(unsigned long p) { return red_of(p) > 150 && green_of(p) > 120 && blue_of(p) < 110 && blue_of(p) > 20; }

struct tally {
    size_t background = 0, teapot = 0, title = 0, all = 0;
};

// The title stands in the upper left fifth of the window; the teapot in the
// middle band.
tally tally_of(const picture& p)
{
    tally t;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            const unsigned long c = p.pixels[static_cast<size_t>(y) * p.width + x];
            t.all++;
            t.background += background(c) ? 1 : 0;
            if (y > p.height / 4)
                t.teapot += teapot(c) ? 1 : 0;
            else if (x < p.width / 2)
                t.title += title(c) ? 1 : 0;
        }
    return t;
}

bool drawn_without_scene(const tally& t)
{
    return t.all > 0 && t.background * 10 > t.all * 9 && t.title > 100 && t.teapot == 0;
}

struct degenerate_case {
    const char* name;
    bool by_script;     // the main script sets the module camera's near plane, else the group's camera file
    const char* rows;   // what the line says of the rows
};

void PrintTo(const degenerate_case& c, std::ostream* out)
{
    *out << c.name;
}

class CameraDegenerateEndToEnd : public ::testing::TestWithParam<degenerate_case> {};

// The main script's addition: the near plane beyond the far plane once the
// show is loaded, further beyond 95 frames later (no second line), back in
// place 240 frames after the first change.
const char* const SCRIPT_TAIL = R"LUA(
local cam = qvk.obj.get_from_top_by_class_no_error("quorvelcam")
if cam and teapot then
  E2E = E2E or { at = demo.frame }
  if demo.frame == E2E.at + 5 then
    param.set(cam, "clip_close_perspective", 60)
    qvk.print("E2E near beyond far")
  elseif demo.frame == E2E.at + 100 then
    param.set(cam, "clip_close_perspective", 70)
  elseif demo.frame == E2E.at + 245 then
    param.set(cam, "clip_close_perspective", 0.04)
    qvk.print("E2E near back")
  end
end
)LUA";

TEST_P(CameraDegenerateEndToEnd, OneLineTheClearColourAndNothingOfItsScene)
{
    const degenerate_case& c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string demo = folder.user() + "/demo";
    if (c.by_script) {
        write_text(demo + "/main.lua", read_text(demo + "/main.lua") + SCRIPT_TAIL);
    } else {
        write_text(demo + "/scene/fx.layers_param",
                   "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tuse_camera = \"Once\" ;\n\t}\n");
        write_text(demo + "/scene/fx.cam", "quorvelcam ( Version 0 )\n\t{\n\tfocal = 0 ;\n\t}\n");
    }

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 90)) << tail_of(read_text(log));
    if (c.by_script) {
        ASSERT_TRUE(log_shows(quorvel, log, "E2E near beyond far", 60)) << tail_of(read_text(log));
    }
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);

    auto shot = [&] {
        picture p;
        if (const Window w = x.find_program_window())
            p.pixels = x.pixels(w, p.width, p.height);
        if (p.pixels.size() != static_cast<size_t>(p.width) * p.height)
            p = picture{};
        return p;
    };
    // The picture holds for a second and a half: long enough for the print
    // layer to count a line said again.
    tally t;
    auto t0 = clock_type::now();
    clock_type::time_point held_since{};
    bool held = false;
    while (seconds_since(t0) < 30 && quorvel.running()) {
        t = tally_of(shot());
        if (!drawn_without_scene(t)) {
            held = false;
        } else if (!held) {
            held = true;
            held_since = clock_type::now();
        } else if (seconds_since(held_since) > 1.5) {
            break;
        }
        sleep_ms(100);
    }
    EXPECT_TRUE(held && seconds_since(held_since) > 1.5)
        << "background " << t.background << " of " << t.all << ", title " << t.title << ", teapot " << t.teapot;

    if (c.by_script) {
        // The rows give a projection again: the teapot is back.
        ASSERT_TRUE(log_shows(quorvel, log, "E2E near back", 30)) << tail_of(read_text(log));
        t0 = clock_type::now();
        while (seconds_since(t0) < 30 && quorvel.running()) {
            t = tally_of(shot());
            if (t.teapot > 1000)
                break;
            sleep_ms(250);
        }
        EXPECT_GT(t.teapot, 1000u) << "teapot pixels after the near plane came back";
    }

    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    const std::string text = read_text(log);
    // Said at each frame: printed once, then counted in lines that name it
    // (the view held it for more than a second), a few at most.
    EXPECT_EQ(lines_said_in_full(text, "can't project with"), 1) << tail_of(text);
    EXPECT_EQ(lines_said_in_full(text, c.rows), 1) << tail_of(text);
    const int counts = lines_with(text, "can't project with") - 1;
    EXPECT_GE(counts, 1) << tail_of(text);
    EXPECT_LE(counts, 4) << tail_of(text);
    EXPECT_EQ(lines_with(text, "can't project with"), lines_with(text, c.rows)) << tail_of(text);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraDegenerateEndToEnd,
    ::testing::Values(degenerate_case{"FocalZeroFromTheGroupsFile", false,
                                      "filename scene/fx.cam can't project with focal = 0,"},
                      degenerate_case{"NearBeyondFarFromTheScript", true,
                                      "clip_close_perspective = 60, clip_far_perspective = 50"}),
    [](const ::testing::TestParamInfo<degenerate_case>& info) { return std::string(info.param.name); });

}  // namespace
