// The real program plays an MJPEG movie, whose frames FFmpeg decodes in a
// full-range ("yuvj") format, through the "DirectShow" and the "AVIFile"
// kinds in two layers at once. The movie holds white, black and two greys,
// half a second each, and loops; a script reads both bank images' centres
// every frame until both kinds have shown every level (a player that keeps
// to the clock passes frames while a loaded machine is slow, so a level is
// waited for over the passes, never expected of the first one).
// FFmpeg's "deprecated pixel format used" line never comes, and every level
// shows as it was made (full range: white stays white, black stays black,
// a grey keeps its level).
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

namespace {

// Grey levels of the movie, in order, five frames each at 10 a second.
constexpr int LEVELS[] = {255, 0, 40, 220};
constexpr int LEVEL_FRAMES = 5;

// The level of LEVELS a reading (0..1) is within 4 of, -1 for none.
int level_of(double value)
{
    for (int level : LEVELS)
        if (std::fabs(value * 255.0 - level) <= 4.0)
            return level;
    return -1;
}

}  // namespace

TEST(MovieMjpegEndToEnd, FullRangeFramesShowTheirLevelsWithoutFfmpegWarnings)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    ASSERT_TRUE(fs::create_directories(user + "/movies"));
    const std::string movie = user + "/movies/levels.avi";
    std::string expression;  // the grey of frame N
    for (int i = static_cast<int>(std::size(LEVELS)) - 1; i >= 0; i--)
        expression = i == static_cast<int>(std::size(LEVELS)) - 1
                         ? std::to_string(LEVELS[i])
                         : "if(lt(N," + std::to_string((i + 1) * LEVEL_FRAMES) + ")," + std::to_string(LEVELS[i]) +
                               "," + expression + ")";
    const int frames = static_cast<int>(std::size(LEVELS)) * LEVEL_FRAMES;
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i \"color=c=black:s=64x48:r=10,format=gray,geq=lum='" +
                                       expression + "'\" -frames:v " + std::to_string(frames) +
                                       " -c:v mjpeg -q:v 1 -pix_fmt yuvj420p \"" + movie + "\""));

    write_text(user + "/default.video_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + movie + "\" ;\n\t}\n");
    const std::string played = "\timage_on_cpu_wanted = ON ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n\tloop = ON ;\n";
    video_texture_show_write(user, {"\tbind_dst = 7 ;\n\tvideo_lib = \"DirectShow\" ;\n" + played,
                                    "\tbind_dst = 8 ;\n\tvideo_lib = \"AVIFile\" ;\n" + played});
    std::string levels;  // the levels as a Lua list
    for (int level : LEVELS)
        levels += (levels.empty() ? "" : ", ") + std::to_string(level);
    // The script quits once each slot has shown each level (within 4),
    // or after many frames: the test's own deadline is the backstop.
    folder.set_script("e2e = e2e or { n = 0, seen = { [7] = {}, [8] = {} }, levels = { " + levels +
                      " } }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local all = true\n"
                      "for slot = 7, 8 do\n"
                      "  local w, h = qvk.img.get_size(slot)\n"
                      "  if w and w > 0 then\n"
                      "    local r, g, b = qvk.img.get_color_xy(slot, math.floor(w / 2), math.floor(h / 2))\n"
                      "    qvk.print(string.format(\"level reading %d %d %.4f %.4f %.4f\", slot, e2e.n, r, g, b))\n"
                      "    for _, level in ipairs(e2e.levels) do\n"
                      "      if math.abs(r * 255 - level) <= 4 then e2e.seen[slot][level] = true end\n"
                      "    end\n"
                      "  end\n"
                      "  for _, level in ipairs(e2e.levels) do all = all and e2e.seen[slot][level] == true end\n"
                      "end\n"
                      "if all or e2e.n >= 5000 then qvk.os.quit(false, false, false, false) end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
    EXPECT_EQ(count_of(text, "deprecated pixel format used"), 0) << tail_of(text);

    static const std::regex form("level reading (\\d+) (\\d+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)");
    for (const int slot : {7, 8}) {
        SCOPED_TRACE(slot == 7 ? "DirectShow" : "AVIFile");
        std::set<int> seen;
        std::string readings;
        int unknown = 0, total = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it) {
            if (std::stoi((*it)[1]) != slot)
                continue;
            const double r = std::stod((*it)[3]), g = std::stod((*it)[4]), b = std::stod((*it)[5]);
            readings += std::to_string(static_cast<int>(std::lround(r * 255))) + " ";
            const int level = level_of(r);
            total++;
            // A grey stays grey: its three channels agree.
            EXPECT_NEAR(g, r, 3 / 255.0) << (*it)[0];
            EXPECT_NEAR(b, r, 3 / 255.0) << (*it)[0];
            if (level < 0)
                unknown++;
            else
                seen.insert(level);
        }
        for (int level : LEVELS)
            EXPECT_EQ(seen.count(level), 1u) << "level " << level << " not shown; readings: " << readings;
        // A reading between two levels (a frame being blended) is rare;
        // a range error would make most readings miss their level.
        EXPECT_LE(unknown, 4 + total / 20) << readings;
    }
}
