// The real program playing a numbered image series (25 frames a second, ten
// seconds, no loop) on a layer's video texture: once the film has played a
// second, the main script switches the layer off in its group for three
// seconds, then on again. The film resumes where it was (its time read-out
// a frame or so later than before the pause), not three seconds further.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

namespace {

const char* const SCRIPT = R"LUA(
e2e = e2e or {}
local t = qvk.obj.find_first_by_class_name("tex_video")
local group = qvk.obj.get_from_top_by_class_no_error("layers")
if t and group and not e2e.done then
  local now = socket.gettime()
  local movie = param.get_real(t, "time_movie")
  if not e2e.left and movie > 1 then
    e2e.left = now
    e2e.before = movie
    param.set(group, "Layer_A", false)
  elseif e2e.left and not e2e.back and now - e2e.left > 3 then
    e2e.back = now
    e2e.frames = 0
    param.set(group, "Layer_A", true)
  elseif e2e.back then
    e2e.frames = e2e.frames + 1
    if e2e.frames == 3 then
      e2e.done = true
      qvk.print(string.format("E2E RESUMED %.3f %.3f %.3f", e2e.before, movie, e2e.back - e2e.left))
    end
  end
end
)LUA";

}  // namespace

TEST(MovieResumeEndToEnd, AnImageSeriesResumesWhereItWasAfterItsLayerWasOff)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    ASSERT_TRUE(fs::create_directories(user + "/movies") || fs::is_directory(user + "/movies"));
    ASSERT_TRUE(movie_test::make_color_series(user + "/movies", "shot_%04d.png", 1, 250, 32, 24, "0x2040c0"));
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/default.video_bind",
               "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + user + "/movies/shot_0001.png\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_tex_video = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.tex_video",
               "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n\tbind_dst = 7 ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n"
               "\tloop = OFF ;\n\tfile_flux_fps = 25 ;\n\t}\n");
    folder.set_script(SCRIPT);

    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E RESUMED ", 90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    double before = 0, after = 0, away = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("E2E RESUMED "), "E2E RESUMED %lf %lf %lf", &before, &after, &away),
              3);
    EXPECT_GE(away, 2.99);  // printed to the millisecond
    EXPECT_GE(after, before);
    // Three frames and the one it came back in, at most a few tenths.
    EXPECT_LT(after - before, 0.5) << "before " << before << " after " << after;
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}
