// The real program playing a numbered image series (25 frames a second, ten
// seconds, no loop) on a layer's video texture with the clock in fixed steps
// of 0.04 s: once the film has played a second, the main script resets the
// clock. The texture starts the film again at the reset, and the frame of
// the reset adds the time since the reset (none) instead of a step: six
// frames later the film is five steps from its start.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

namespace {

const char* const SCRIPT = R"LUA(
e2e = e2e or {}
if not e2e.fixed then
  local app = qvk.obj.get_from_top_by_class("app")
  param.set(app, "time_real_time", 0)
  param.set(app, "time_step", 0.04)
  e2e.fixed = true
end
local t = qvk.obj.find_first_by_class_name("tex_video")
if t and not e2e.done then
  local movie = param.get_real(t, "time_movie")
  if not e2e.before and movie > 1 then
    e2e.before = movie
    e2e.frames = 0
    param.set(qvk.obj.get_from_top_by_class("app"), "restart_trig", 1)
  elseif e2e.before then
    e2e.frames = e2e.frames + 1
    if e2e.frames == 6 then
      e2e.done = true
      qvk.print(string.format("E2E RESET %.4f %.4f", e2e.before, movie))
    end
  end
end
)LUA";

}  // namespace

TEST(MovieClockResetEndToEnd, AnImageSeriesAddsNoStepAtTheClocksReset)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    ASSERT_TRUE(fs::create_directories(user + "/movies") || fs::is_directory(user + "/movies"));
    ASSERT_TRUE(movie_test::make_color_series(user + "/movies", "shot_%04d.png", 1, 250, 32, 24, "0x2040c0"));
    write_text(user + "/default.video_bind",
               "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + user + "/movies/shot_0001.png\" ;\n\t}\n");
    video_texture_show_write(user, {"\tbind_dst = 7 ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n\tloop = OFF ;\n"
                                    "\tfile_flux_fps = 25 ;\n"});
    folder.set_script(SCRIPT);

    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E RESET ", 90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    double before = 0, after = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("E2E RESET "), "E2E RESET %lf %lf", &before, &after), 2);
    EXPECT_NE(text.find("Time Reset"), std::string::npos);
    EXPECT_GE(before, 1.0);
    EXPECT_NEAR(after, 5 * 0.04, 0.002) << "before " << before << " after " << after;
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}
