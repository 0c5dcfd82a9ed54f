// The real program plays an H.264 movie whose red level steps up every
// fifth frame through the "DirectShow" kind at the texture's defaults, so
// that each frame is converted straight into an image of the ring and the
// bank image takes that image's buffer in exchange for its own. A script
// reads the bank image's centre every frame: the steps must come in the
// movie's order, none seen again once a later one was (an exchanged buffer
// shown after its frame would bring an earlier step back), up to the last.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

namespace {

constexpr int STEPS = 12;       // red levels, 0 to 11 times STEP_RED
constexpr int STEP_RED = 20;    // bytes of red between two levels
constexpr int STEP_FRAMES = 5;  // frames of each level, at 10 a second: half a second each

// The level nearest to a red reading (0..1), -1 when none is within 6 bytes
// (a reading before the first frame, or a mix of two).
int level_of(double red)
{
    const double byte = red * 255.0;
    const int level = static_cast<int>(std::lround(byte / STEP_RED));
    if (level < 0 || level >= STEPS || std::fabs(byte - level * STEP_RED) > 6.0)
        return -1;
    return level;
}

}  // namespace

TEST(MovieFramesEndToEnd, EveryFrameTakenStraightFromTheRingShowsInTheMoviesOrder)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    ASSERT_TRUE(fs::create_directories(user + "/movies"));
    const std::string movie = user + "/movies/steps.mp4";
    const int frames = STEPS * STEP_FRAMES;
    ASSERT_TRUE(movie_test::run_ffmpeg(
        "-f lavfi -i \"color=c=black:s=128x96:r=10,format=rgb24,geq=r='" + std::to_string(STEP_RED) +
        "*floor(N/" + std::to_string(STEP_FRAMES) + ")':g='128':b='64'\" -frames:v " + std::to_string(frames) +
        " -c:v libx264 -preset veryfast -pix_fmt yuv420p \"" + movie + "\""));

    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n"
                                          "\tgroup_load_only_one_file = OFF ;\n\tgroup_save_only_one_file = OFF ;\n"
                                          "\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/default.video_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + movie + "\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param",
               "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tlayers_index_end = 0 ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_tex_video = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.tex_video",
               "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n\tbind_dst = 7 ;\n\tvideo_lib = \"DirectShow\" ;\n"
               "\timage_on_cpu_wanted = ON ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n\tloop = OFF ;\n\t}\n");
    folder.set_script("e2e = e2e or { n = 0, last = -2, same = 0, at_end = false }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local t = qvk.obj.find_first_by_class_name(\"tex_video\")\n"
                      "if t then\n"
                      "  local w, h = qvk.img.get_size(7)\n"
                      "  local r, g, b = qvk.img.get_color_xy(7, math.floor((w or 2) / 2), math.floor((h or 2) / 2))\n"
                      "  local i = param.get(t, \"image_index\")\n"
                      "  qvk.print(string.format(\"step reading %d %d %dx%d %.4f %.4f\", e2e.n, i, w or -1, h or -1,\n"
                      "    r or -1, g or -1))\n"
                      "  if i == e2e.last then e2e.same = e2e.same + 1 else e2e.same = 0 end\n"
                      "  e2e.last = i\n"
                      "  e2e.at_end = (r or 0) * 255 > " + std::to_string((STEPS - 1) * STEP_RED - 6) + "\n"
                      "end\n"
                      "if (e2e.at_end and e2e.same >= 30) or e2e.n >= 3000 then\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
    EXPECT_EQ(count_of(text, "Unknown video type"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "nothing ready in image_flux"), 0) << tail_of(text);

    static const std::regex form("step reading (\\d+) (-?\\d+) (-?\\d+)x(-?\\d+) ([-0-9.]+) ([-0-9.]+)");
    std::vector<int> levels;
    std::string seen;
    int sized = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it) {
        if (std::stoi((*it)[2]) < 0 || std::stoi((*it)[3]) != 128 || std::stoi((*it)[4]) != 96)
            continue;
        sized++;
        const int level = level_of(std::stod((*it)[5]));
        EXPECT_NEAR(std::stod((*it)[6]), 128 / 255.0, 8 / 255.0) << "green of reading " << (*it)[1];
        seen += std::to_string(level) + " ";
        if (level >= 0)
            levels.push_back(level);
    }
    ASSERT_GT(sized, 0) << tail_of(text);
    ASSERT_FALSE(levels.empty()) << seen;
    for (size_t i = 1; i < levels.size(); i++)
        ASSERT_GE(levels[i], levels[i - 1]) << "an earlier frame came back after a later one: " << seen;
    EXPECT_EQ(levels.back(), STEPS - 1) << seen;
    int distinct = 1;
    for (size_t i = 1; i < levels.size(); i++)
        distinct += levels[i] != levels[i - 1];
    // A slow machine's view thread still sees a level in most half seconds.
    EXPECT_GE(distinct, STEPS / 3) << "the movie's steps were not shown: " << seen;
}
