// The Video for Windows camera kind over the test devices: drivers, the
// frame interval, a failed connection's undo, frame and stream modes, the
// size and format choice, short buffers and unknown windows.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/print.h"
#include "capture/capture_vfw.h"
#include "common/env_hold.h"
#include "gol/tex/pixel_format.h"
#include "platform/video_device.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Polls the condition every 5 ms until it holds or the time is up. The condition is tested before
// the clock, so one that already holds gives true even with zero seconds. A timeout gives false
// and reports nothing, which leaves the failure to the caller's assertion.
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

class VfwCapture : public ::testing::Test {
protected:
    void SetUp() override { video_test_reset(); }
    // Runs after a failed ASSERT too, since that only leaves the test body. The body's locals are
    // destroyed by then, so the global list is cleared when no capture of the case exists any
    // more.
    void TearDown() override
    {
        video_test_reset();
        vfw_captures.clear();
        vfw_device_nb = 0;
    }
};

}  // namespace

TEST_F(VfwCapture, DriversAtZeroAndThreeCountTwo)
{
    // Semicolons part the devices. The two middle ones have capture=0: they are not counted, yet
    // they keep their numbers, so the fourth entry is still reported as device 3 while the count
    // is 2.
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=First;capture=0;capture=0;card=Fourth");
    CaptureStdout();
    EXPECT_EQ(c_capture_vfw::do_enum(), 2);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("# CAPTURE VFW Device 0: First"), std::string::npos) << out;
    EXPECT_NE(out.find("# CAPTURE VFW Device 3: Fourth"), std::string::npos) << out;
    EXPECT_NE(out.find("# CAPTURE \tqvk_test 1.2.0"), std::string::npos) << out;
    c_capture_vfw cap;
    EXPECT_EQ(cap.get_device_nb(), 2);
}

TEST_F(VfwCapture, FrameIntervalOfTheRate)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam,size=32x16");
    const struct {
        FLOAT32 rate;
        // One million microseconds over the rate, cut and not rounded: 1000000 / 60 is 16666.67
        // and gives 16666.
        INT32 usec;
    } cases[] = {{25.0f, 40000}, {30.0f, 33333}, {60.0f, 16666}};
    for (const auto& c : cases) {
        c_capture_vfw cap;
        CaptureStdout();
        // The streamed GetCapturedStdout() runs only when the assertion fails, and the next line
        // runs only when it holds, so the capture of the output is ended once on either path.
        ASSERT_EQ(cap.open_specific(0, c.rate, nullptr), 0) << GetCapturedStdout();
        GetCapturedStdout();
        EXPECT_EQ(cap.usec_per_frame, c.usec) << c.rate;
    }
    // No close_specific() is called in the loop, so this count also shows that destroying an open
    // capture releases its window.
    EXPECT_EQ(vfw_window_nb, 0) << "each capture's window went with it";
}

TEST_F(VfwCapture, FailedConnectionLeavesNothing)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam;capture=0");
    // Index 1 is a listed device that can't capture, while 4 and 12 have no entry at all. The
    // three fail at the same connection step with the same line.
    for (INT32 index : {1, 4, 12}) {
        c_capture_vfw cap;
        CaptureStdout();
        EXPECT_EQ(cap.open_specific(index, 25.0f, nullptr), -1) << index;
        const std::string out = GetCapturedStdout();
        EXPECT_NE(out.find("c_capture_vfw::connect_driver() : Can't connect to driver"), std::string::npos) << out;
        // Handle, window count, callback flag, connection flag and list entry are checked one by
        // one, because an undo that forgets one of them would still return -1.
        EXPECT_EQ(cap.handle, nullptr);
        EXPECT_EQ(vfw_window_nb, 0);
        EXPECT_FALSE(cap.b_callback_on);
        EXPECT_FALSE(cap.b_driver_connected);
        EXPECT_TRUE(vfw_captures.empty());
        EXPECT_FALSE(cap.b_open);
    }
    // The same object opens on a driver that answers.
    c_capture_vfw cap;
    CaptureStdout();
    EXPECT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
    EXPECT_EQ(cap.open_specific(0, 25.0f, nullptr), 0) << "a second open while open";
    GetCapturedStdout();
    // The second open answered 0 without making anything: there is still one window and one list
    // entry, so a single close is enough to bring both back to zero.
    EXPECT_EQ(vfw_window_nb, 1);
    EXPECT_EQ(vfw_captures.size(), 1u);
    EXPECT_STREQ(cap._name.c_str(), "Cam");
    cap.close_specific();
    EXPECT_EQ(vfw_window_nb, 0);
    EXPECT_TRUE(vfw_captures.empty());
}

TEST_F(VfwCapture, FrameModeGrabsOnePerUpdate)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam,size=32x16,fps=200");
    c_capture_vfw cap;
    EXPECT_TRUE(cap.b_stream_mode) << "made in stream mode";
    cap.b_stream_mode = false;
    EXPECT_FALSE(cap.run(true)) << "closed";
    CaptureStdout();
    ASSERT_EQ(cap.open_specific(0, 200.0f, nullptr), 0);
    EXPECT_EQ(cap._format_src.load(), qvk::YUV_422);
    // A run outside stream mode succeeds although it prints the "not a stream capture" line
    // checked below. It grabs in the calling thread, so the counts can be exact without waiting:
    // one from the run and two from the updates make 3.
    EXPECT_TRUE(cap.run(false));
    EXPECT_EQ(cap.frames_taken.load(), 1) << "run grabs one frame";
    cap.update();
    cap.update();
    EXPECT_EQ(cap.frames_taken.load(), 3);
    cap.stop();
    cap.update();
    EXPECT_EQ(cap.frames_taken.load(), 3) << "nothing while stopped";
    cap.close_specific();
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("c_capture_vfw::run() : not a stream capture"), std::string::npos) << out;
    EXPECT_NE(out.find("capSetCallbackOnFrame() Ok"), std::string::npos) << out;
    EXPECT_NE(out.find("capSetCallbackOnFrame() Stopped"), std::string::npos) << out;
    EXPECT_NE(out.find("driver disconnected"), std::string::npos) << out;
}

TEST_F(VfwCapture, StreamModeDeliversOnAThread)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam,size=32x16,fps=30");
    c_capture_vfw cap;
    cap.b_stream_mode = true;
    CaptureStdout();
    ASSERT_EQ(cap.open_specific(0, 200.0f, nullptr), 0);
    cap.update();
    // Checked before the run, because afterwards the streaming thread raises the counter by itself
    // and a zero could no longer be expected.
    EXPECT_EQ(cap.frames_taken.load(), 0) << "update grabs nothing in stream mode";
    ASSERT_TRUE(cap.run(true));
    EXPECT_EQ(video_test_state("test:0").format_sets, 0) << "no format is imposed";
    // The asked rate of 200 gives 1000000 / 200 = 5000 us. Only the interval is sent to the
    // device; its size and format stay as they are.
    EXPECT_EQ(video_test_state("test:0").interval_sets, 1) << "the asked 5000 us a frame";
    // Frames come from another thread, so the counter is polled. Four frames at 30 a second take
    // about 133 ms, far below the 20 seconds allowed.
    EXPECT_TRUE(wait_for([&] { return cap.frames_taken.load() >= 4; }));
    // Closed while still streaming and without a stop() of the test's own, so the abort and
    // "Stopped" lines expected below must come from the close itself.
    cap.close_specific();
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("c_capture_vfw::run() : Streaming Capture started"), std::string::npos) << out;
    EXPECT_NE(out.find("c_capture_vfw::stop() : capCaptureAbort Done"), std::string::npos) << out;
    EXPECT_NE(out.find("Callback On VideoStream() Stopped"), std::string::npos) << out;
    EXPECT_FALSE(cap.b_streaming);
}

TEST_F(VfwCapture, FormatOfTheDriverAndForcedRgb)
{
    const struct {
        const char* fourcc;
        bool force;
        INT32 format;
    } cases[] = {{"YUYV", false, qvk::YUV_422}, {"UYVY", false, qvk::UYVY},   {"GREY", false, qvk::RED_INT8},
                 {"YU12", false, qvk::I420},    {"RGB3", false, qvk::RGB_INT8}, {"YVYU", false, qvk::UNKNOWN},
                 {"MJPG", false, qvk::UNKNOWN}, {"YVYU", true, qvk::RGB_INT8}};
    for (const auto& c : cases) {
        // The device state is global. Without a reset on each turn, a format asked for in an
        // earlier turn could satisfy the check of a later one.
        video_test_reset();
        qvk_e2e::env_hold env("QVK_VIDEO_TEST", std::string("card=Cam,size=32x16,fourcc=") + c.fourcc);
        c_capture_vfw cap;
        cap.force_rgb = c.force;
        CaptureStdout();
        // The open succeeds for formats the program has no match for as well: YVYU and MJPG give
        // UNKNOWN, not an error. Only the forced case turns YVYU into RGB_INT8.
        ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0) << c.fourcc;
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(cap._format_src.load(), c.format) << c.fourcc;
        if (c.force) {
            EXPECT_NE(out.find("c_capture_vfw::adjust_size() : Can't force RGB format."), std::string::npos) << out;
            EXPECT_EQ(video_test_state("test:0").asked.fourcc, video_fmt::RGB24);
        }
        // The flip follows the pixel format table: a source not marked as YUV is flipped
        // vertically, a YUV one is not.
        EXPECT_EQ(cap._src_flip_vertical, pixel_format_get(c.format).is_yuv == 0) << c.fourcc;
        cap.close_specific();
    }
}

TEST_F(VfwCapture, ShortBuffersAndUnknownWindows)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam,size=32x16");
    c_capture_vfw cap;
    // The lines are said again when the case runs again in the process.
    print_repeats_reset();
    CaptureStdout();
    ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
    // 32 pixels of 2 bytes make rows of 64 bytes, and 16 rows make 1024. The short buffer is 1022
    // bytes, and being 2 bytes short is enough for the whole frame to be dropped.
    std::vector<UINT8> bytes(32 * 16 * 2, 0);
    const vfw_video_hdr whole{bytes.data(), static_cast<UINT32>(bytes.size())};
    const vfw_video_hdr short_one{bytes.data(), static_cast<UINT32>(bytes.size() - 2)};
    EXPECT_EQ(vfw_stream_callback(cap.handle, &whole), 1);
    EXPECT_EQ(vfw_stream_callback(cap.handle, &short_one), 0);
    EXPECT_EQ(vfw_stream_callback(nullptr, &whole), 0);
    // The address of a local serves as a window handle that no capture owns. The callbacks find
    // their capture by its handle, so this one and the null one are refused with 0.
    int other = 0;
    EXPECT_EQ(vfw_frame_callback(&other, &whole), 0);
    cap.close_specific();
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("frame of 1022 bytes dropped: 16 rows of 64 bytes need 1024"), std::string::npos) << out;
    EXPECT_NE(out.find("capture_find_by_window_hd() : capture window unknown"), std::string::npos) << out;
    // Of the four calls only the whole buffer counts as a frame. The counter is read after the
    // close, which does not reset it.
    EXPECT_EQ(cap.frames_taken.load(), 1);
}
