// The video writer module: the pacing of fps 0, the codec table and the
// name opened, dropped captures while the encoder is behind, run switched
// off and on while frames are queued, rows of an odd width, and the files
// read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <opencv2/videoio.hpp>
#include <string>
#include <thread>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_cv_mov_writer.h"
#include "common/case_folder.h"
#include "image_module_fixture.h"

namespace {

template <class F>
bool wait_for(F done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class MovWriter : public image_module_test {
protected:
    std::unique_ptr<c_bdd_img_cv_mov_writer> make(INT32 codec, FLOAT32 fps = 1.0e6f)
    {
        auto m = std::make_unique<c_bdd_img_cv_mov_writer>();
        m->_active = 1;
        m->image_src = 0;
        m->codec = codec;
        m->fps = fps;
        m->filename.set((folder.path() / "clip").string().c_str());
        m->run = true;
        // The pacing clock moves one period of fps at each capture step: a
        // show that runs at the file's rate.
        const INT64 step = fps > 0.0f ? std::llround(1e7 / fps) : 1;
        m->now_ticks = [t = INT64(0), step]() mutable { return t += step; };
        return m;
    }
    // A new source image: the top half (the bank's last rows) in one colour,
    // the bottom half in another, the left and right halves told apart by
    // green. Width 30: BGR rows of 90 bytes.
    void feed(c_bdd_img_cv_mov_writer* m, INT32 width = 30, INT32 height = 20)
    {
        cv::Mat pixels(height, width, CV_8UC3);
        for (INT32 y = 0; y < height; y++)
            for (INT32 x = 0; x < width; x++)
                pixels.at<cv::Vec3b>(y, x) = cv::Vec3b(y < height / 2 ? 40 : 220, x < width / 2 ? 30 : 200, 120);
        put(0, pixels, qvk::RGB_INT8);
        m->update();
    }
    static bool queue_drained(c_bdd_img_cv_mov_writer* m)
    {
        m->update();
        return m->buffer_used_count == 0 && m->buffer_free_count == c_bdd_img_cv_mov_writer::BUFFER_NB;
    }
    qvk_test::case_folder folder;
};

}  // namespace

TEST_F(MovWriter, FpsZeroCapturesNothingAndSaysSoWhenVerbose)
{
    for (bool verbose : {true, false}) {
        auto m = make(c_bdd_img_cv_mov_writer::CODEC_MJPEG, 0.0f);
        m->writer_verbose = verbose;
        print_probe probe;
        for (int i = 0; i < 3; i++)
            feed(m.get());
        EXPECT_EQ(probe.count("c_bdd_img_cv_mov_writer::do_process() rendering faster than fps : Skipping frame"),
                  verbose ? 3 : 0);
        EXPECT_EQ(m->buffer_free_count, 4);
        EXPECT_EQ(m->frame_count, 0);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "clip.avi"));
    }
}

TEST_F(MovWriter, CodecTableAndTheNameOpened)
{
    const struct {
        INT32 codec;
        char code[5];
        C_PCHAR extension;
    } rows[] = {{1, "RGBA", "avi"}, {2, "I420", "avi"},         {3, "XVID", "mkv"}, {4, "MJPG", "avi"},
                {5, "avc1", "mp4"}, {6, "HFYU", "avi"}, {7, {2, 0, 0, 0}, "flv"}};
    for (const auto& row : rows) {
        INT32 code = 0;
        C_PCHAR extension = nullptr;
        ASSERT_TRUE(c_bdd_img_cv_mov_writer::codec_code(row.codec, &code, &extension));
        EXPECT_EQ(code, cv::VideoWriter::fourcc(row.code[0], row.code[1], row.code[2], row.code[3]));
        EXPECT_STREQ(extension, row.extension);
    }
    INT32 code = 0;
    C_PCHAR extension = nullptr;
    EXPECT_FALSE(c_bdd_img_cv_mov_writer::codec_code(0, &code, &extension));
    EXPECT_FALSE(c_bdd_img_cv_mov_writer::codec_code(8, &code, &extension));

    auto m = make(c_bdd_img_cv_mov_writer::CODEC_H264);
    feed(m.get());
    ASSERT_TRUE(wait_for([&] { return m->frames_written.load() == 1; }));
    EXPECT_EQ(std::string(m->file_opened.c_str()), (folder.path() / "clip.mp4").string());
    m->run = false;
    ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()) && !m->opened; }));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "clip.mp4"));
}

// The name opened for a file name: the extension added unless the name
// ends in it, in any case; a name with nothing before the extension names
// no file.
TEST(MovWriterName, TheExtensionIsAddedUnlessTheNameEndsInItInAnyCase)
{
    const struct {
        const char* name;
        const char* extension;
        const char* opened;
    } rows[] = {
        {"clip", "avi", "clip.avi"},
        {"clip.avi", "avi", "clip.avi"},
        {"clip.AVI", "avi", "clip.AVI"},
        {"clip.Avi", "avi", "clip.Avi"},
        {"/home/me/takes/title.MP4", "mp4", "/home/me/takes/title.MP4"},
        {"clip.avi", "mp4", "clip.avi.mp4"},
        {"clip.", "avi", "clip..avi"},
        {"..avi", "avi", "..avi"},
        {"avi", "avi", "avi.avi"},
        {"takes/avi", "avi", "takes/avi.avi"},
        {".avi", "avi", ""},
        {".AVI", "avi", ""},
        {"/tmp/takes/.avi", "avi", ""},
        {"", "avi", ""},
        {"takes/", "avi", ""},
        {"/", "flv", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(c_bdd_img_cv_mov_writer::movie_file_name(row.name, row.extension), row.opened)
            << row.name << " with " << row.extension;
}

// A recording whose file name has nothing before the extension opens no
// file and says so once, until the name changes.
TEST_F(MovWriter, ANameWithNothingBeforeTheExtensionOpensNoFile)
{
    auto m = make(c_bdd_img_cv_mov_writer::CODEC_MJPEG);
    const std::string bare = (folder.path() / ".AVI").string();
    m->filename.set(bare.c_str());
    print_probe probe;
    for (int i = 0; i < 3; i++) {
        feed(m.get());
        ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()); }));
    }
    EXPECT_FALSE(m->opened);
    EXPECT_EQ(m->frames_written.load(), 0);
    EXPECT_EQ(probe.count("No file name before the extension : \"" + bare + "\""), 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    m->filename.set((folder.path() / "clip.AVI").string().c_str());
    feed(m.get());
    ASSERT_TRUE(wait_for([&] { return m->frames_written.load() == 1 && m->opened; }));
    EXPECT_EQ(std::string(m->file_opened.c_str()), (folder.path() / "clip.AVI").string());
    m->run = false;
    ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()) && !m->opened; }));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "clip.AVI"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "clip.AVI.avi"));
}

TEST_F(MovWriter, TheDialogCodecOpensNothing)
{
    auto m = make(c_bdd_img_cv_mov_writer::CODEC_DIALOG);
    print_probe probe;
    feed(m.get());
    ASSERT_TRUE(wait_for([&] { return probe.count("Unsupported codec : dialog") >= 1; }));
    ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()); }));
    EXPECT_EQ(m->frames_written.load(), 0);
    EXPECT_FALSE(m->opened);
    EXPECT_EQ(probe.count("Movie not opened in c_bdd_img_cv_mov_writer::update_async()"), 1);
}

TEST_F(MovWriter, CapturesAreDroppedWhileEveryBufferIsQueued)
{
    auto m = make(c_bdd_img_cv_mov_writer::CODEC_MJPEG);
    m->encoder_hold.store(true);
    for (int i = 0; i < 4; i++)
        feed(m.get());
    EXPECT_EQ(m->buffer_used_count, 4);
    EXPECT_EQ(m->buffer_free_count, 0);
    for (int i = 1; i <= 3; i++) {
        feed(m.get());
        EXPECT_EQ(m->frame_dropped, i);
    }
    m->encoder_hold.store(false);
    m->wake_encoder();
    ASSERT_TRUE(wait_for([&] { return m->frames_written.load() == 4; }));
    // The open reset the count of the drops that came before it.
    m->update();
    EXPECT_EQ(m->frame_dropped, 0);
    EXPECT_EQ(m->frame_count, 4);
}

TEST_F(MovWriter, RunOffAndOnDropsTheQueueClosesThenReopens)
{
    auto m = make(c_bdd_img_cv_mov_writer::CODEC_MJPEG);
    feed(m.get());
    ASSERT_TRUE(wait_for([&] { return m->frames_written.load() == 1 && m->opened; }));
    m->encoder_hold.store(true);
    feed(m.get());
    feed(m.get());
    m->run = false;
    m->update();
    m->encoder_hold.store(false);
    m->wake_encoder();
    ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()) && !m->opened; }));
    EXPECT_EQ(m->frames_written.load(), 1) << "the queued frames are dropped";
    {
        cv::VideoCapture read((folder.path() / "clip.avi").string());
        ASSERT_TRUE(read.isOpened());
        EXPECT_EQ(static_cast<int>(read.get(cv::CAP_PROP_FRAME_COUNT)), 1);
    }
    m->run = true;
    feed(m.get());
    ASSERT_TRUE(wait_for([&] { return m->frames_written.load() == 1 && m->opened; }));
    feed(m.get());
    ASSERT_TRUE(wait_for([&] { return m->frames_written.load() == 2; }));
    m->update();
    EXPECT_EQ(m->frame_count, 2);
    EXPECT_EQ(m->frame_dropped, 0);
}

TEST_F(MovWriter, RowsOfAnOddWidthAreWrittenWithoutSkewTopFirst)
{
    auto m = make(c_bdd_img_cv_mov_writer::CODEC_HUFFYUV);
    for (int i = 0; i < 3; i++) {
        feed(m.get());
        ASSERT_TRUE(wait_for([&] { return m->frames_written.load() == i + 1; }));
    }
    m->run = false;
    ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()) && !m->opened; }));
    cv::VideoCapture read((folder.path() / "clip.avi").string());
    ASSERT_TRUE(read.isOpened());
    cv::Mat frame;
    ASSERT_TRUE(read.read(frame));
    ASSERT_EQ(frame.cols, 30);
    ASSERT_EQ(frame.rows, 20);
    // BGR from the file: red of the bank's last rows at the top.
    const struct {
        int x, y, red, green;
    } points[] = {{0, 0, 220, 30}, {29, 0, 220, 200}, {0, 19, 40, 30}, {29, 19, 40, 200}, {14, 9, 220, 30},
                  {15, 10, 40, 200}};
    for (const auto& p : points) {
        const cv::Vec3b px = frame.at<cv::Vec3b>(p.y, p.x);
        EXPECT_NEAR(px[2], p.red, 3) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.green, 3) << p.x << "," << p.y;
        EXPECT_NEAR(px[0], 120, 3) << p.x << "," << p.y;
    }
}

// A source that changes size while recording: every frame reaches the file,
// scaled to the size the file was opened with, and frame_count says so.
TEST_F(MovWriter, AFrameOfAnotherSizeIsScaledToTheFilesSize)
{
    auto m = make(c_bdd_img_cv_mov_writer::CODEC_MJPEG);
    const struct {
        INT32 width, height;
    } sizes[] = {{30, 20}, {60, 40}, {16, 16}, {30, 20}};
    for (size_t i = 0; i < std::size(sizes); i++) {
        feed(m.get(), sizes[i].width, sizes[i].height);
        ASSERT_TRUE(wait_for([&] { return m->frames_written.load() == static_cast<INT32>(i) + 1; }))
            << sizes[i].width << "x" << sizes[i].height;
    }
    m->run = false;
    ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()) && !m->opened; }));
    EXPECT_EQ(m->frame_count, 4);
    EXPECT_EQ(m->frame_dropped, 0);
    cv::VideoCapture read((folder.path() / "clip.avi").string());
    ASSERT_TRUE(read.isOpened());
    int frames = 0;
    for (cv::Mat frame; read.read(frame); frames++) {
        EXPECT_EQ(frame.cols, 30) << "frame " << frames;
        EXPECT_EQ(frame.rows, 20) << "frame " << frames;
        // The top half keeps its colour at every size.
        EXPECT_NEAR(frame.at<cv::Vec3b>(2, 2)[2], 220, 8) << "frame " << frames;
    }
    EXPECT_EQ(frames, 4);
}

// The capture times advance by whole periods of fps: a show slower than fps
// writes a frame again for each period it took, a faster one skips the
// steps that come before the next period.
TEST_F(MovWriter, TheFileHoldsFpsFramesForEachSecondOfShow)
{
    const struct {
        double show_fps;  // the rate of the capture steps
        int steps;
    } rows[] = {{25, 50}, {60, 120}, {10, 20}, {100, 200}, {40, 80}, {7, 15}};
    for (const auto& row : rows) {
        auto m = make(c_bdd_img_cv_mov_writer::CODEC_MJPEG, 25.0f);
        const INT64 step = std::llround(1e7 / row.show_fps);
        m->now_ticks = [t = INT64(0), step]() mutable { return t += step; };
        for (int i = 0; i < row.steps; i++) {
            feed(m.get());
            ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()); })) << row.show_fps;
        }
        m->run = false;
        ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()) && !m->opened; }));
        // 25 frames a second of show from the first step to the last, and
        // the first step's frame.
        const double want = 25.0 * (row.steps - 1) / row.show_fps + 1;
        EXPECT_NEAR(m->frame_count, want, 1.0) << "show at " << row.show_fps;
        EXPECT_EQ(m->frame_dropped, 0) << "show at " << row.show_fps;
        cv::VideoCapture read((folder.path() / "clip.avi").string());
        ASSERT_TRUE(read.isOpened());
        EXPECT_EQ(static_cast<int>(read.get(cv::CAP_PROP_FRAME_COUNT)), m->frame_count) << "show at " << row.show_fps;
    }
}

// A file in a folder that does not exist: the open is tried with the first
// frame and not again while nothing it depends on changes; made the folder,
// the next frame opens the file. A new name after a failure is tried too.
TEST_F(MovWriter, AFailedOpenIsTriedAgainOnlyOnChange)
{
    auto m = make(c_bdd_img_cv_mov_writer::CODEC_MJPEG);
    const std::filesystem::path missing = folder.path() / "not_yet";
    m->filename.set((missing / "clip").string().c_str());
    print_probe probe;
    for (int i = 0; i < 6; i++) {
        feed(m.get());
        ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()); }));
    }
    EXPECT_FALSE(m->opened);
    EXPECT_EQ(probe.count("Movie not opened in c_bdd_img_cv_mov_writer::update_async()"), 1);
    m->filename.set((missing / "other").string().c_str());
    feed(m.get());
    ASSERT_TRUE(wait_for([&] { return queue_drained(m.get()); }));
    // A new name is tried: its refusal names the missing folder; the
    // object's "not opened" line was said once for its failure.
    EXPECT_EQ(probe.count("Oops not opening : the folder " + missing.string() + " does not exist : " +
                          (missing / "other.avi").string()),
              1)
        << "a new name";
    EXPECT_EQ(probe.count("Movie not opened in c_bdd_img_cv_mov_writer::update_async()"), 1);
    ASSERT_TRUE(std::filesystem::create_directory(missing));
    feed(m.get());
    ASSERT_TRUE(wait_for([&] { return m->frames_written.load() == 1 && m->opened; }));
    EXPECT_EQ(std::string(m->file_opened.c_str()), (missing / "other.avi").string());
    EXPECT_EQ(probe.count("Movie not opened in c_bdd_img_cv_mov_writer::update_async()"), 1);
}
