// The Kinect capture's SDK families and skeletons, driven by sensors made
// in the test: the first generation refusing to run with nothing asked
// (no call reaches the sensor), falling back without skeleton when the
// engine is busy, its result texts and its colour aligned to depth (a
// position outside the colour frame and an invalid depth give 0, a
// 320 x 240 frame is read no further than itself); the skeleton rotation,
// the choice of targets and joints, the head's place; the Kinect v2 frame
// results, bodies into records and the segment list of its targets.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_kinect.h"
#include "capture/kinect_skeleton.h"
#include "capture/kinect_ui.h"
#include "object/object_model_fixture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A first-generation sensor that counts its calls and answers success, but
// for a busy skeleton engine at the first initialisation when asked.
class fake_sensor : public INuiSensor {
public:
    int32_t NuiInitialize(uint32_t flags) override {
        ++calls;
        init_flags.push_back(flags);
        if (busy_once && init_flags.size() == 1)
            return static_cast<int32_t>(0x830100AAu);
        initialised = flags;
        return 0;
    }
    void NuiShutdown() override { ++calls; ++shutdowns; }
    uint32_t NuiInitializationFlags() override { ++calls; return initialised; }
    int32_t NuiStatus() override { ++calls; return 0; }
    const wchar_t* NuiDeviceConnectionId() override { ++calls; return L"USB\\K1"; }
    int32_t NuiGetCoordinateMapper(INuiCoordinateMapper** m) override { ++calls; *m = nullptr; return 0; }
    int32_t NuiImageStreamOpen(int32_t type, int32_t res, uint32_t, uint32_t, nui_frame_event*, void** s) override {
        ++calls;
        streams.push_back(type * 10 + res);
        *s = this;
        return 0;
    }
    int32_t NuiImageStreamGetNextFrame(void*, uint32_t, NUI_IMAGE_FRAME*) override { ++calls; return -1; }
    int32_t NuiImageStreamReleaseFrame(void*, NUI_IMAGE_FRAME*) override { ++calls; return 0; }
    int32_t NuiImageFrameGetDepthImagePixelFrameTexture(void*, NUI_IMAGE_FRAME*, bool*, INuiFrameTexture**) override {
        ++calls;
        return -1;
    }
    int32_t NuiImageGetColorPixelCoordinatesFromDepthPixel(int32_t, const void*, int32_t x, int32_t y, uint16_t d,
                                                           int32_t* cx, int32_t* cy) override {
        ++calls;
        head_args = {x, y, d};
        *cx = 320;
        *cy = 240;
        return 0;
    }
    int32_t NuiCameraElevationSetAngle(int32_t) override { ++calls; return 0; }
    int32_t NuiSetForceInfraredEmitterOff(bool) override { ++calls; return 0; }
    int32_t NuiSkeletonTrackingEnable(nui_frame_event*, uint32_t) override { ++calls; return 0; }
    int32_t NuiSkeletonTrackingDisable() override { ++calls; return 0; }
    int32_t NuiSkeletonSetTrackedSkeletons(const uint32_t*) override { ++calls; return 0; }
    int32_t NuiSkeletonGetNextFrame(uint32_t, NUI_SKELETON_FRAME* f) override {
        ++calls;
        *f = skeletons;
        return 0;
    }
    int32_t NuiTransformSmooth(NUI_SKELETON_FRAME*, const void*) override { ++calls; return 0; }
    uint32_t Release() override { ++calls; ++releases; return 0; }

    std::atomic<int> calls{0};
    int shutdowns = 0, releases = 0;
    bool busy_once = false;
    uint32_t initialised = 0;
    std::vector<uint32_t> init_flags;
    std::vector<int32_t> streams;
    std::vector<INT32> head_args;
    NUI_SKELETON_FRAME skeletons = {};
};

int count_lines(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A skeleton at slot k, tracked, its joints j at (j, 2j, 3j + 1).
void track(NUI_SKELETON_FRAME& f, INT32 k, uint32_t id) {
    NUI_SKELETON_DATA& s = f.skeleton_data[k];
    s.tracking_state = 2;
    s.tracking_id = id;
    for (INT32 j = 0; j < NUI_SKELETON_POSITION_COUNT; ++j) {
        s.skeleton_positions[j] = {static_cast<float>(j), static_cast<float>(2 * j), static_cast<float>(3 * j + 1), 1};
        s.skeleton_position_tracking_state[j] = 2;
    }
}

class KinectSdk : public object_model_test {
protected:
    void SetUp() override {
        object_model_test::SetUp();
        ui_ = new c_kinect_ui();
        cam_ = new c_capture_kinect();
        cam_->ui = ui_;
        kinect_enum_sdk = true;
        ui_->version_asked = ui_->version_used = 1;
    }
    void TearDown() override {
        cam_->nui = nullptr;
        delete cam_;
        delete ui_;
        kinect_enum_sdk = false;
        g_k2 = {};
        object_model_test::TearDown();
    }
    c_kinect_ui* ui_ = nullptr;
    c_capture_kinect* cam_ = nullptr;
    fake_sensor sensor_;
};

}  // namespace

TEST_F(KinectSdk, NothingAskedFailsBeforeAnySensorCall) {
    ui_->depth_asked = ui_->rgb_asked = ui_->skeleton_asked = false;
    cam_->nui = &sensor_;
    CaptureStdout();
    EXPECT_FALSE(cam_->k1_run_sdk());
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Can't open with no depth, no rgb and no skeleton"), std::string::npos) << out;
    EXPECT_NE(out.find("Can't run Kinect : Unknown error code"), std::string::npos) << out;
    EXPECT_EQ(sensor_.calls.load(), 0);
}

TEST_F(KinectSdk, BusySkeletonEngineFallsBackAndStarts) {
    ui_->depth_asked = ui_->rgb_asked = ui_->skeleton_asked = true;
    sensor_.busy_once = true;
    cam_->nui = &sensor_;
    cam_->b_open = true;
    CaptureStdout();
    ASSERT_TRUE(cam_->k1_run_sdk());
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Can't initialize kinect with skeleton"), std::string::npos) << out;
    ASSERT_EQ(sensor_.init_flags.size(), 2u);
    EXPECT_EQ(sensor_.init_flags[0], 0x8u | 0x1u | 0x2u);
    EXPECT_EQ(sensor_.init_flags[1], 0x2u | 0x20u);
    EXPECT_FALSE(ui_->skeleton);
    // Colour at 640 x 480, then depth without player index at 320 x 240.
    EXPECT_EQ(sensor_.streams, (std::vector<int32_t>{12, 41}));
    EXPECT_EQ(cam_->_src_size_x.load(), 320);
    EXPECT_EQ(cam_->_src_size_y.load(), 240);
    EXPECT_TRUE(ui_->rgb && ui_->depth);
    CaptureStdout();
    cam_->k1_stop();
    GetCapturedStdout();
    EXPECT_FALSE(cam_->b_open);
    EXPECT_FALSE(cam_->k1_thread.joinable());
    EXPECT_EQ(cam_->nui, nullptr);
    EXPECT_EQ(sensor_.shutdowns, 1);
}

TEST_F(KinectSdk, ResultTexts) {
    const struct {
        UINT32 code;
        const char* text;
    } cases[] = {{0x83010006u, "Kinect not genuine"},
                 {0, "Unknown error code"},
                 {0x80004005u, "error code is E_FAIL"},
                 {0x830100AAu, "Skeletal engine is already in use"},
                 {0x83010585u, "Bad index passed in to NuiCreateInstanceByXXX"},
                 {0x83010010u, "Unknown error code"}};
    for (const auto& c : cases)
        EXPECT_STREQ(nui_error_text(static_cast<INT32>(c.code)), c.text) << std::hex << c.code;
}

TEST_F(KinectSdk, AlignedColourStaysInsideBothFrames) {
    std::vector<UINT32> colour(640 * 480);
    for (size_t i = 0; i < colour.size(); ++i)
        colour[i] = static_cast<UINT32>(i + 1);
    struct {
        INT32 w, h;
        bool with_depth;
    } cases[] = {{640, 480, false}, {640, 480, true}, {320, 240, false}, {320, 240, true}};
    for (const auto& c : cases) {
        const size_t n = static_cast<size_t>(c.w) * static_cast<size_t>(c.h);
        // Exactly the frame's entries, so a read past them is outside the
        // vectors.
        std::vector<INT32> coords(2 * n);
        std::vector<UINT8> depth(4 * n, 7);
        for (size_t i = 0; i < n; ++i) {
            coords[2 * i] = static_cast<INT32>(i % 640);
            coords[2 * i + 1] = static_cast<INT32>((i / 640) % 480);
        }
        coords[0] = 640;      // outside to the right
        coords[2 * 1 + 1] = -1;  // outside above
        coords[2 * 2] = 639;
        coords[2 * 2 + 1] = 479;  // the last colour pixel
        // Frame pixel 3 (row 0) is stored in the last row of the depth picture.
        depth[(static_cast<size_t>(c.h - 1) * static_cast<size_t>(c.w) + 3) * 4] = 0;
        std::vector<UINT32> out(n, 0xDEADBEEF);
        k1_align_colour(colour.data(), coords.data(), c.with_depth ? depth.data() : nullptr, c.w, c.h, out.data());
        EXPECT_EQ(out[0], 0u);
        EXPECT_EQ(out[1], 0u);
        EXPECT_EQ(out[2], colour[479 * 640 + 639]);
        EXPECT_EQ(out[3], c.with_depth ? 0u : colour[3]);
        EXPECT_EQ(out[4], colour[4]);
        EXPECT_EQ(out[n - 1], colour[(n - 1) % 640 + ((n - 1) / 640 % 480) * 640]);
    }
}

TEST_F(KinectSdk, SdkDepthConversion) {
    // 3 x 2 packed samples, rows top to bottom: depth << 3 | player.
    const UINT16 packed[6] = {0, (100 << 3) | 2, (4000 << 3) | 2, (2000 << 3), (50 << 3) | 1, (1000 << 3)};
    kinect_depth_params p;
    p.raw_min = 0.1;  // c in [409, 3686]: depth 409 .. 3686 mm
    p.raw_max = 0.9;
    p.invalid[0] = 1;
    p.invalid_grey = 0.5f;  // invalid red 128
    p.near_colour[1] = 1;
    p.near_colour[0] = p.near_colour[2] = 0;
    p.far_colour[2] = 1;
    p.far_colour[0] = p.far_colour[1] = 0;
    UINT8 out[6 * 4];
    k1_player_stats stats;
    p.render_type = KINECT_DEPTH_WHITE;
    k1_do_depth(p, packed, nullptr, 3, 2, out, &stats);
    // Stored row 1 is input row 0.
    const UINT8* top = out + 3 * 4;
    EXPECT_EQ(top[0], 128);                          // depth 0: the invalid colour
    EXPECT_EQ(top[4 + 1], 255);                      // 100 mm: nearer than the range, near colour
    EXPECT_EQ(top[4 + 0], 0);
    EXPECT_EQ(top[8 + 2], 255);                      // 4000 mm: farther, far colour
    EXPECT_EQ(top[8 + 0], 0);
    EXPECT_EQ(std::memcmp(out, "\xff\xff\xff\xff", 4), 0);  // 2000 mm: inside, white
    EXPECT_TRUE(stats.seen[0] && stats.seen[1]);
    EXPECT_FALSE(stats.seen[2]);
    EXPECT_EQ(stats.range[1][0], 1);
    EXPECT_EQ(stats.range[1][1], 2);
    EXPECT_EQ(stats.range[0][0], 1);
    EXPECT_EQ(stats.range[2][1], -1);
    // Raw: the low byte of the depth, even for 0; clamped: out of range is invalid.
    p.render_type = KINECT_DEPTH_RAW;
    k1_do_depth(p, packed, nullptr, 3, 2, out, &stats);
    EXPECT_EQ(out[3 * 4 + 4], 100);
    EXPECT_EQ(out[3 * 4], 0);
    EXPECT_EQ(out[3 * 4 + 3], 255);
    p.render_type = KINECT_DEPTH_WHITE;
    p.raw_clamp = true;
    k1_do_depth(p, packed, nullptr, 3, 2, out, &stats);
    EXPECT_EQ(out[3 * 4 + 4], 128);
}

TEST_F(KinectSdk, RotationAboutX) {
    const struct {
        FLOAT32 turns;
        FLOAT32 in[3], out[3];
    } cases[] = {
        {0.25f, {0, 1, 0}, {0, 0, -1}},  {0.25f, {0, 0, 1}, {0, 1, 0}},   {1.25f, {0, 1, 0}, {0, 0, -1}},
        {-0.75f, {0, 0, 1}, {0, 1, 0}},  {0.0f, {1, 2, 3}, {1, 2, 3}},    {0.5f, {1, 2, 3}, {1, -2, -3}},
    };
    for (const auto& c : cases) {
        FLOAT32 out[3];
        kinect_rot_x(c.turns, false, c.in, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-5f) << c.turns << " " << i;
    }
    const FLOAT32 p[3] = {2, 0, 0};
    FLOAT32 out[3];
    kinect_rot_x(0.25f, true, p, out);
    EXPECT_FLOAT_EQ(out[0], -2.0f);
}

TEST_F(KinectSdk, TrackedPeopleToTargets) {
    c_kinect_ui a, b;  // any two objects stand for the targets
    NUI_SKELETON_FRAME f = {};
    track(f, 1, 11);
    track(f, 4, 44);
    track(f, 5, 55);
    f.skeleton_data[5].skeleton_position_tracking_state[2] = 0;  // no shoulder centre: skipped
    f.skeleton_data[0].tracking_state = 1;                        // position only: skipped
    auto w = k1_mocap_writes(f, &a, &b, 12, 0.0f, false);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].target, &a);
    EXPECT_EQ(w[0].slot, 1);
    EXPECT_EQ(w[1].target, &b);
    EXPECT_EQ(w[1].slot, 4);
    EXPECT_EQ(w[0].points.size(), 12u * 3u);
    EXPECT_FLOAT_EQ(w[0].points[11 * 3 + 2], 34.0f);
    EXPECT_EQ(k1_mocap_writes(f, &a, &b, 20, 0.0f, false)[0].points.size(), 20u * 3u);
    // Only target 2: the first person goes there, the second nowhere.
    w = k1_mocap_writes(f, nullptr, &b, 12, 0.0f, true);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].target, &b);
    EXPECT_EQ(w[0].slot, 1);
    EXPECT_FLOAT_EQ(w[0].points[3], -1.0f);  // joint 1's x, mirrored
    EXPECT_TRUE(k1_mocap_writes(f, nullptr, nullptr, 12, 0.0f, false).empty());
}

TEST_F(KinectSdk, SkeletonFrameIntoRecordsAndHead) {
    ui_->skeleton_rot_x = 0.25f;
    ui_->head_pos_compute = true;
    c_kinect_ui target;
    ui_->mocap_targets[0] = &target;
    track(sensor_.skeletons, 2, 7);
    sensor_.skeletons.skeleton_data[2].position = {0, 1, 0, 1};
    // Shoulder centre and head at depth 0: the colour mapping gets 0, 0, 0.
    sensor_.skeletons.skeleton_data[2].skeleton_positions[2] = {1, 1, 0, 1};
    sensor_.skeletons.skeleton_data[2].skeleton_positions[3] = {1, 1, 0, 1};
    cam_->nui = &sensor_;
    cam_->b_open = true;
    cam_->k1_update_skel_frame();
    EXPECT_EQ(ui_->skeleton_nb_tracked, 1);
    EXPECT_EQ(ui_->skels[2].id, 7);
    EXPECT_TRUE(ui_->skels[2].tracked);
    EXPECT_NEAR(ui_->skels[2].z, -1.0f, 1e-5f);
    EXPECT_EQ(sensor_.head_args, (std::vector<INT32>{0, 0, 0}));
    EXPECT_FLOAT_EQ(ui_->head_pos_u, 0.5f);
    EXPECT_FLOAT_EQ(ui_->head_pos_v, 0.5f);
    INT32 col = 0, row = 0;
    UINT16 d = 0;
    k1_head_depth_pixel({0, 0, 2, 1}, {0, 0, 2, 1}, &col, &row, &d);
    EXPECT_EQ(col, 160);
    EXPECT_EQ(row, 120);
    EXPECT_EQ(d, static_cast<UINT16>(2000 << 6));
    cam_->b_open = false;
}

TEST_F(KinectSdk, KinectV2FrameResults) {
    CaptureStdout();
    EXPECT_FALSE(k2_frame_result(static_cast<INT32>(0x8000000Au)));
    EXPECT_EQ(GetCapturedStdout(), "");
    CaptureStdout();
    EXPECT_FALSE(k2_frame_result(-5));
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("# KINECT 2 Error -5"), std::string::npos) << out;
    CaptureStdout();
    EXPECT_TRUE(k2_frame_result(0));
    EXPECT_EQ(GetCapturedStdout(), "");
    // Without the library the family does not open.
    ui_->version_asked = 2;
    CaptureStdout();
    EXPECT_NE(cam_->open_specific(0, 30, nullptr), 0);
    const std::string open = GetCapturedStdout();
    EXPECT_NE(open.find("# KINECT 2 No dll loaded"), std::string::npos) << open;
}

namespace {

class fake_body : public IBody {
public:
    explicit fake_body(bool t, uint64_t i) : tracked(t), id(i) {}
    int32_t get_IsTracked(bool* t) override { *t = tracked; return 0; }
    int32_t get_TrackingId(uint64_t* i) override { *i = id; return 0; }
    int32_t get_HandLeftState(int32_t* s) override { *s = 2; return 0; }
    int32_t get_HandLeftConfidence(int32_t* c) override { *c = 1; return 0; }
    int32_t get_HandRightState(int32_t* s) override { *s = 4; return 0; }
    int32_t get_HandRightConfidence(int32_t* c) override { *c = 0; return 0; }
    int32_t get_IsRestricted(bool* r) override { *r = false; return 0; }
    int32_t GetJoints(uint32_t n, k2_joint* joints) override {
        for (uint32_t j = 0; j < n; ++j)
            joints[j] = {static_cast<int32_t>(j), {static_cast<float>(j), 0, 1}, 2};
        return 0;
    }
    uint32_t Release() override { return 0; }
    bool tracked;
    uint64_t id;
};

}  // namespace

TEST_F(KinectSdk, KinectV2BodiesAndTargets) {
    fake_body untracked(false, 1), first(true, 0x1234567800000005ull), second(true, 9);
    g_k2.bodies[0] = &untracked;
    g_k2.bodies[2] = &first;
    g_k2.bodies[5] = &second;
    ui_->version_used = 2;
    kinect_enum_sdk = false;
    cam_->k2_read_bodies();
    EXPECT_EQ(ui_->skeleton_nb_tracked, 2);
    EXPECT_EQ(ui_->body_seen_nb, 2);
    EXPECT_EQ(ui_->skels[2].id, 5);
    EXPECT_EQ(ui_->skels[2].hand_right, 4);
    EXPECT_FLOAT_EQ(ui_->skels[5].joints[24][0], 24.0f);
    EXPECT_FALSE(ui_->skels[0].tracked);
    // Without the SDK enumeration no target is resolved: nothing is written.
    ui_->update();
    EXPECT_TRUE(k2_mocap_writes(*ui_, cam_->k2_body_slots, ui_->skeleton_nb_tracked).empty());
    EXPECT_EQ(ui_->skels[2].mocap_target_dst, 1);
    EXPECT_EQ(ui_->skels[5].mocap_target_dst, 2);
    // A target set for the second body receives its 25 joints and the 24 segments.
    c_kinect_ui target;
    ui_->mocap_targets[1] = &target;
    const auto w = k2_mocap_writes(*ui_, cam_->k2_body_slots, ui_->skeleton_nb_tracked);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].target, &target);
    EXPECT_EQ(w[0].slot, 5);
    EXPECT_EQ(w[0].points.size(), 25u * 3u);
    EXPECT_EQ(w[0].segment_nb, 24);
    EXPECT_EQ(w[0].segments[0][0], 3);
    EXPECT_EQ(w[0].segments[0][1], 4);
    EXPECT_EQ(w[0].segments[23][0], 19);
    EXPECT_EQ(w[0].segments[23][1], 20);
    g_k2 = {};
}

namespace {

// A Kinect v2 colour frame of a given relative time.
class fake_colour_frame : public IColorFrame {
public:
    int32_t get_RelativeTime(int64_t* t) override { *t = time; return 0; }
    int32_t get_FrameDescription(IFrameDescription** d) override { *d = nullptr; return -1; }
    int32_t CopyConvertedFrameDataToArray(uint32_t n, uint8_t* buffer, int32_t format) override {
        ++copies;
        std::memset(buffer, 7, n);
        return format == k2::COLOR_FORMAT_RGBA ? 0 : -1;
    }
    uint32_t Release() override { ++releases; return 0; }
    int64_t time = 1;
    int copies = 0, releases = 0;
};

class fake_colour_reader : public IColorFrameReader {
public:
    int32_t AcquireLatestFrame(IColorFrame** f) override {
        *f = result >= 0 ? &frame : nullptr;
        return result;
    }
    uint32_t Release() override { ++releases; return 0; }
    int32_t result = 0;
    int releases = 0;
    fake_colour_frame frame;
};

class fake_colour_source : public IColorFrameSource {
public:
    int32_t OpenReader(IColorFrameReader** r) override { ++opened; *r = reader; return 0; }
    int32_t get_IsActive(bool* a) override { *a = true; return 0; }
    uint32_t Release() override { return 0; }
    IColorFrameReader* reader = nullptr;
    int opened = 0;
};

class fake_k2_sensor : public IKinectSensor {
public:
    int32_t Open() override { return 0; }
    int32_t Close() override { return 0; }
    int32_t get_CoordinateMapper(ICoordinateMapper** m) override { *m = nullptr; return 0; }
    int32_t get_DepthFrameSource(IDepthFrameSource** s) override { *s = nullptr; return -1; }
    int32_t get_ColorFrameSource(IColorFrameSource** s) override { *s = &colour; return 0; }
    int32_t get_BodyFrameSource(IBodyFrameSource** s) override { *s = nullptr; return -1; }
    uint32_t Release() override { return 0; }
    fake_colour_source colour;
};

}  // namespace

TEST_F(KinectSdk, KinectV2ColourReaderFollowsTheRequest) {
    fake_k2_sensor sensor;
    fake_colour_reader reader;
    sensor.colour.reader = &reader;
    g_k2.sensor = &sensor;
    ui_->version_used = 2;
    ui_->depth_asked = ui_->skeleton_asked = false;
    ui_->rgb_asked = true;
    cam_->b_open = cam_->b_running = true;
    CaptureStdout();
    cam_->k2_update();
    EXPECT_EQ(sensor.colour.opened, 1);
    ASSERT_NE(cam_->flux_rgb, nullptr);
    EXPECT_EQ(cam_->flux_rgb->_src_size_x.load(), 1920);
    EXPECT_EQ(reader.frame.copies, 1);
    EXPECT_TRUE(ui_->rgb);
    // The same relative time is not taken again.
    cam_->k2_update();
    EXPECT_EQ(reader.frame.copies, 1);
    EXPECT_EQ(reader.frame.releases, 2);
    // No new frame yet: nothing printed; another failure: its line.
    reader.result = k2::E_PENDING;
    cam_->k2_update();
    reader.result = -2;
    cam_->k2_update();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out.find("Error -2147483638"), std::string::npos) << out;
    EXPECT_EQ(count_lines(out, "# KINECT 2 Error -2"), 1) << out;
    // Clearing the request releases the reader and clears rgb and rgb_aligned.
    ui_->rgb_asked = false;
    ui_->rgb_aligned = true;
    cam_->k2_update();
    EXPECT_EQ(reader.releases, 1);
    EXPECT_EQ(g_k2.reader_rgb, nullptr);
    EXPECT_FALSE(ui_->rgb || ui_->rgb_aligned);
    // Asked again: a new reader and a new colour stream.
    ui_->rgb_asked = true;
    reader.result = 0;
    reader.frame.time = 2;
    cam_->k2_update();
    EXPECT_EQ(sensor.colour.opened, 2);
    EXPECT_EQ(reader.frame.copies, 2);
    cam_->k2_stop();
    EXPECT_EQ(g_k2.reader_rgb, nullptr);
    cam_->b_open = cam_->b_running = false;
    g_k2 = {};
}

namespace {

// A motion-capture target that, like the module, lets the Kinect go before
// it ends; the write hook notes any write that reaches it after that.
struct ending_target : c_kinect_ui {
    std::atomic<bool> gone{false};
    ~ending_target() override {
        kinect_mocap_target_gone(this);
        gone = true;
    }
};
std::atomic<int> writes_after_end{0};
std::atomic<int> writes{0};

}  // namespace

// A target that ends while the event thread keeps writing is let go first:
// its slot is cleared and no write reaches it afterwards.
TEST_F(KinectSdk, ATargetThatEndsIsNoLongerWritten) {
    const kinect_mocap_service_rec saved = kinect_mocap_service;
    writes = 0;
    writes_after_end = 0;
    kinect_mocap_service.write = [](c_obj_ui* target, const FLOAT32 (*)[3], INT32, const INT32 (*)[2], INT32) {
        if (static_cast<ending_target*>(target)->gone)
            ++writes_after_end;
        ++writes;
    };
    for (int round = 0; round < 20; ++round) {
        writes = 0;
        auto* target = new ending_target;
        ui_->mocap_targets[0] = target;
        kinect_mocap_write w;
        w.target = target;
        w.points.assign(9, 0.5f);
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            while (!stop)
                kinect_mocap_send(*ui_, w);
        });
        while (writes < 10)
            std::this_thread::yield();
        delete target;
        stop = true;
        writer.join();
        EXPECT_EQ(ui_->mocap_targets[0], nullptr) << round;
        EXPECT_FALSE(kinect_mocap_send(*ui_, w)) << round;
    }
    EXPECT_EQ(writes_after_end, 0);
    kinect_mocap_service = saved;
}
