// The video device layer: the test devices of QVK_VIDEO_TEST (listing from
// the variable or from a file, format, controls, inputs, frames with
// sequence gaps from a file, MJPG frames split from an ffmpeg file, a stop
// that ends a waiting stream), and a real capture node when the machine has
// one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/case_folder.h"
#include "common/display_required.h"
#include "common/env_hold.h"
#include "platform/video_device.h"

namespace {

// Exercises the video device layer mostly through test devices described by QVK_VIDEO_TEST, which
// each fixture test sets before listing or opening. Frames reach a test through note_frame, which
// records them in the frame_log given as the callback's context. While a stream runs, the test
// thread polls only the counter with wait_for, and it reads the vectors once stream_stop has
// returned. Frames grabbed with grab_frame arrive on the calling thread and need no such wait. The
// last test leaves the fixture aside and opens a real node, or skips.
struct frame_log {
    // Atomic because it is the one field read while the stream thread is still writing.
    std::atomic<INT32> count{0};
    std::vector<UINT32> sequences;  // the stream thread's, read after stop
    std::vector<UINT8> first_bytes;
    std::vector<UINT32> sizes;
};

// The context must be the frame_log passed to set_frame_callback, and must outlive the stream.
void note_frame(void* context, const video_frame& f)
{
    frame_log* log = static_cast<frame_log*>(context);
    log->sequences.push_back(f.sequence);
    // An empty frame logs 0 rather than nothing, so index k means the same frame in all three
    // vectors.
    log->first_bytes.push_back(f.bytes > 0 ? f.data[0] : 0);
    log->sizes.push_back(f.bytes);
    // Raised last, so a count of 7 means seven complete entries. The vectors still can't be read
    // then, as a later push_back may move their storage.
    log->count.fetch_add(1);
}

// Polls every 5 ms and returns false once the time has run out. The condition is tested before the
// clock, so it is checked at least once. The default of 20 seconds only bounds a failing run.
template <class F> bool wait_for(F&& done, double seconds = 20.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class VideoTestDevice : public ::testing::Test {
protected:
    // The cases reuse the name test:0, so what video_test_state reports for it must not carry over
    // from one to the next.
    void SetUp() override { video_test_reset(); }
    void TearDown() override { video_test_reset(); }
    qvk_test::case_folder folder;
};

}  // namespace

TEST_F(VideoTestDevice, ListsWhatTheVariableDescribes)
{
    // Semicolons part the devices and commas the settings of one. An empty card still makes a
    // device, and a device's place in the list gives its path, here test:0 to test:2.
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=A,bus=usb-1;card=;capture=0,card=M");
    const std::vector<video_node> nodes = video_node_list();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].path, "test:0");
    EXPECT_EQ(nodes[0].card, "A");
    EXPECT_EQ(nodes[0].bus_info, "usb-1");
    EXPECT_TRUE(nodes[0].capture);
    EXPECT_EQ(nodes[1].card, "");
    EXPECT_FALSE(nodes[2].capture);
    video_device d;
    EXPECT_FALSE(d.open("test:7"));
    EXPECT_NE(d.last_errno(), 0);
}

// "@path": the list is the file's, read again at each listing: no file, no
// device; a device written in while the program runs is listed next time.
TEST_F(VideoTestDevice, ListFromAFileFollowsTheFile)
{
    const std::string file = (folder.path() / "cameras.txt").string();
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "@" + file);
    const struct {
        const char* text;  // the file, null for none
        std::vector<std::string> cards;
    } rows[] = {{nullptr, {}}, {"card=A,bus=usb-1\n", {"A"}}, {"card=A;card=B", {"A", "B"}}, {"", {}}};
    // The rows build on each other through the one file: the first writes nothing, so the file
    // doesn't exist yet, and each later one replaces the text before it.
    for (const auto& row : rows) {
        // The temporary stream closes at the end of the statement, so the text is on file before
        // the listing reads it.
        if (row.text != nullptr)
            std::ofstream(file, std::ios::binary) << row.text;
        const std::vector<video_node> nodes = video_node_list();
        ASSERT_EQ(nodes.size(), row.cards.size()) << (row.text ? row.text : "(no file)");
        for (size_t i = 0; i < nodes.size(); i++)
            EXPECT_EQ(nodes[i].card, row.cards[i]) << (row.text ? row.text : "(no file)");
    }
}

TEST_F(VideoTestDevice, FormatControlsAndInputs)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=A,size=320x200,fps=25,inputs=3");
    video_device d;
    ASSERT_TRUE(d.open("test:0"));
    video_format f;
    ASSERT_TRUE(d.get_format(f));
    EXPECT_EQ(f.fourcc, video_fmt::YUYV);
    EXPECT_EQ(f.width, 320);
    // YUYV takes two bytes a pixel: 320 x 2 = 640 a line, and 640 x 200 = 128000 for the image.
    EXPECT_EQ(f.bytes_per_line, 640);
    EXPECT_EQ(f.size_image, 640 * 200);
    EXPECT_EQ(f.interval_den, 25u);
    video_format other;
    other.fourcc = video_fmt::BGR24;
    other.width = 320;
    other.height = 200;
    // The refused call still writes the device's own format into its argument, so the format asked
    // for can only be seen through video_test_state.
    EXPECT_FALSE(d.set_format(other)) << "the device keeps its one format";
    EXPECT_EQ(other.fourcc, video_fmt::YUYV);
    EXPECT_EQ(video_test_state("test:0").asked.fourcc, video_fmt::BGR24);

    video_control_info info;
    ASSERT_TRUE(d.control_info(video_ctrl::GAMMA, info));
    EXPECT_EQ(info.step, 10);
    EXPECT_FALSE(d.control_info(0x00980999, info));
    EXPECT_TRUE(d.control_set(video_ctrl::GAMMA, 200));
    EXPECT_FALSE(d.control_set(video_ctrl::GAMMA, 9999)) << "out of range";
    INT32 v = 0;
    EXPECT_TRUE(d.control_get(video_ctrl::GAMMA, v));
    // The refused 9999 left the earlier 200 in place.
    EXPECT_EQ(v, 200);

    EXPECT_EQ(d.input_nb(), 3);
    video_input_info in;
    ASSERT_TRUE(d.input_info(1, in));
    EXPECT_EQ(in.type, VIDEO_INPUT_TUNER);
    EXPECT_TRUE(d.input_set(2));
    INT32 now = -1;
    EXPECT_TRUE(d.input_get(now));
    EXPECT_EQ(now, 2);
    // Inputs count from 0, so with three of them 2 is the last and 3 is one too far.
    EXPECT_FALSE(d.input_set(3));
}

TEST_F(VideoTestDevice, FramesFromAFileWithSequenceGaps)
{
    const std::string file = (folder.path() / "f.yuv").string();
    {
        std::ofstream out(file, std::ios::binary);
        // One 8x2 YUYV frame is 8 x 2 x 2 = 32 bytes. Filling each with its own letter lets the
        // first byte tell which frame arrived.
        for (char k : {'a', 'b', 'c'})
            out << std::string(8 * 2 * 2, k);
    }
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=A,size=8x2,fps=500,gap=3,file=" + file);
    video_device d;
    ASSERT_TRUE(d.open("test:0"));
    frame_log log;
    ASSERT_TRUE(d.set_frame_callback(note_frame, &log));
    ASSERT_TRUE(d.stream_start());
    EXPECT_FALSE(d.set_frame_callback(nullptr, nullptr)) << "not while streaming";
    ASSERT_TRUE(wait_for([&] { return log.count.load() >= 7; }));
    d.stream_stop();
    EXPECT_FALSE(d.streaming());
    ASSERT_GE(log.sequences.size(), 7u);
    // With gap=3 a number is left out after every three frames: 0, 1, 2, then 4, 5, 6, then 8.
    const UINT32 want_seq[] = {0, 1, 2, 4, 5, 6, 8};
    // The gap drops a number but no picture, and the file starts over after its third frame, so
    // the letters run on unbroken.
    const UINT8 want_byte[] = {'a', 'b', 'c', 'a', 'b', 'c', 'a'};
    for (size_t k = 0; k < 7; k++) {
        EXPECT_EQ(log.sequences[k], want_seq[k]) << k;
        EXPECT_EQ(log.first_bytes[k], want_byte[k]) << k;
        EXPECT_EQ(log.sizes[k], 32u) << k;
    }
    // One grab on the calling thread once the stream is stopped.
    const INT32 before = log.count.load();
    EXPECT_TRUE(d.grab_frame(1000));
    // The callback is still set and runs inside grab_frame, so the count has already risen when
    // the call returns.
    EXPECT_EQ(log.count.load(), before + 1);
}

TEST_F(VideoTestDevice, StopEndsAWaitingStream)
{
    // One frame a second: the stream thread waits, and the stop wakes it.
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=A,size=8x2,fps=1");
    video_device d;
    ASSERT_TRUE(d.open("test:0"));
    frame_log log;
    d.set_frame_callback(note_frame, &log);
    ASSERT_TRUE(d.stream_start());
    ASSERT_TRUE(wait_for([&] { return log.count.load() >= 1; }));
    const auto t0 = std::chrono::steady_clock::now();
    d.stream_stop();
    // At one frame a second, a stop that waited for the next frame would take nearly a second;
    // half a second tells the two apart.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.5);
    EXPECT_EQ(log.count.load(), 1);
    d.close();
    EXPECT_EQ(video_test_state("test:0").open_nb, 0);
}

TEST_F(VideoTestDevice, MjpgFramesSplitFromAnFfmpegFile)
{
    const std::string file = (folder.path() / "f.mjpg").string();
    // Writes three JPEG images one after another with no container around them, so the device has
    // to find where each frame ends.
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x48 -frames:v 3 -f mjpeg '" +
                                file + "'";
    if (std::system(command.c_str()) != 0)
        QVK_TOOL_MISSING("ffmpeg could not write MJPG frames");
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=J,fourcc=MJPG,size=64x48,fps=500,file=" + file);
    video_device d;
    ASSERT_TRUE(d.open("test:0"));
    frame_log log;
    d.set_frame_callback(note_frame, &log);
    // No stream is started, so the log can be read without a stop. The fourth grab goes past the
    // file's three frames to reach the wrap.
    for (int k = 0; k < 4; k++)
        ASSERT_TRUE(d.grab_frame(1000));
    ASSERT_EQ(log.sizes.size(), 4u);
    // A JPEG starts with the bytes FF D8, so a split at a wrong offset would be likely to show
    // here.
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(log.first_bytes[static_cast<size_t>(k)], 0xFF) << "a JPEG image starts each frame";
    EXPECT_EQ(log.sizes[3], log.sizes[0]) << "the fourth frame is the first again";
    std::vector<video_format> formats;
    ASSERT_TRUE(d.list_formats(formats));
    ASSERT_EQ(formats.size(), 1u) << "no emulated formats on the test device";
    EXPECT_EQ(formats[0].fourcc, video_fmt::MJPG);
}

TEST(VideoRealDevice, CaptureNodeGivesItsFormat)
{
    if (std::getenv("QVK_VIDEO_TEST") != nullptr)
        GTEST_SKIP() << "test devices stand in for the real nodes (QVK_VIDEO_TEST is set)";
    video_node node;
    bool found = false;
    // Keeps the first capture node and passes over nodes that can't capture.
    for (const video_node& n : video_node_list())
        if (n.capture && !found) {
            node = n;
            found = true;
        }
    if (!found)
        GTEST_SKIP() << "no V4L2 capture node (/dev/video*) on this machine";
    video_device d;
    ASSERT_TRUE(d.open(node.path)) << node.path;
    video_format f;
    ASSERT_TRUE(d.get_format(f)) << node.path;
    EXPECT_GT(f.width, 0);
    std::vector<video_format> formats;
    EXPECT_TRUE(d.list_formats(formats));
    EXPECT_FALSE(formats.empty());
}
