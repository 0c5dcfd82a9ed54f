// The real program started from a copy of run/ under its own Xvfb: its log
// tells, once and at debug level, how long after the process started the
// first frame was swapped; the libraries of features the start does not use
// are not loaded to get there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

const char* const FIRST_FRAME = "### DBG-> system_view::display() first frame swapped ";

// The seconds written in the first frame's line; -1 when there is none.
double first_frame_seconds(const std::string& text)
{
    const size_t at = text.find(FIRST_FRAME);
    if (at == std::string::npos)
        return -1.0;
    const char* number = text.c_str() + at + std::string(FIRST_FRAME).size();
    char* end = nullptr;
    const double seconds = std::strtod(number, &end);
    if (end == number || std::string(end).rfind(" s after the process started", 0) != 0)
        return -1.0;
    return seconds;
}

// The program started from a copy of run/ under an Xvfb of its own, run
// to its first swapped frame.
class FirstFrameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        ASSERT_TRUE(copy_start_folder(start));
        before_start = clock_type::now();
        program = std::make_unique<child_process>(std::vector<std::string>{binary()}, start, log, server.name());
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(log_shows(*program, log, FIRST_FRAME, 60)) << tail_of(read_text(log));
    }

    // Frames go on; Escape twice ends the run with status 0.
    void end_with_double_escape()
    {
        ASSERT_TRUE(window_seen(*program, server.name(), 60)) << tail_of(read_text(log));
        ASSERT_TRUE(double_escape_until_end(*program, server.name(), 30)) << tail_of(read_text(log));
        EXPECT_EQ(program->exit_code(), 0) << tail_of(read_text(log));
    }

    xvfb_server server;
    temp_folder folder;
    const std::string start = folder.path() + "/start";
    const std::string log = folder.path() + "/log.txt";
    clock_type::time_point before_start;
    std::unique_ptr<child_process> program;
};

}  // namespace

TEST_F(FirstFrameEndToEnd, TheLogTellsTheTimeFromStartToTheFirstSwappedFrameOnce)
{
    const double waited = seconds_since(before_start);
    const double told = first_frame_seconds(read_text(log));
    // The process began after the clock here started and the line was in
    // the log before it stopped; the kernel keeps a process's start to its
    // 10 ms tick.
    EXPECT_GT(told, 0.0) << tail_of(read_text(log));
    EXPECT_LT(told, waited + 0.011) << tail_of(read_text(log));
    end_with_double_escape();
    // The line stays the only one of its kind.
    EXPECT_EQ(count_of(read_text(log), FIRST_FRAME), 1);
}

// FFmpeg and OpenCV's video I/O (with the GStreamer, GDAL and codec
// libraries they bring) are loaded when the first movie is opened or
// written, OpenCV's video, calib3d and photo libraries (with its neural
// networks and protobuf) when an image module first calls them, libcurl by
// the first HTTP transfer, libcups by the first print, OpenEXR (behind the
// program's own EXR module) by the first EXR file, Bullet (behind the
// program's own physics module) by the first physics module's world: a
// start that does none of these has none of them mapped. FreeImage is
// started by the image libraries' start-up (with the codec libraries it
// brings, OpenEXR's among them), before the GflSDK says it is absent: its
// version line, then that bad news, inside the start-up's two debug lines,
// and no error line.
TEST_F(FirstFrameEndToEnd, TheStartLoadsNoLibraryOfAFeatureItDoesNotUse)
{
    std::ifstream maps("/proc/" + std::to_string(program->pid()) + "/maps");
    ASSERT_TRUE(maps.good());
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    // The program's own libraries are there (the check reads the right map).
    EXPECT_NE(mapped.find("libopencv_core.so"), std::string::npos);
    for (const char* library : {"libavformat.so", "libavcodec.so", "libswscale.so", "libopencv_videoio.so",
                                "libqvk_cv_videoio.so", "libgstreamer-1.0.so", "libgdal.so", "libcurl.so",
                                "libcups.so", "libopencv_video.so", "libopencv_calib3d.so", "libopencv_photo.so",
                                "libopencv_dnn.so", "libprotobuf.so", "libqvk_cv_extra.so", "libsndfile.so",
                                "libFLAC.so", "libvorbis.so", "libmpg123.so", "libassimp.so", "libdraco.so",
                                "libdlib.so", "libqvk_dlib_face.so",
                                "libportaudio.so", "libqvk_bullet.so", "libBullet",
                                "libLinearMath.so", "libqvk_exr.so"})
        EXPECT_EQ(mapped.find(library), std::string::npos) << library;
    EXPECT_NE(mapped.find("libfreeimage"), std::string::npos);
    const std::string text = read_text(log);
    const size_t begin = text.find("img_libs_init() Begin");
    const size_t version = text.find("FreeImage version : ");
    const size_t gfl = text.find("# Bad NewS ---> Could not not GFL dll");
    const size_t done = text.find("img_libs_init() Done");
    ASSERT_NE(begin, std::string::npos) << tail_of(text);
    ASSERT_NE(version, std::string::npos) << tail_of(text);
    ASSERT_NE(gfl, std::string::npos) << tail_of(text);
    ASSERT_NE(done, std::string::npos) << tail_of(text);
    EXPECT_LT(begin, version);
    EXPECT_LT(version, gfl);
    EXPECT_LT(gfl, done);
    EXPECT_EQ(count_of(text, "FreeImage version : "), 1);
    EXPECT_EQ(count_of(text, "Could not load FreeImage dll"), 0);
    EXPECT_EQ(count_of(text, "!!! ERR-> Could not not GFL dll"), 0) << tail_of(text);
    end_with_double_escape();
}
