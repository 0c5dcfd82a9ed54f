// The libraries' own lines come through the print layer in the real
// program: the demo's teapot plays a movie cut in half (its index, at the
// end of the file, is gone), which FFmpeg's demuxer says on its log. The
// program's standard error, kept in a file of its own, stays empty: the
// line is in the log once, as an error line of the print layer named after
// FFmpeg's demuxer. SIGTERM ends the program with status 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "common/demo_class_run.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

TEST(LibraryLogsEndToEnd, FfmpegLinesComeThroughThePrintLayer)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy run(shipped_show::kept);
    ASSERT_TRUE(run.ok());
    const std::string user = run.user();
    const std::string whole = run.path() + "/whole.mp4", clip = user + "/clip.mp4";
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i testsrc=size=64x48:rate=25 -t 2 -c:v mpeg4 \"" + whole + "\""));
    {
        const std::string bytes = read_text(whole);
        ASSERT_GT(bytes.size(), 1000u);
        write_text(clip, bytes.substr(0, bytes.size() / 2));
    }
    write_text(user + "/default.video_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + clip + "\" ;\n\t}\n");
    demo_class_write(run, "Teapot", "", "", "", "\tuse_tex_video = ON ;\n");
    const std::string scene = user + "/demo/scene";
    write_text(scene + "/fx_a.tex_video", "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n\tvideo_src = 1 ;\n\tplay = ON ;\n\t}\n");
    const std::string log = run.log();
    const std::string errors = run.path() + "/standard_error.txt";
    child_process program({binary()}, run.start(), log, server.name(), errors);
    ASSERT_TRUE(program.started());
    // Three seconds of the show.
    ASSERT_TRUE(log_shows(program, log, "E2E rate ", 120, 4)) << tail_of(read_text(log));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(20)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(read_text(errors), "") << "lines not through the print layer";
    const std::string line = "!!! ERR-> FFmpeg [mov,mp4,m4a,3gp,3g2,mj2] moov atom not found\n";
    EXPECT_EQ(count_of(text, line), 1) << tail_of(text);
}
