// The DirectShow camera kind over the test devices of the V4L2 layer:
// enumeration and search, the open's format paths, frames and their
// bounds, VideoProcAmp, the crossbar, run and stop, dropped frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/print.h"
#include "capture/capture_display.h"
#include "capture/capture_dshow.h"
#include "capture/capture_enum.h"
#include "capture/capture_vfw.h"
#include "capture/ds_cap_ui.h"
#include "common/case_folder.h"
#include "common/env_hold.h"
#include "gol/tex/pixel_format.h"
#include "platform/video_device.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The predicate is tested before the clock, so a condition that already holds returns true at
// once, even with zero seconds. A false return means the time ran out; callers put the call inside
// an EXPECT so that a stalled stream fails the case instead of hanging it.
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

// Test devices described by the case, forgotten after it.
class DshowCapture : public ::testing::Test {
protected:
    // Cases compare the test devices' counters with exact numbers (open_nb, format_sets,
    // input_sets), so each has to start from a reset layer.
    void SetUp() override { video_test_reset(); }
    void TearDown() override
    {
        // The held node list and the device count are globals that outlive a case. Left in place,
        // they would let the next case search the devices of this one's environment string.
        // vfw_device_nb is not among them: a case that changes it sets it back itself.
        video_test_reset();
        video_input_enum = {};
        dshow_device_nb = 0;
    }
    // Raw YUYV frames of a size, frame k filled with byte k.
    std::string yuyv_file(INT32 w, INT32 h, INT32 frames)
    {
        // The caller puts the returned path in the device's file= entry. The stream's destructor
        // has written and closed the file by the time the function returns.
        const std::string path = (folder.path() / "frames.yuv").string();
        std::ofstream f(path, std::ios::binary);
        // YUYV takes two bytes a pixel, so a 64x48 frame is 6144 bytes. The fill byte is k + 16:
        // three frames hold 16, 17 and 18. The cast makes the product a size_t before it is
        // multiplied out.
        for (INT32 k = 0; k < frames; k++)
            f << std::string(static_cast<size_t>(w) * h * 2, static_cast<char>(k + 16));
        return path;
    }
    qvk_test::case_folder folder;
};

}  // namespace

TEST_F(DshowCapture, UnnamedDevicesTakeNoIndex)
{
    // Four nodes, of which two count: the one with an empty card and the one with capture=0 are
    // passed over without using up a number, so usb-3 gets index 1 although it is fourth in the
    // string.
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam A,bus=usb-1;card=,bus=usb-2;capture=0,card=Meta;card=Cam B,bus=usb-3");
    CaptureStdout();
    EXPECT_EQ(c_capture_dshow::do_enum(), 2);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("# CAPTURE DirectShow Device 0 : Cam A (usb-1)"), std::string::npos) << out;
    EXPECT_NE(out.find("# CAPTURE DirectShow Device 1 : Cam B (usb-3)"), std::string::npos) << out;
    EXPECT_EQ(out.find("Meta"), std::string::npos) << "a node that captures nothing is not listed\n" << out;

    c_capture_dshow cap;
    EXPECT_EQ(cap.get_device_nb(), 2);
    // An id decides over the index: index 9 with usb-3 finds device 1, and an unknown id gives -1
    // instead of falling back on the index. Without an id, 2 is the first index past the two
    // devices.
    const struct {
        INT32 index;
        const char* id;
        INT32 found;
        const char* name;
    } searches[] = {{0, nullptr, 0, "Cam A"}, {1, nullptr, 1, "Cam B"}, {2, nullptr, -1, ""},
                    {9, "usb-3", 1, "Cam B"}, {9, "usb-9", -1, ""}};
    for (const auto& s : searches) {
        o_str id(s.id != nullptr ? s.id : "");
        // Cleared for each row, since a name left by the row before could otherwise pass for this
        // one's result.
        cap._name.set("");
        CaptureStdout();
        EXPECT_EQ(cap.find_device(s.index, s.id != nullptr ? &id : nullptr), s.found) << s.index << " " << s.id;
        GetCapturedStdout();
        if (s.found >= 0) {
            EXPECT_STREQ(cap._name.c_str(), s.name);
        }
    }
    // The searches leave the enumeration held; it stays so until it is released or, here, until
    // TearDown clears it.
    EXPECT_TRUE(video_input_enum.held);
}

TEST_F(DshowCapture, IndexPastTheDevicesIsNotPresent)
{
    // With a single device only index 0 exists, so the 1 asked below is the nearest index that
    // must fail.
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam A");
    c_capture_dshow cap;
    CaptureStdout();
    EXPECT_EQ(cap.open_specific(1, 30.0f, nullptr), -1);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("DirectShow, device 1 not present"), std::string::npos) << out;
    EXPECT_FALSE(cap.b_open);
    EXPECT_EQ(cap.device, nullptr) << "a failed open leaves nothing";
}

TEST_F(DshowCapture, MjpgIsRefusedAndYuyvDeliversFrames)
{
    const std::string frames = yuyv_file(64, 48, 3);
    // Devices are addressed by their place in this string: the MJPG one is index 0 and test:0, the
    // YUYV one index 1 and test:1. At 200 frames a second the three frames awaited below take some
    // 15 ms.
    qvk_e2e::env_hold env("QVK_VIDEO_TEST",
                          "card=Jpeg,fourcc=MJPG,size=64x48;card=Yuv,fourcc=YUYV,size=64x48,fps=200,file=" + frames);
    {
        // The inner scope destroys the refused capture before the second one is opened.
        c_capture_dshow cap;
        CaptureStdout();
        EXPECT_EQ(cap.open_specific(0, 30.0f, nullptr), -1);
        const std::string out = GetCapturedStdout();
        EXPECT_NE(out.find("video format is MJPG but unsupported on QUORVEL for now"), std::string::npos) << out;
        // The pixel format's name, right-aligned in 128 columns.
        const std::string refused =
            "c_capture_dshow::open_specific() format " + std::string(121, ' ') + "Unknown is not supported\n";
        // 121 spaces and the 7 letters of "Unknown" fill the 128 columns; a change of that field's
        // width breaks this match.
        EXPECT_NE(out.find(refused), std::string::npos) << out;
        EXPECT_NE(out.find("DirectShow capture shutdown"), std::string::npos) << out;
        EXPECT_FALSE(cap.b_open);
        // The device had to be opened before its format could be read, so the refusal has to undo
        // that open: the count is back at 0, not merely b_open false.
        EXPECT_EQ(video_test_state("test:0").open_nb, 0) << "the device is closed again";
    }
    c_capture_dshow cap;
    CaptureStdout();
    // The streamed message is evaluated only when the assertion fails. On success the output is
    // still being captured, and the one read after close_specific() holds the lines of open, run
    // and close together.
    ASSERT_EQ(cap.open_specific(1, 30.0f, nullptr), 0) << GetCapturedStdout();
    EXPECT_EQ(cap._format_src.load(), qvk::YUV_422);
    // 64 pixels of two bytes each.
    EXPECT_EQ(cap.frame_stride, 128);
    EXPECT_FALSE(cap._src_flip_vertical) << "packed YUV is flipped by the stream itself";
    ASSERT_TRUE(cap.run(true));
    // Frames are counted while this thread polls, hence the atomic load and the wait instead of a
    // fixed sleep.
    EXPECT_TRUE(wait_for([&] { return cap.frames_taken.load() >= 3; }));
    cap.close_specific();
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("DirectShow graph started"), std::string::npos) << out;
    EXPECT_NE(out.find("DirectShow callback set"), std::string::npos) << out;
    EXPECT_FALSE(cap.b_running);
    EXPECT_FALSE(cap.b_open);
    EXPECT_EQ(video_test_state("test:1").open_nb, 0);
}

TEST_F(DshowCapture, ForcedDefaultAsksTheChosenFormat)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam,size=64x48");
    // Each row gives the choice, then the bits and image size the open must put in forced_type. At
    // 320x240 these are 115200 bytes for 12 bits, 230400 for 24 and 153600 for 16. Choice 7
    // matches no format, so its fields stay zero.
    const struct {
        INT32 choice;
        UINT16 bits;
        UINT32 image_size;
        UINT32 v4l2;
        const char* line;
    } cases[] = {
        {4, 12, 320 * 240 * 12 / 8, video_fmt::YU12, "DirectShow failed to set capture to desired format"},
        {1, 24, 320 * 240 * 3, video_fmt::BGR24, "DirectShow failed to set capture to desired format"},
        {3, 16, 320 * 240 * 2, video_fmt::YUYV, "DirectShow failed to set capture to desired format"},
        {7, 0, 0, 0, "Unknown capture format"},
    };
    for (const auto& c : cases) {
        // The record must cover this row alone: without the reset, format_sets would still hold
        // the earlier rows' requests when the unknown choice expects 0.
        video_test_reset();
        c_capture_dshow cap;
        // The three settings are read by the open, so they have to be in place before it.
        cap.set_force_default(true);
        cap.set_size(320, 240);
        cap._desired_format = c.choice;
        CaptureStdout();
        // A refused format is not a failed open: the line is printed, the result is still 0 and
        // the capture goes on with what the device delivers.
        EXPECT_EQ(cap.open_specific(0, 25.0f, nullptr), 0) << c.choice;
        const std::string out = GetCapturedStdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << c.choice << "\n" << out;
        EXPECT_EQ(cap.forced_type.bit_count, c.bits) << c.choice;
        EXPECT_EQ(cap.forced_type.image_size, c.image_size) << c.choice;
        // The record shows what was asked of the device, which differs here from what it kept: 320
        // asked, 64 in use.
        const video_test_rec rec = video_test_state("test:0");
        if (c.v4l2 != 0) {
            EXPECT_EQ(rec.asked.fourcc, c.v4l2) << c.choice;
            EXPECT_EQ(rec.asked.size_image, static_cast<INT32>(c.image_size)) << c.choice;
            EXPECT_EQ(rec.asked.width, 320);
        } else {
            EXPECT_EQ(rec.format_sets, 0) << "nothing asked for an unknown choice";
        }
        // The device keeps its own format, which the open takes.
        EXPECT_EQ(cap._src_size_x.load(), 64) << c.choice;
    }
}

TEST_F(DshowCapture, FormatIndexPastTheListKeepsTheDeviceFormat)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam,size=80x60");
    // ui and cap point at each other, and both links must be set before the open reads the format
    // choice. Declared after ui, cap is destroyed first, so its ui pointer stays valid for its
    // whole life.
    c_ds_cap_ui ui;
    c_capture_dshow cap;
    cap.ui = &ui;
    ui.capture = &cap;
    ui.use_format_index = true;
    // The list printed by the open has its entry at index 0, and 5 lies beyond its end. Such an
    // index is passed over without an error: no format is set and the open still answers 0.
    ui.format_index = 5;
    CaptureStdout();
    EXPECT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Video Format 0 : 80x60 @ 30.00 fps - YUY2 - 16 bits"), std::string::npos) << out;
    EXPECT_EQ(video_test_state("test:0").format_sets, 0) << out;
    EXPECT_EQ(cap._src_size_x.load(), 80);
    // Index 0 lies in the list: asked, and the changed choice rebuilds.
    ui.format_index = 0;
    CaptureStdout();
    EXPECT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
    out = GetCapturedStdout();
    EXPECT_NE(out.find("format just set from index 0"), std::string::npos) << out;
    // Exactly one request over both opens, since the first made none.
    EXPECT_EQ(video_test_state("test:0").format_sets, 1);
    EXPECT_EQ(video_test_state("test:0").asked.fourcc, video_fmt::YUYV);
}

// The format choice is the pair of the flag and the index: a change of
// either, the flag off, closes the capture at the next open and builds the
// graph again; the same pair keeps the open graph.
TEST_F(DshowCapture, AChangedFormatChoiceRebuildsWithTheFlagOff)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam,size=80x60");
    c_ds_cap_ui ui;
    c_capture_dshow cap;
    cap.ui = &ui;
    ui.capture = &cap;
    CaptureStdout();
    ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0) << GetCapturedStdout();
    // On success the assertion above left the capture of stdout running; it has to end here before
    // the loop starts its own.
    GetCapturedStdout();
    // The rows depend on their order: each is compared with the choice of the open before it, the
    // first with the ui's initial pair used above. Index 3 therefore rebuilds once and is then
    // "the same", and going back to 0 counts as a change again.
    const struct {
        const char* name;
        bool use_format_index;
        INT32 format_index;
        bool rebuilt;
    } opens[] = {
        {"same pair", false, 0, false},
        {"index changed, flag off", false, 3, true},
        {"same again", false, 3, false},
        {"index back, flag off", false, 0, true},
    };
    for (const auto& o : opens) {
        ui.use_format_index = o.use_format_index;
        ui.format_index = o.format_index;
        CaptureStdout();
        EXPECT_EQ(cap.open_specific(0, 25.0f, nullptr), 0) << o.name;
        const std::string out = GetCapturedStdout();
        // A rebuild must show both lines, the shutdown and the new graph, and a kept graph
        // neither. Comparing with o.rebuilt checks both directions with one expectation.
        EXPECT_EQ(out.find("DirectShow capture shutdown") != std::string::npos, o.rebuilt) << o.name << "\n" << out;
        EXPECT_EQ(out.find("DirectShow capture graph built") != std::string::npos, o.rebuilt) << o.name << "\n" << out;
        EXPECT_TRUE(cap.b_open) << o.name;
    }
    cap.close_specific();
}

TEST_F(DshowCapture, VideoProcAmpSendsChangesOnly)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam");
    c_ds_cap_ui ui;
    c_capture_dshow cap;
    cap.ui = &ui;
    ui.capture = &cap;
    CaptureStdout();
    ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
    GetCapturedStdout();
    ui.update();
    // The switch is off in a new ui, so update() must leave the device's own settings alone.
    EXPECT_EQ(video_test_state("test:0").control_sets, 0) << "vpa_active off sends nothing";
    ui.vpa_active = true;
    ui.update();
    // The exact number is kept for the next check; only its lower bound is fixed, as one property
    // may need more than one write to the device.
    const INT32 first = video_test_state("test:0").control_sets;
    EXPECT_GE(first, VPA_NB) << "each of the ten is sent once";
    // After the first pass the capture has recorded each value and auto flag as sent, which is
    // what lets the next update() stay silent.
    for (INT32 p = 0; p < VPA_NB; p++)
        EXPECT_FALSE(cap.vpa_differs(p, ui.vpa_value[p], ui.vpa_auto[p])) << p;
    ui.update();
    EXPECT_EQ(video_test_state("test:0").control_sets, first) << "unchanged values are not sent again";

    // Manual values: min + step x trunc((max - min) x value / step).
    const struct {
        INT32 property;
        UINT32 control;
        FLOAT32 value;
        INT32 device;
    } rows[] = {{VPA_GAMMA, video_ctrl::GAMMA, 0.33f, 230},      {VPA_GAIN, video_ctrl::GAIN, 0.5f, 50},
                {VPA_HUE, video_ctrl::HUE, 0.25f, -90},           {VPA_SHARPNESS, video_ctrl::SHARPNESS, 1.0f, 7},
                {VPA_COLOR_ENABLE, video_ctrl::COLOR_KILLER, 1.0f, 0}, {VPA_COLOR_ENABLE, video_ctrl::COLOR_KILLER, 0.0f, 1},
                {VPA_WHITE_BALANCE, video_ctrl::WHITE_BALANCE_TEMPERATURE, 0.5f, 4650}};
    for (const auto& r : rows) {
        EXPECT_EQ(cap.set_vpa(r.property, r.value, false), DS_S_OK) << r.property;
        INT32 value = 0, sets = 0;
        // Asserted, because value would keep its 0 if the control were not found, and 0 is a valid
        // answer for the colour row.
        ASSERT_TRUE(video_test_control("test:0", r.control, value, sets));
        EXPECT_EQ(value, r.device) << r.property << " at " << r.value;
    }
    // The gamma row's arithmetic again, on the mapping function alone, so that a failure can be
    // told apart from one in the sending.
    EXPECT_EQ(dshow_vpa_device_value(0.33f, 100, 500, 10), 230);

    // A value that maps to the device's current one is not sent again.
    INT32 value = 0, before = 0;
    video_test_control("test:0", video_ctrl::CONTRAST, value, before);
    // The step rests on this precondition: 0.505 truncates to 50, which proves nothing unless the
    // device already stands at 50.
    ASSERT_EQ(value, 50);
    EXPECT_EQ(cap.set_vpa(VPA_CONTRAST, 0.505f, false), DS_S_OK);
    INT32 after = 0;
    video_test_control("test:0", video_ctrl::CONTRAST, value, after);
    EXPECT_EQ(after, before) << "50 is already there";
    // The skipped write still updates the record. Otherwise update() would find a difference on
    // each pass and try the same value again.
    EXPECT_FALSE(cap.vpa_differs(VPA_CONTRAST, 0.505f, false)) << "recorded as sent";
    cap.close_specific();
}

TEST_F(DshowCapture, CrossbarRoutesOnlyAChange)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Two,inputs=2;card=One,inputs=1");
    c_capture_dshow cap;
    // With no crossbar to route, the request counts as done: true is returned and the index stays
    // at -1. Callers can't take true to mean that an input was switched.
    EXPECT_TRUE(cap.set_crossbar(1)) << "before open: no crossbar";
    EXPECT_EQ(cap.crossbar_index, -1);
    CaptureStdout();
    ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Crossbar Output 0 : Video Decoder"), std::string::npos) << out;
    EXPECT_NE(out.find("Crossbar Input 1 : Video Tuner"), std::string::npos) << out;
    EXPECT_TRUE(cap.set_crossbar(1));
    EXPECT_STREQ(cap.get_crossbar_name().c_str(), "Video Tuner");
    EXPECT_TRUE(cap.set_crossbar(1));
    // One routing for two equal requests; it also shows that the open itself routed nothing.
    EXPECT_EQ(video_test_state("test:0").input_sets, 1) << "the current input is not routed again";
    EXPECT_TRUE(cap.set_crossbar(0));
    EXPECT_STREQ(cap.get_crossbar_name().c_str(), "Video Composite");
    CaptureStdout();
    // Input 5 does not exist on a device with two. The refusal returns false and leaves the index
    // on the last input that was routed, 0.
    EXPECT_FALSE(cap.set_crossbar(5));
    out = GetCapturedStdout();
    EXPECT_NE(out.find("Could not route the two pins"), std::string::npos) << out;
    EXPECT_EQ(cap.crossbar_index, 0);
    cap.close_specific();

    c_capture_dshow one;
    CaptureStdout();
    ASSERT_EQ(one.open_specific(1, 25.0f, nullptr), 0);
    GetCapturedStdout();
    // A single input leaves nothing to choose, so the open capture behaves like one without a
    // crossbar: true, index -1, no call to the device.
    EXPECT_TRUE(one.set_crossbar(1));
    EXPECT_EQ(one.crossbar_index, -1);
    EXPECT_EQ(video_test_state("test:1").input_sets, 0);
    EXPECT_STREQ(dshow_connector_name(4100), "Audio S/PDIF");
    // Numbers outside the connector table get a fallback text, not a null pointer.
    EXPECT_STREQ(dshow_connector_name(99), "Unknown Type");
}

TEST_F(DshowCapture, RunOnceAndCountSequenceGaps)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Gaps,size=32x16,fps=200,gap=4");
    c_capture_dshow cap;
    EXPECT_FALSE(cap.run(true)) << "not open";
    CaptureStdout();
    ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
    EXPECT_TRUE(cap.run(true));
    // The second call finds the graph running and answers true without starting the stream again.
    EXPECT_TRUE(cap.run(true));
    EXPECT_EQ(video_test_state("test:0").stream_starts, 1) << "twice starts once";
    // 13 is the smallest count that guarantees three gaps: with one number skipped every 4 frames,
    // (13 - 1) / 4 = 3.
    EXPECT_TRUE(wait_for([&] { return cap.frames_taken.load() >= 13; }));
    // The order matters. Stopping first keeps frames_taken from moving, and update() then brings
    // dropped_frames up to that final count; on a live stream the two could differ by a gap.
    cap.stop();
    GetCapturedStdout();
    cap.update();
    // Frames 0..n: one sequence number skipped every 4 frames.
    const INT32 frames = video_test_state("test:0").frames;
    EXPECT_EQ(cap.dropped_frames, (cap.frames_taken.load() - 1) / 4) << frames;
    EXPECT_GE(cap.dropped_frames, 3);
    cap.close_specific();
}

TEST_F(DshowCapture, ShortBufferIsDroppedWithALine)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=Cam,size=32x16");
    c_capture_dshow cap;
    CaptureStdout();
    ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
    GetCapturedStdout();
    // One byte short of the 1024 that 16 rows of 64 bytes need. The vector has exactly the size
    // passed on, so a copy of a full frame would read past its end.
    std::vector<UINT8> frame(32 * 16 * 2 - 1, 0);
    // The lines are said again when the case runs again in the process.
    print_repeats_reset();
    CaptureStdout();
    // The callback is called directly and run() never is, so no device frame can arrive and
    // frames_taken reflects these two calls only. Neither the short frame nor the null one may
    // count.
    cap.sample_cb(0, frame.data(), static_cast<UINT32>(frame.size()), 0);
    cap.sample_cb(0, nullptr, 0, 1);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("frame of 1023 bytes dropped: 16 rows of 64 bytes need 1024"), std::string::npos) << out;
    EXPECT_NE(out.find("Invalid IMediaSample passed to SampleCB!"), std::string::npos) << out;
    EXPECT_EQ(cap.frames_taken.load(), 0);
    cap.close_specific();
}

TEST_F(DshowCapture, EnumerationPassCountsAndReleaseForgets)
{
    qvk_e2e::env_hold env("QVK_VIDEO_TEST", "card=A;card=B;card=C");
    // The enumeration pass may change this global, which the fixture does not restore.
    const bool display_saved = display_capture_available;
    CaptureStdout();
    capture_enum_all();
    GetCapturedStdout();
    display_capture_available = display_saved;
    EXPECT_EQ(dshow_device_nb, 3);
    EXPECT_EQ(vfw_device_nb, 3) << "the Video for Windows step counts the same nodes";
    // TearDown resets the DirectShow count but not this one.
    vfw_device_nb = 0;
    c_capture_dshow cap;
    // A search makes sure that a list is held, so that the release below has something to forget.
    cap.find_device(0, nullptr);
    EXPECT_TRUE(video_input_enum.held);
    capture_release_all();
    EXPECT_FALSE(video_input_enum.held);
    EXPECT_TRUE(video_input_enum.nodes.empty());
}
