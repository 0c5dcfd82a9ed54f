// The Kinect capture's Azure family on a stand-in k4a built from the
// binding's entry table: the frame rate chosen by the depth mode and colour
// resolution, every colour control sent once after an open (white balance
// rounded down to tens), a serial number that matches no device, one that
// answers longer than it said, a stop once when the streams asked change
// and a restart at the next run, the colour stream remade for a new size,
// and the ray table written into the 2D bank once per change of its slot
// with the calibration read-outs and no transformation left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "capture/capture_kinect.h"
#include "capture/kinect_sdk_dll.h"
#include "capture/kinect_ui.h"
#include "gol/core/gl_test_context.h"
#include "gol/tex/tex_fixture.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_names.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The binding keeps a bare pointer into this string (SetUp stores its c_str()), so it needs a
// lifetime longer than any test; a temporary would leave b.name dangling.
const std::string stub = std::string(QVK_BINARY_DIR) + "/fake_k4a/libk4a.so.1.4";

// Counts matches that don't overlap, resuming just past the previous one. It works on substrings,
// so "open " with its trailing space is a narrower search than "open". The part must not be empty,
// since the search would then find the same place again without end.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A small 2D bank: slot -1 is slot 0.
class test_bank : public c_bind_img<c_img_2d> {
public:
    test_bank() : c_bind_img<c_img_2d>(1, 8) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// The stand-in bound as the process-wide k4a; an Azure capture with its
// settings object; everything given back at the end.
class KinectAzure : public object_model_test {
protected:
    // The name is swapped before load_for_devices, because the load goes by that name. The control
    // functions are then fetched from the same loaded library, so they act on the state that the
    // capture's own k4a calls will use.
    void SetUp() override {
        object_model_test::SetUp();
        c_dll_kinect4& b = k4a_binding();
        saved_name_ = b.name;
        b.name = stub.c_str();
        CaptureStdout();
        b.load_for_devices();
        const std::string out = GetCapturedStdout();
        // A fatal failure here leaves SetUp early and skips the test body, but TearDown still
        // runs. ui_ and cam_ are then null, which delete accepts.
        ASSERT_TRUE(b.loaded_flag) << out;
        reset_ = reinterpret_cast<void (*)(int, const char* const*)>(b.get_proc("fake_k4a_reset"));
        images_ = reinterpret_cast<void (*)(int, int, int, int)>(b.get_proc("fake_k4a_images"));
        grow_ = reinterpret_cast<void (*)(int)>(b.get_proc("fake_k4a_serial_grow"));
        log_ = reinterpret_cast<const char* (*)()>(b.get_proc("fake_k4a_log"));
        clear_ = reinterpret_cast<void (*)()>(b.get_proc("fake_k4a_clear_log"));
        live_ = reinterpret_cast<int (*)()>(b.get_proc("fake_k4a_live"));
        ASSERT_TRUE(reset_ && images_ && grow_ && log_ && clear_ && live_);
        static const char* const serials[] = {"000111", "000222", "000333"};
        reset_(3, serials);
        ui_ = new c_kinect_ui();
        // Version 3 selects the Azure family. Depth alone is asked here; tests that need colour
        // set rgb_asked themselves before a run or an update.
        ui_->version_asked = 3;
        ui_->depth_asked = true;
        ui_->rgb_asked = false;
        cam_ = new c_capture_kinect();
        cam_->ui = ui_;
    }
    // The order matters: the camera holds a plain pointer to ui_, so it goes first, and both go
    // before the library is released. The bank pointer is cleared here too, because an assertion
    // that leaves the ray table test early skips its own reset.
    void TearDown() override {
        delete cam_;
        delete ui_;
        c_dll_kinect4& b = k4a_binding();
        b.release_for_devices();
        // The binding is shared by the process, so the old name goes back;
        // AbsentLibrariesDoNotLoad, for one, compares it with the default.
        b.name = saved_name_;
        bind_img_global = {};
        object_model_test::TearDown();
    }
    // Opens device index (or the serial), printing into out.
    INT32 open(INT32 index, const char* serial, std::string* out = nullptr) {
        o_str id(serial ? serial : "");
        CaptureStdout();
        // Without a serial no id is passed and the index decides. With one the serial decides:
        // asking for "000222" with index 0 opens device 1. The result is 0 on success.
        const INT32 r = cam_->open_specific(index, 30, serial ? &id : nullptr);
        const std::string text = GetCapturedStdout();
        if (out)
            *out = text;
        return r;
    }
    // Runs f with stdout captured and returns what it printed. Calls must not be nested, since
    // gtest allows a single stdout capture at a time. An ASSERT inside f leaves just the lambda:
    // the capture is still closed, and the calling test goes on.
    std::string quiet(const std::function<void()>& f) {
        CaptureStdout();
        f();
        return GetCapturedStdout();
    }
    // Returns a copy, so a text saved before clear_ stays usable afterwards.
    std::string log() const { return log_(); }

    C_PCHAR saved_name_ = nullptr;
    void (*reset_)(int, const char* const*) = nullptr;
    void (*images_)(int, int, int, int) = nullptr;
    void (*grow_)(int) = nullptr;
    const char* (*log_)() = nullptr;
    void (*clear_)() = nullptr;
    int (*live_)() = nullptr;
    c_kinect_ui* ui_ = nullptr;
    c_capture_kinect* cam_ = nullptr;
};

}  // namespace

// Either stream alone can lower the rate: depth mode 4 does so with colour 3, and colour 6 does so
// with depth 3. In the start line fps 1 stands for 15 frames per second and fps 2 for 30.
TEST_F(KinectAzure, FrameRateFollowsDepthModeAndColourResolution) {
    struct {
        INT32 depth_mode, colour;
        const char* start;
        const char* message;
    } cases[] = {
        {4, 3, "start format 3 colour 3 depth 4 fps 1 sync 0", "Depth captured asked at 1024x1024"},
        {3, 6, "start format 3 colour 6 depth 3 fps 1 sync 0", "Rgb captured asked at 4096x3072"},
        {3, 5, "start format 3 colour 5 depth 3 fps 2 sync 0", nullptr},
        {2, 1, "start format 3 colour 1 depth 2 fps 2 sync 0", nullptr},
    };
    // One open serves the four cases, so each run must read the modes afresh from the settings.
    ASSERT_EQ(open(0, nullptr), 0);
    ui_->rgb_asked = true;
    for (const auto& c : cases) {
        ui_->depth_start_k4_asked = c.depth_mode;
        ui_->rgb_start_k4_asked = c.colour;
        clear_();
        const std::string out = quiet([&] { EXPECT_TRUE(cam_->run(true)); });
        EXPECT_NE(log().find(c.start), std::string::npos) << log();
        EXPECT_NE(out.find("Cameras started"), std::string::npos) << out;
        if (c.message)
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("we need to slow down to 15 fps"), std::string::npos) << out;
        // Without this stop the next case would find the cameras already running and could not be
        // judged by a start line of its own.
        quiet([&] { cam_->stop(); });
        EXPECT_FALSE(cam_->b_running);
    }
}

// A log line reads control, mode, value, where mode 1 is manual. Exposure goes out in
// microseconds, 12.5 ms becoming 12500, and white balance 4567 is cut to 4560.
TEST_F(KinectAzure, EveryControlSentOnceAfterOpen) {
    ui_->white_balance_auto = false;
    ui_->white_balance_value = 4567;
    ui_->exposure_auto = false;
    ui_->exposure_ms = 12.5f;
    ASSERT_EQ(open(0, nullptr), 0);
    quiet([&] { ASSERT_TRUE(cam_->run(true)); });
    // Cleared after the run, so the eight controls counted below come from the first update and
    // not from opening or starting.
    clear_();
    quiet([&] { cam_->update(); });
    const std::string first = log();
    const char* sent[] = {"control 0 1 12500", "control 8 1 128", "control 2 1 128", "control 3 1 5",
                          "control 4 1 32",    "control 6 1 4560", "control 7 1 1",   "control 5 1 2"};
    for (const char* s : sent)
        EXPECT_EQ(count_of(first, s), 1u) << s << "\n" << first;
    // The total rules out a control beyond the eight listed.
    EXPECT_EQ(count_of(first, "control "), 8u) << first;
    // In the table's order.
    EXPECT_LT(first.find("control 4 1"), first.find("control 6 1"));
    // The order sent is not numeric: 7 goes before 5. The counts above already prove that these
    // lines exist, so find cannot return npos here.
    EXPECT_LT(first.find("control 7 1"), first.find("control 5 1"));
    // The value remembered is the rounded one, while the setting stays 4567. A plain comparison of
    // the two would differ at each update and send the control again; the next update shows that
    // nothing is resent.
    EXPECT_EQ(ui_->white_balance_value_done, 4560);
    clear_();
    quiet([&] { cam_->update(); });
    EXPECT_EQ(count_of(log(), "control "), 0u) << log();
    // A change sends that control alone; back to automatic sends mode 0.
    ui_->white_balance_auto = true;
    clear_();
    quiet([&] { cam_->update(); });
    // Comparing the whole log shows that no other control went out, and that automatic mode sends
    // value 0 instead of the last manual 4560.
    EXPECT_EQ(log(), "control 6 0 0\n");
    // The printout of the controls.
    ui_->enum_control_trig = true;
    const std::string printed = quiet([&] { cam_->update(); });
    EXPECT_NE(printed.find("command EXPOSURE_TIME Auto"), std::string::npos) << printed;
    EXPECT_NE(printed.find("command SHARPNES "), std::string::npos) << printed;
    EXPECT_NE(printed.find("    in [ 0, 255 ] with step 1 value default is 90 "), std::string::npos) << printed;
    EXPECT_NE(printed.find("    value is now 10 "), std::string::npos) << printed;
    // The trigger is a one-shot request: update prints the list and lowers the flag itself.
    EXPECT_FALSE(ui_->enum_control_trig);
}

// A serial can be read only from an open device, so the search opens them in turn and closes those
// that don't match.
TEST_F(KinectAzure, SerialNumberChoosesTheDevice) {
    std::string out;
    EXPECT_NE(open(0, "999999", &out), 0);
    for (const char* s : {"000111", "000222", "000333"})
        EXPECT_NE(out.find(std::string("Open then close device wrong serial asked : ") + s), std::string::npos)
            << out;
    // Three opens matched by three closes: a failed search tries each device once and leaves none
    // open.
    EXPECT_EQ(count_of(log(), "open "), 3u) << log();
    EXPECT_EQ(count_of(log(), "close "), 3u) << log();
    EXPECT_FALSE(cam_->b_open);
    clear_();
    ASSERT_EQ(open(0, "000222", &out), 0) << out;
    EXPECT_NE(out.find("Opened device: 000222"), std::string::npos) << out;
    EXPECT_EQ(std::string(cam_->device_id.c_str()), "000222");
    EXPECT_EQ(std::string(ui_->k4_serial.c_str()), "000222");
    // The search ends at the match, so the third device is not opened.
    EXPECT_EQ(log(), "open 0\nclose 0\nopen 1\n");
    quiet([&] { cam_->close_specific(); });
    EXPECT_EQ(ui_->k4_serial.len, 0);
    // A serial whose second answer is longer than its first is refused.
    grow_(4);
    // The length is asked first and the text fetched second. When the second answer outgrows the
    // first, the open must fail and also give the device back, hence the zero live objects.
    EXPECT_NE(open(1, "000222", &out), 0);
    EXPECT_EQ(live_(), 0);
    // An index past the devices opens the last one.
    grow_(0);
    // The refused attempt above left its own lines in the log, and the exact comparison below
    // needs an empty one.
    clear_();
    ASSERT_EQ(open(7, nullptr, &out), 0) << out;
    EXPECT_EQ(log(), "open 2\n");
}

TEST_F(KinectAzure, ChangedStreamsStopOnceAndRestartAtRun) {
    ASSERT_EQ(open(0, nullptr), 0);
    quiet([&] { ASSERT_TRUE(cam_->run(true)); });
    // ui_->depth and ui_->rgb tell what is running, the _asked fields what is wanted; a difference
    // between them is what update reacts to.
    EXPECT_TRUE(ui_->depth);
    EXPECT_FALSE(ui_->rgb);
    ui_->rgb_asked = true;
    clear_();
    // The first update stops the cameras. The next two still see colour asked but not running, and
    // must neither stop again nor start anything, since restarting is left to run.
    for (int i = 0; i < 3; ++i)
        quiet([&] { cam_->update(); });
    EXPECT_EQ(count_of(log(), "stop"), 1u) << log();
    EXPECT_FALSE(cam_->b_running);
    clear_();
    quiet([&] { EXPECT_TRUE(cam_->run(true)); });
    EXPECT_NE(log().find("start format 3 colour 3 depth 3 fps 2"), std::string::npos) << log();
    EXPECT_TRUE(ui_->rgb);
    clear_();
    quiet([&] { cam_->update(); });
    // Had run not brought the running state level with the request, this update would see a change
    // and stop the cameras again.
    EXPECT_EQ(count_of(log(), "stop"), 0u) << log();
}

TEST_F(KinectAzure, ColourOfANewSizeRemakesTheStream) {
    ui_->depth_asked = false;
    ui_->rgb_asked = true;
    ASSERT_EQ(open(0, nullptr), 0);
    quiet([&] { ASSERT_TRUE(cam_->run(true)); });
    // The arguments are depth width and height, then colour width and height; a 0 by 0 pair stands
    // for no picture of that kind.
    images_(0, 0, 64, 48);
    quiet([&] { cam_->update(); });
    ASSERT_NE(cam_->flux_rgb, nullptr);
    EXPECT_EQ(cam_->flux_rgb->_src_size_x.load(), 64);
    EXPECT_EQ(cam_->flux_rgb->_src_size_y.load(), 48);
    EXPECT_EQ(cam_->flux_rgb->_format_src.load(), qvk::BGRA_INT8);
    EXPECT_EQ(cam_->get_flux(1), cam_->flux_rgb);
    images_(0, 0, 32, 16);
    quiet([&] { cam_->update(); });
    // flux_rgb is read again from the camera, since a pointer saved before the size change might
    // refer to the stream that was replaced.
    EXPECT_EQ(cam_->flux_rgb->_src_size_x.load(), 32);
    EXPECT_EQ(cam_->flux_rgb->_src_size_y.load(), 16);
    quiet([&] { cam_->stop(); });
    EXPECT_EQ(live_(), 1);  // the open device only
}

TEST_F(KinectAzure, RayTableWrittenOncePerSlot) {
    // The context comes first, so a skip happens before any texture setting or global has been
    // touched.
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    tex_settings_saved saved;
    tex_settings_plain();
    c_tex2d_base::alloc(8);
    {
        // The inner scope destroys the bank before the texture tables are reset below.
        // bind_img_global points at this local, so it has to be cleared before the brace closes.
        test_bank bank;
        bind_img_global.bank_2d = &bank;
        constexpr INT32 W = 8, H = 6;
        images_(W, H, 0, 0);
        ui_->depth_deform_bind = 2;
        ASSERT_EQ(open(0, nullptr), 0);
        quiet([&] { ASSERT_TRUE(cam_->run(true)); });
        clear_();
        quiet([&] { cam_->update(); });
        c_img_2d* img = bank.img_at(2);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, W);
        EXPECT_EQ(img->height, H);
        EXPECT_EQ(img->format, qvk::RG_FP32);
        for (INT32 y = 0; y < H; ++y)
            for (INT32 x = 0; x < W; ++x) {
                // The stride counts bytes and is applied to the byte pointer; the step of 2 * x
                // counts floats, two per pixel.
                const FLOAT32* p = reinterpret_cast<const FLOAT32*>(img->data + y * img->stride) + 2 * x;
                if ((x + y) % 3 == 0) {
                    EXPECT_TRUE(std::isnan(p[0]) && std::isnan(p[1])) << x << " " << y;
                } else {
                    EXPECT_FLOAT_EQ(p[0], static_cast<FLOAT32>(x) / 100.0f) << x << " " << y;
                    EXPECT_FLOAT_EQ(p[1], -static_cast<FLOAT32>(y) / 50.0f) << x << " " << y;
                }
            }
        EXPECT_EQ(img->changed, 0);  // uploaded
        EXPECT_EQ(c_tex2d_base::table[2].width, W);
        EXPECT_EQ(cam_->deform_bind_done, 2);
        EXPECT_EQ(ui_->rgb_camera_rotation[8], 9.0f);
        EXPECT_EQ(ui_->rgb_camera_translation[2], 30.0f);
        EXPECT_EQ(ui_->rgb_camera_c_x, 100.0f);
        EXPECT_EQ(ui_->rgb_camera_f_y, 103.0f);
        EXPECT_EQ(count_of(log(), "calibration 3 0"), 1u) << log();
        // The last number is the row stride: 8 pixels of two 4-byte floats make 64 bytes.
        EXPECT_EQ(count_of(log(), "image_create 8 8 6 64"), 1u) << log();
        EXPECT_EQ(count_of(log(), "transformation_create"), 1u) << log();
        // The depth picture of stream 0 has the image's size.
        EXPECT_EQ(cam_->_src_size_x.load(), W);
        EXPECT_TRUE(ui_->depth);
        // An unchanged stamp after the next update shows that the image was not written again,
        // beyond the missing image_create in the log.
        const UINT32 stamp = img->unique_id;
        clear_();
        quiet([&] { cam_->update(); });
        EXPECT_EQ(count_of(log(), "image_create"), 0u) << log();
        EXPECT_EQ(img->unique_id, stamp);
        // A new slot: the table again, the previous transformation first destroyed.
        ui_->depth_deform_bind = 3;
        clear_();
        quiet([&] { cam_->update(); });
        // The two searches agree only if a create directly follows the first destroy, or if both
        // find nothing; the count below excludes the second case.
        EXPECT_EQ(log().find("transformation_destroy\ntransformation_create"), log().find("transformation_destroy"))
            << log();
        EXPECT_EQ(count_of(log(), "transformation_destroy"), 1u) << log();
        ASSERT_NE(bank.img_at(3), nullptr);
        EXPECT_EQ(bank.img_at(3)->format, qvk::RG_FP32);
        quiet([&] { cam_->stop(); });
        quiet([&] { cam_->close_specific(); });
        // Zero also covers the transformation made for slot 3, so stopping and closing must free
        // it along with the device.
        EXPECT_EQ(live_(), 0);
        bind_img_global = {};
    }
    tex_tables_reset();
    saved.restore();
}
