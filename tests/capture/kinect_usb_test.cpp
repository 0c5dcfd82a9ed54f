// The Kinect USB driver on a scripted port: depth unpacking and the Bayer
// block, frame assembly from synthetic packets (a mid-frame start, sequence
// gaps before a middle and before the end packet, a header at 960 bytes),
// the camera command exchange, the tilt values and a second camera without
// motor, the scan's pairing, a stream thread started twice and stopped
// without waiting out its reap.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/kinect_scripted_port.h"
#include "platform/thread_native.h"
#include "capture/kinect_usb.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using kinect_test::control_call;
using kinect_test::scripted_port;

namespace {

// Records delivered frames.
class frame_sink : public Kinect::KinectFrameInputCallbacks {
public:
    std::vector<std::vector<UINT8>> frames;
    void FrameReceived(Kinect::KinectFrameInput* input) override { frames.push_back(input->frame()); }
};

// One 1,920-byte packet slot: header (type, sequence), then data bytes of value fill.
void put_packet(std::vector<UINT8>& buf, size_t at, UINT8 type, UINT8 seq, UINT8 fill) {
    buf[at] = 'R';
    buf[at + 1] = 'B';
    buf[at + 3] = type;
    buf[at + 5] = seq;
    std::memset(buf.data() + at + 12, fill, 1920 - 12);
}

struct pkt {
    UINT8 type, seq, fill;
};

std::vector<UINT8> transfer_of(const std::vector<pkt>& packets, size_t offset = 0) {
    std::vector<UINT8> buf(Kinect::transfer_length, 0);
    for (size_t i = 0; i < packets.size(); ++i)
        put_packet(buf, offset + i * 1920, packets[i].type, packets[i].seq, packets[i].fill);
    return buf;
}

}  // namespace

TEST(KinectUsbTest, UnpackDepthGroup) {
    const UINT8 group[11] = {0xFF, 0xE0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    UINT16 out[8];
    Kinect::unpack_depth(group, 1, out);
    EXPECT_EQ(out[0], 2047);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(out[i], 0) << i;
    const UINT8 last[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0xFF};
    Kinect::unpack_depth(last, 1, out);
    EXPECT_EQ(out[7], 2047);
    EXPECT_EQ(out[6], 0);
}

TEST(KinectUsbTest, BayerBlock) {
    const UINT8 mosaic[4] = {10, 20, 30, 40};  // green, blue / red, green
    UINT8 rgba[16];
    Kinect::bayer_to_rgba(mosaic, 2, 2, rgba);
    const UINT8 want[16] = {30, 10, 20, 255, 30, 10, 20, 255, 30, 40, 20, 255, 30, 40, 20, 255};
    EXPECT_EQ(std::memcmp(rgba, want, 16), 0);
}

// Frame assembly over synthetic transfers: each case is a sequence of
// transfers and the fills of the frames that must come out.
TEST(KinectUsbTest, FrameAssembly) {
    struct assembly_case {
        const char* name;
        std::vector<std::vector<pkt>> transfers;
        std::vector<UINT8> delivered;  // first data byte of each delivered frame
    };
    const std::vector<assembly_case> cases = {
        {"whole frame", {{{1, 1, 7}, {2, 2, 7}, {5, 3, 7}}}, {7}},
        {"starts mid-frame", {{{2, 5, 1}, {5, 6, 1}, {1, 7, 2}, {2, 8, 2}, {5, 9, 2}}}, {2}},
        {"gap before a middle packet", {{{1, 1, 3}, {2, 3, 3}, {5, 4, 3}, {1, 5, 4}, {2, 6, 4}, {5, 7, 4}}}, {4}},
        {"gap before the end packet", {{{1, 1, 5}, {2, 2, 5}, {5, 4, 5}, {1, 5, 6}, {2, 6, 6}, {5, 7, 6}}}, {6}},
        {"across two transfers", {{{1, 1, 8}, {2, 2, 8}}, {{5, 3, 8}}}, {8}},
    };
    for (const assembly_case& c : cases) {
        frame_sink sink;
        Kinect::KinectFrameInput input(&sink, nullptr, nullptr, 0x82, 1760, 10, 4000);
        for (const auto& t : c.transfers) {
            const std::vector<UINT8> buf = transfer_of(t);
            input.parse_transfer(buf.data(), Kinect::transfer_length);
        }
        ASSERT_EQ(sink.frames.size(), c.delivered.size()) << c.name;
        for (size_t i = 0; i < c.delivered.size(); ++i) {
            EXPECT_EQ(sink.frames[i][0], c.delivered[i]) << c.name;
            // Three packets of 1,748 data bytes, cut at the frame size.
            EXPECT_EQ(sink.frames[i][3999], c.delivered[i]) << c.name;
        }
    }
}

// A first header at 960 bytes: parsing starts there and steps by 1,920.
TEST(KinectUsbTest, HeaderAtHalfStride) {
    frame_sink sink;
    Kinect::KinectFrameInput input(&sink, nullptr, nullptr, 0x81, 1920, 30, 3 * 1908);
    const std::vector<UINT8> buf = transfer_of({{1, 1, 9}, {2, 2, 9}, {5, 3, 9}}, 960);
    input.parse_transfer(buf.data(), Kinect::transfer_length);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0][0], 9);
    EXPECT_EQ(sink.frames[0][3 * 1908 - 1], 9);
    // Only the bytes received are parsed: an end packet past them is unseen.
    frame_sink short_sink;
    Kinect::KinectFrameInput short_input(&short_sink, nullptr, nullptr, 0x81, 1920, 30, 3 * 1908);
    short_input.parse_transfer(buf.data(), 960 + 2 * 1920);
    EXPECT_TRUE(short_sink.frames.empty());
}

namespace {

std::vector<UINT8> reply_of(UINT16 command, UINT16 tag, std::vector<UINT8> data) {
    std::vector<UINT8> r = {'R', 'B', static_cast<UINT8>(data.size() / 2), 0, static_cast<UINT8>(command), 0,
                            static_cast<UINT8>(tag & 255), static_cast<UINT8>(tag >> 8)};
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

}  // namespace

TEST(KinectUsbTest, SendCommandReplies) {
    scripted_port port;
    Kinect::Kinect kinect(&port, nullptr, nullptr);  // not opened: the command channel alone
    Kinect::KinectInternalData& d = *kinect.data;
    d.camera = reinterpret_cast<void*>(0x99);
    const UINT8 data[4] = {1, 2, 3, 4};
    UINT8 reply[4] = {};
    struct {
        const char* name;
        std::vector<UINT8> answer;
        INT32 result;
        UINT16 tag_after;
    } cases[] = {
        {"other tag", reply_of(3, 7, {0, 0, 0, 0}), -1, 0},
        {"good reply", reply_of(3, 0, {9, 8, 7, 6}), 4, 1},
        {"short reply", {'R', 'B', 0, 0, 3}, 5, 1},
        {"other command", reply_of(4, 1, {0, 0}), -1, 1},
    };
    for (const auto& c : cases) {
        port.replies = {c.answer};
        std::memset(reply, 0, 4);
        EXPECT_EQ(d.SendCommand(3, data, reply), c.result) << c.name;
        EXPECT_EQ(d.command_tag, c.tag_after) << c.name;
    }
    port.replies = {reply_of(3, 1, {9, 8, 7, 6})};
    ASSERT_EQ(d.SendCommand(3, data, reply), 4);
    EXPECT_EQ(std::vector<UINT8>(reply, reply + 4), (std::vector<UINT8>{9, 8, 7, 6}));
    // The sent packet: magic, word count, command, tag, data.
    const control_call& sent = port.calls[port.calls.size() - 2];
    EXPECT_EQ(sent.data, (std::vector<UINT8>{0x47, 0x4D, 2, 0, 3, 0, 1, 0, 1, 2, 3, 4}));
    // Endless empty replies end after a bounded wait, with one line.
    Kinect::reset_driver_errors();
    port.endless_empty = true;
    const size_t before = port.calls.size();
    CaptureStdout();
    EXPECT_EQ(d.SendCommand(3, data, reply), -1);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("KinectInternalData::SendCommand() no reply to command 3 after 200 empty answers"),
              std::string::npos)
        << out;
    EXPECT_EQ(port.calls.size() - before, 1u + Kinect::empty_reply_limit);
    Kinect::reset_driver_errors();
    d.camera = nullptr;
}

TEST(KinectUsbTest, MotorValuesAndSecondCameraWithoutMotor) {
    EXPECT_EQ(Kinect::motor_value_of(-1), -48);
    EXPECT_EQ(Kinect::motor_value_of(0.5), -23);
    EXPECT_EQ(Kinect::motor_value_of(2), 3);
    scripted_port port;
    int cam1 = 0, cam2 = 0, motor1 = 0, other = 0;
    port.devices = {{&cam1, 0x045E, 0x02AE}, {&other, 0x1234, 0x02AE}, {&motor1, 0x045E, 0x02B0},
                    {&cam2, 0x045E, 0x02AE}};
    port.auto_reply = true;
    Kinect::KinectFinder finder(&port);
    ASSERT_EQ(finder.GetKinectCount(), 2);
    EXPECT_EQ(finder.GetKinect(-1), nullptr);
    EXPECT_EQ(finder.GetKinect(2), nullptr);
    ASSERT_NE(finder.GetKinect(0)->data->motor, nullptr);
    EXPECT_EQ(finder.GetKinect(1)->data->motor, nullptr);
    port.calls.clear();
    finder.GetKinect(1)->SetLedMode(4);
    finder.GetKinect(1)->SetMotorPosition(0.5);
    EXPECT_TRUE(port.calls.empty());
    finder.GetKinect(0)->SetMotorPosition(0.5);
    finder.GetKinect(0)->SetLedMode(4);
    ASSERT_EQ(port.calls.size(), 2u);
    EXPECT_EQ(port.calls[0].request, 0x31);
    EXPECT_EQ(static_cast<INT16>(port.calls[0].value), -23);
    EXPECT_EQ(port.calls[1].request, 6);
    EXPECT_EQ(port.calls[1].value, 4);
}

TEST(KinectUsbTest, NoDeviceNoKinect) {
    scripted_port port;
    Kinect::KinectFinder finder(&port);
    EXPECT_EQ(finder.GetKinectCount(), 0);
    Kinect::KinectFinder none(nullptr);
    EXPECT_EQ(none.GetKinectCount(), 0);
}

namespace {

// One camera on a port that answers every transfer, and the finder that
// found it (made after the port, and gone before it).
struct one_kinect {
    scripted_port port;
    int cam = 0;
    std::unique_ptr<Kinect::KinectFinder> finder;
    one_kinect()
    {
        port.devices = {{&cam, 0x045E, 0x02AE}};
        port.auto_reply = true;
        finder = std::make_unique<Kinect::KinectFinder>(&port);
    }
};

}  // namespace

// A stream started twice keeps its one thread and says so once; stopping
// it cancels the pending reap instead of waiting its 10 s.
TEST(KinectUsbTest, StreamStartTwiceAndPromptStop) {
    one_kinect k;
    scripted_port& port = k.port;
    Kinect::KinectFinder& finder = *k.finder;
    ASSERT_EQ(finder.GetKinectCount(), 1);
    Kinect::KinectInternalData& d = *finder.GetKinect(0)->data;
    CaptureStdout();
    d.RunThread_depth();
    d.RunThread_depth();
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Kinect::KinectInternalData::RunThread_depth() Thread Depth already running"), std::string::npos)
        << out;
    {
        std::unique_lock<std::mutex> g(port.m);
        ASSERT_TRUE(port.cv.wait_for(g, std::chrono::seconds(30), [&] { return port.reaps > 0; }));
    }
    const auto t0 = std::chrono::steady_clock::now();
    d.StopThread_depth();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(d.depth_thread_running());
    d.StopThread_depth();  // stopped already: returns at once
}

// The depth stream's thread runs time critical (the most favoured nice
// value) where the system grants it, as a thread of the test's may be
// raised; else at the nice value it started with.
TEST(KinectUsbTest, TheStreamThreadRunsTimeCritical) {
    INT32 before = 0;
    ASSERT_TRUE(system_thread_nice_get(system_thread_id(), before));
    bool granted = false;
    std::thread probe([&] {
        granted = system_thread_nice_set(system_thread_id(), Kinect::KINECT_STREAM_NICE);
    });
    probe.join();
    one_kinect k;
    scripted_port& port = k.port;
    Kinect::KinectFinder& finder = *k.finder;
    ASSERT_EQ(finder.GetKinectCount(), 1);
    finder.GetKinect(0)->data->RunThread_depth();
    std::unique_lock<std::mutex> g(port.m);
    ASSERT_TRUE(port.cv.wait_for(g, std::chrono::seconds(30), [&] { return port.reaps > 0; }));
    const UINT32 thread = port.reap_thread;
    g.unlock();
    INT32 nice = 99;
    const bool read = system_thread_nice_get(thread, nice);
    finder.GetKinect(0)->data->StopThread_depth();
    ASSERT_TRUE(read);
    EXPECT_EQ(nice, granted ? Kinect::KINECT_STREAM_NICE : before) << (granted ? "granted" : "not granted");
}

// Poll reaps in ring order and parses only the bytes received: an end
// packet past the received count is never seen; a timeout keeps the ring.
TEST(KinectUsbTest, PollParsesOnlyBytesReceived) {
    scripted_port port;
    frame_sink sink;
    Kinect::KinectFrameInput input(&sink, &port, reinterpret_cast<void*>(0x1), 0x82, 1760, 2, 3 * 1748);
    const std::vector<UINT8> whole = transfer_of({{1, 1, 4}, {2, 2, 4}, {5, 3, 4}});
    port.feed.push_back({whole, 2 * 1920});  // the end packet not received
    port.feed.push_back({{}, Kinect::reap_timeout});
    port.feed.push_back({transfer_of({{1, 4, 5}, {2, 5, 5}, {5, 6, 5}}), Kinect::transfer_length});
    EXPECT_TRUE(input.Poll());
    EXPECT_TRUE(sink.frames.empty());
    EXPECT_FALSE(input.Poll());  // timeout: the same transfer is awaited again
    EXPECT_TRUE(input.Poll());
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0][0], 5);
}
