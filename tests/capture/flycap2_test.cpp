// The FlyCapture2 kind: without its library, the enumeration before and
// after the set-up mark (the version query fails alone) and the refused
// open; the version verdicts; the hand-over of camera images by
// pixel-format code; the 398-row settings object; and on a stand-in
// library, the version and count read from it, open of USB and GigE
// cameras, the standard and Format7 modes, the capture configuration,
// pulled and streamed frames, conversion, stop, a camera that goes away,
// close, and the camera and GigE transport properties pushed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "capture/capture_flycap2.h"
#include "capture/capture_flycapture.h"
#include "capture/flycap2_lib.h"
#include "capture/flycap2_ui.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class FlyCapture2 : public object_model_test {
protected:
    void TearDown() override
    {
        g_flycap2 = {};
        flycap2_dll_version.set("");
        object_model_test::TearDown();
    }
};

// An image of the camera side, with an optional converted twin.
class test_image : public flycap2_image {
public:
    test_image(UINT32 rows, UINT32 columns, UINT32 stride, UINT32 code)
        : rows_(rows), columns_(columns), stride_(stride), code_(code), data_(size_t(stride) * rows, 3)
    {
    }
    void get_dimensions(UINT32* rows, UINT32* columns, UINT32* stride, UINT32* code) const override
    {
        *rows = rows_;
        *columns = columns_;
        *stride = stride_;
        *code = code_;
    }
    const UINT8* get_data() const override { return data_.data(); }
    void set_color_processing(INT32 method) override { processing = method; }
    bool convert(UINT32 code, flycap2_image*) override
    {
        converted_to = code;
        return convert_ok;
    }
    INT32 processing = -1;
    UINT32 converted_to = 0;
    bool convert_ok = true;

private:
    UINT32 rows_, columns_, stride_, code_;
    std::vector<UINT8> data_;
};

}  // namespace

TEST_F(FlyCapture2, EnumerationBeforeAndAfterTheSetUpMark)
{
    {
        print_probe probe;
        EXPECT_EQ(c_capture_flycap2::do_enum(), 0);
        EXPECT_TRUE(probe.has("flycap2 not initialized,"));
        EXPECT_TRUE(probe.has("\tprobably because param start_with_ptgrey OFF in pref."));
        EXPECT_FALSE(probe.has("GetLibraryVersion"));
    }
    g_flycap2.ready = true;
    g_flycap2.camera_nb = 5;
    {
        print_probe probe;
        EXPECT_EQ(c_capture_flycap2::do_enum(), 0);
        EXPECT_EQ(probe.count("Error calling FlyCapture2::Utilities::GetLibraryVersion()"), 1);
        // The missing library is its one line: no verdict on the zero record.
        EXPECT_EQ(probe.lines().size(), 1u);
        EXPECT_STREQ(flycap2_dll_version.c_str(), "0.0.0.0");
        EXPECT_EQ(g_flycap2.camera_nb, 0);
    }
    print_probe probe;
    c_capture_flycap2::do_enum();
    EXPECT_FALSE(probe.has("GetLibraryVersion")) << "asked once";
    c_capture_flycap2 cap;
    print_probe quiet;
    EXPECT_EQ(cap.open_specific(0, 30, nullptr), -1);
    EXPECT_TRUE(quiet.quiet());
    EXPECT_FALSE(cap.run(true));
}

TEST_F(FlyCapture2, VersionVerdicts)
{
    struct verdict_case {
        UINT32 v[4];
        bool expected, untested, trash;
    };
    const verdict_case cases[] = {{{2, 6, 3, 4}, true, false, false},
                                  {{1, 9, 0, 0}, false, true, false},
                                  {{2, 5, 0, 0}, false, false, true},
                                  {{3, 0, 0, 0}, false, true, false}};
    for (const verdict_case& c : cases) {
        print_probe probe;
        flycap2_version_verdict(c.v[0], c.v[1], c.v[2], c.v[3]);
        const std::string name = std::to_string(c.v[0]) + "." + std::to_string(c.v[1]);
        EXPECT_EQ(probe.has("FlyCap2 version as expected"), c.expected) << name;
        EXPECT_EQ(probe.has("Old FlyCap2 version unexpected"), !c.expected) << name;
        EXPECT_EQ(probe.has("\tthis version of Quorvel was tested against version 2.6.3.4 of flyCapture 2"),
                  !c.expected)
            << name;
        EXPECT_EQ(probe.has("\tThis could function perfectly but it is untested"), c.untested) << name;
        EXPECT_EQ(probe.has("trash this old dll"), c.trash) << name;
    }
}

TEST_F(FlyCapture2, ImagesGoOutByTheirCode)
{
    struct image_case {
        UINT32 code;
        INT32 format;
    };
    const image_case cases[] = {{0x80000000u, qvk::RED_INT8}, {0x80000008u, qvk::BGR_INT8},
                                {0x08000000u, qvk::RGB_INT8}, {0x40000002u, qvk::BGRA_INT8},
                                {0x40000008u, qvk::RGBA_INT8}};
    for (const image_case& c : cases) {
        c_capture_flycap2 cap;
        test_image image(4, 6, 40, c.code);
        cap.on_image(image);
        EXPECT_EQ(cap._format_src.load(), c.format) << std::hex << c.code;
        EXPECT_EQ(cap._src_size_x.load(), 6);
        EXPECT_EQ(image.converted_to, 0u) << "not converted";
    }
    // Another code is converted to RGBA first; without a converted image
    // (no SDK) or on a failed conversion the frame is dropped.
    c_flycap2_ui ui;
    ui.color_processing = 4;
    c_capture_flycap2 cap;
    cap.ui = &ui;
    test_image raw(4, 6, 6, 0x00400000u);
    cap.on_image(raw);
    EXPECT_EQ(raw.processing, 4);
    EXPECT_EQ(cap._format_src.load(), qvk::UNKNOWN) << "dropped";
    test_image converted(4, 6, 24, 0x40000002u);
    cap.image_converted = &converted;
    cap.on_image(raw);
    EXPECT_EQ(raw.converted_to, 0x40000002u);
    EXPECT_EQ(cap._format_src.load(), qvk::RGBA_INT8);
    EXPECT_EQ(flycap2_to_pixel_format(0x40000002u), qvk::RGBA_INT8);
    EXPECT_EQ(flycap2_to_pixel_format(0x40000000u), qvk::YUV_411);
    EXPECT_EQ(flycap2_to_pixel_format(0x12345678u), qvk::UNKNOWN);
}

TEST_F(FlyCapture2, SettingsObjectRows)
{
    c_flycap2_ui ui;
    EXPECT_STREQ(ui.get_factory()->short_name.c_str(), "cap_flycapture2");
    ASSERT_EQ(ui._params.nb, 398);
    EXPECT_STREQ(ui._params.get_param(16 + 18 * 19 + 8)->get_name(), "Hearbeat Delay...");
    EXPECT_STREQ(ui._params.get_param(16 + 18 * 19 + 9)->get_name(), "heartbeat_delay_active");
    EXPECT_STREQ(ui._params.get_param(397)->get_name(), "Interface");
    EXPECT_FALSE(ui.settings_active);
    for (const st_flycap2_property& p : ui.properties) {
        EXPECT_FALSE(p.active);
        EXPECT_EQ(p.value, 1.0f);
        EXPECT_EQ(p.valueb, 1.0f);
    }
    EXPECT_EQ(ui.resolution, 0);
    EXPECT_EQ(ui.color_processing, 1);
    ui.param_set_to_def();
    EXPECT_EQ(ui.resolution, 4);
    EXPECT_EQ(ui.framerate, 4);
    EXPECT_EQ(ui.pixel_format, 4);
    EXPECT_EQ(ui.color_processing, 0);
    ui.properties[2].active = true;
    ui.param_attach();
    c_param* title = ui._params.get_param_by_name("Brightness...");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->more, nullptr);
    ASSERT_NE(title->more->comment, nullptr);
    EXPECT_STREQ(title->more->comment->c_str(), "ON");
}

namespace {

// The binding pointed at the stand-in library, its controls, and the
// kind's state put back.
class FlyCapture2Library : public FlyCapture2 {
protected:
    void SetUp() override
    {
        FlyCapture2::SetUp();
        path_ = std::string(QVK_BINARY_DIR) + "/fake_flycap2/libflycapture-c.so.2";
        control_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(control_, nullptr) << dlerror();
        set_ = reinterpret_cast<void (*)(const char*, long)>(dlsym(control_, "qvk_fake_fc2_set"));
        log_ = reinterpret_cast<const char* (*)()>(dlsym(control_, "qvk_fake_fc2_log"));
        reset_ = reinterpret_cast<void (*)()>(dlsym(control_, "qvk_fake_fc2_reset"));
        ASSERT_TRUE(set_ && log_ && reset_);
        reset_();
        saved_name_ = flycap2_library().name;
        flycap2_library().name = path_.c_str();
        g_flycap2.ready = true;
    }
    void TearDown() override
    {
        delete capture_;
        capture_ = nullptr;
        delete ui_;
        ui_ = nullptr;
        flycap2_library_release();
        flycap2_library().name = saved_name_;
        if (control_ != nullptr) {
            reset_();
            dlclose(control_);
        }
        FlyCapture2::TearDown();
    }
    // An open capture of camera 0 with a fresh settings object.
    c_capture_flycap2& open_capture()
    {
        ui_ = new c_flycap2_ui();
        capture_ = new c_capture_flycap2();
        capture_->ui = ui_;
        EXPECT_EQ(capture_->open_specific(0, 30, nullptr), 0);
        return *capture_;
    }
    std::string log() const { return log_(); }
    template <class F>
    static bool wait_for(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::string path_;
    void* control_ = nullptr;
    void (*set_)(const char*, long) = nullptr;
    const char* (*log_)() = nullptr;
    void (*reset_)() = nullptr;
    C_PCHAR saved_name_ = nullptr;
    c_flycap2_ui* ui_ = nullptr;
    c_capture_flycap2* capture_ = nullptr;
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(FlyCapture2Library, TheVersionIsJudgedOnceAndTheCamerasAreCounted)
{
    struct version_case {
        long v[4];
        bool fails;
        const char* text;
        const char* line;
    } const cases[] = {
        {{2, 6, 3, 4}, false, "2.6.3.4", "FlyCap2 version as expected : 2.6.3.4"},
        {{1, 9, 0, 0}, false, "1.9.0.0", "\tThis could function perfectly but it is untested"},
        {{2, 5, 0, 0}, false, "2.5.0.0", "trash this old dll"},
        // A failed call is said, then judged on the zero record.
        {{2, 6, 3, 4}, true, "0.0.0.0", "Error calling FlyCapture2::Utilities::GetLibraryVersion()"},
    };
    for (const version_case& c : cases) {
        SCOPED_TRACE(c.text);
        reset_();
        for (int i = 0; i < 4; i++)
            set_(("v" + std::to_string(i)).c_str(), c.v[i]);
        set_("version_fails", c.fails ? 1 : 0);
        set_("cameras", 2);
        g_flycap2.version_pending = true;
        print_probe probe;
        EXPECT_EQ(c_capture_flycap2::do_enum(), 2);
        EXPECT_EQ(g_flycap2.camera_nb, 2);
        EXPECT_STREQ(flycap2_dll_version.c_str(), c.text);
        EXPECT_TRUE(probe.has(c.line)) << c.line;
        EXPECT_EQ(probe.has("Error calling"), c.fails);
        print_probe again;
        EXPECT_EQ(c_capture_flycap2::do_enum(), 2);
        EXPECT_FALSE(again.has("FlyCap2 version")) << "judged once";
    }
}

TEST_F(FlyCapture2Library, APulledCameraDeliversConvertsAndCloses)
{
    c_capture_flycap2& cap = open_capture();
    ASSERT_TRUE(cap.b_open);
    EXPECT_EQ(g_flycap2.captures.size(), 1u);
    EXPECT_TRUE(has(log(), "connect 4200"));
    ui_->resolution = 5;  // "640x480 Y8"
    ui_->framerate = 4;
    set_("fps", 60);
    {
        print_probe probe;
        ASSERT_TRUE(cap.run(false));
        EXPECT_TRUE(probe.has("FlyCap2 : PGR camera is connected"));
    }
    EXPECT_TRUE(has(log(), "set mode 5 4"));
    EXPECT_TRUE(has(log(), "start pulled"));
    EXPECT_FLOAT_EQ(ui_->framerate_real, 60.0f);
    // The first frame, mono 8 as it comes (8 x 4).
    EXPECT_EQ(cap._format_src.load(), qvk::RED_INT8);
    EXPECT_EQ(cap._src_size_x.load(), 8);
    // A raw frame goes out converted to RGBA.
    set_("frame_code", 0x00400000);
    set_("frame_w", 6);
    cap.update();
    EXPECT_TRUE(has(log(), "convert 0x400000 to 0x40000002")) << log();
    EXPECT_EQ(cap._format_src.load(), qvk::RGBA_INT8);
    EXPECT_EQ(cap._src_size_x.load(), 6);
    // A time-out is silent; another error is said each time.
    struct retrieve_case {
        int error;
        bool said;
    } const retrieves[] = {{18, false}, {7, true}};
    for (const retrieve_case& r : retrieves) {
        set_("retrieve_error", r.error);
        print_probe probe;
        cap.update();
        EXPECT_EQ(probe.has("FlyCap2, error retrieving buffer (fake error"), r.said) << r.error;
        EXPECT_TRUE(cap.b_open);
    }
    // A camera no longer connected is closed at the next frame.
    set_("retrieve_error", 4);
    cap.update();
    EXPECT_TRUE(cap.b_open);
    cap.update();
    EXPECT_FALSE(cap.b_open);
    EXPECT_TRUE(has(log(), "disconnect"));
    EXPECT_TRUE(g_flycap2.captures.empty());
}

TEST_F(FlyCapture2Library, AStreamedCameraDeliversFromTheLibrarysThread)
{
    c_capture_flycap2& cap = open_capture();
    ui_->resolution = 4;  // "640x480 RGB"
    set_("frame_w", 16);
    ASSERT_TRUE(cap.run(true));
    EXPECT_TRUE(cap.b_streaming);
    EXPECT_TRUE(has(log(), "start streamed"));
    EXPECT_TRUE(wait_for([&] { return cap._src_size_x.load() == 16; }));
    cap.stop();
    EXPECT_FALSE(cap.b_running);
    EXPECT_TRUE(has(log(), "stop"));
    cap.close_specific();
    EXPECT_TRUE(has(log(), "disconnect"));
}

// A streamed camera unplugged while it runs is closed at the next frame:
// with no frame retrieve to tell it gone, the camera is asked.
TEST_F(FlyCapture2Library, AStreamedCameraUnpluggedIsClosedAtTheNextFrame)
{
    c_capture_flycap2& cap = open_capture();
    ASSERT_TRUE(cap.b_open);
    set_("unplug_after", 3);
    ASSERT_TRUE(cap.run(true));
    ASSERT_TRUE(wait_for([&] { return has(log(), "unplugged"); })) << log();
    cap.update();
    EXPECT_FALSE(cap.b_open);
    EXPECT_FALSE(cap.b_running);
    EXPECT_TRUE(has(log(), "unplugged\nstop\ndisconnect")) << log();
    EXPECT_TRUE(g_flycap2.captures.empty());
}

TEST_F(FlyCapture2Library, ModesAndTheirFailures)
{
    struct mode_case {
        INT32 resolution, pixel_format, x_res, y_res, x_offset;
        long mode_back, unsupported;
        bool runs;
        const char* logged;  // in the library's log ("" for none)
        const char* line;    // printed ("" for none beyond the connected line)
        INT32 width;         // the stream's width when it runs
    } const cases[] = {
        // Format7 asks at most the camera's width; the offsets go as given.
        {23, 0, 4000, 100, 8, -1, 0, true, "format7 8 0 1280 100 0x80000000", "", 8},
        // A Format7 pixel format without a conversion target fails silently.
        {23, 4, 640, 480, 0, -1, 0, false, "format7 0 0 640 480 0x40000000", "", 0},
        {5, 0, 0, 0, 0, 30, 0, false, "set mode 5", "c_capture_flycap2::set_video_mode() Unknown Format", 0},
        {5, 0, 0, 0, 0, -1, 1, false, "mode info 5", "FlyCap2, VideoMode not supported (fake error 0)", 0},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.resolution * 100 + c.pixel_format);
        reset_();
        delete capture_;
        delete ui_;
        c_capture_flycap2& cap = open_capture();
        ui_->resolution = c.resolution;
        ui_->pixel_format = c.pixel_format;
        ui_->x_res = c.x_res;
        ui_->y_res = c.y_res;
        ui_->x_offset = c.x_offset;
        set_("mode_back", c.mode_back);
        set_("unsupported", c.unsupported);
        print_probe probe;
        EXPECT_EQ(cap.run(false), c.runs);
        EXPECT_TRUE(has(log(), c.logged)) << log();
        EXPECT_TRUE(probe.has("FlyCap2 : PGR camera is connected"));
        if (c.line[0] != 0) {
            EXPECT_TRUE(probe.has(c.line)) << c.line;
        } else if (!c.runs) {
            EXPECT_FALSE(probe.has("FlyCap2,"));
        }
        if (c.runs) {
            EXPECT_EQ(cap._src_size_x.load(), c.width);
        }
        EXPECT_TRUE(cap.b_open) << "a failed run leaves it open";
        EXPECT_EQ(has(log(), "config buffers"), c.runs) << "configured only once the mode is set";
    }
}

// A camera past the count, or a GigE camera whose GigE context cannot be
// made, is not opened: one line, nothing connected, no context left.
TEST_F(FlyCapture2Library, ACameraThatCannotBeConnectedIsNotOpened)
{
    struct refused_case {
        INT32 index;
        long gige, gige_context_error;
        const char* line;
        const char* destroyed;  // the library's last line
    } const cases[] = {
        {1, 0, 0, "FlyCap2, error connecting camera 1 (fake error 12)", "destroy context\n"},
        {0, 1, 7, "FlyCap2, error creating a context (fake error 7)", "destroy context\ncreate gige context\n"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_();
        set_("cameras", 1);
        set_("gige", c.gige);
        set_("gige_context_error", c.gige_context_error);
        c_capture_flycap2 cap;
        print_probe probe;
        EXPECT_EQ(cap.open_specific(c.index, 30, nullptr), -1);
        EXPECT_TRUE(probe.has(c.line));
        EXPECT_FALSE(cap.b_open);
        EXPECT_FALSE(has(log(), "connect 4200")) << log();
        const std::string text = log();
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), std::strlen(c.destroyed))), c.destroyed) << text;
        EXPECT_TRUE(g_flycap2.captures.empty());
    }
}

// The release pass closes the open cameras before the library goes; the
// capture objects stay with their owners, which delete them later.
TEST_F(FlyCapture2Library, TheReleasePassClosesOpenCamerasAndLeavesThemToTheirOwners)
{
    c_capture_flycap2& cap = open_capture();
    ui_->resolution = 5;
    ASSERT_TRUE(cap.run(false));
    capture_release_ptgrey();
    EXPECT_FALSE(cap.b_open);
    EXPECT_FALSE(cap.b_running);
    EXPECT_TRUE(has(log(), "stop\ndisconnect"));
    EXPECT_TRUE(g_flycap2.captures.empty());
    cap.update();  // a closed camera does nothing
    EXPECT_FALSE(cap.b_open);
}

// The settings object's properties reach the camera when they change: the
// fractions become values in the camera's range, value B only for white
// balance, a one-push request only with another change when the camera has
// no one-push, and each pushed property is read back into both records.
TEST_F(FlyCapture2Library, ChangedPropertiesArePushedAndReadBack)
{
    c_capture_flycap2& cap = open_capture();
    EXPECT_EQ(cap.properties[2].type, 0);  // brightness
    EXPECT_TRUE(cap.properties[2].exist);
    EXPECT_FALSE(cap.properties[2].onepush_ok);
    EXPECT_FALSE(cap.properties[10].exist);  // temperature: absent
    EXPECT_STREQ(cap.properties[2].value_abs_unit.c_str(), "ms");
    ui_->resolution = 5;
    ui_->settings_active = true;
    ASSERT_TRUE(cap.run(false));
    EXPECT_FALSE(has(log(), "set property")) << "nothing active";
    st_flycap2_property& brightness = ui_->properties[2];
    st_flycap2_property& white = ui_->properties[5];
    brightness.active = true;
    brightness.value = 0.25f;
    brightness.valueb = 0.5f;
    brightness.onoff = true;
    white.active = true;
    white.value = 0.5f;
    white.valueb = 0.75f;
    ui_->properties[10].active = true;  // absent: never pushed
    cap.update();
    EXPECT_TRUE(has(log(), "set property 0 a 250 b 0 on 1 auto 0 push 0")) << log();
    EXPECT_TRUE(has(log(), "set property 3 a 500 b 750 on 0 auto 0 push 0")) << log();
    EXPECT_FALSE(has(log(), "set property 17"));
    EXPECT_EQ(brightness.value_int, 250);
    EXPECT_FLOAT_EQ(brightness.value_abs, 25.0f);
    EXPECT_EQ(brightness.value_int_max, 1000u);
    EXPECT_TRUE(brightness.exist);
    // Unchanged: nothing more is sent.
    const std::string before = log();
    cap.update();
    EXPECT_EQ(log(), before);
    // A one-push request alone counts only where the camera has one-push.
    brightness.onepush_trig = true;
    white.onepush_trig = true;
    cap.update();
    EXPECT_TRUE(has(log(), "set property 3 a 500 b 750 on 0 auto 0 push 1")) << log();
    EXPECT_FALSE(white.onepush_trig);
    EXPECT_TRUE(brightness.onepush_trig) << "not sent alone";
    brightness.value = 0.5f;
    cap.update();
    EXPECT_TRUE(has(log(), "set property 0 a 500 b 0 on 1 auto 0 push 1")) << log();
    EXPECT_FALSE(brightness.onepush_trig);
    // A refused property is said once per change.
    set_("set_error0", 9);
    brightness.value = 0.75f;
    print_probe probe;
    cap.update();
    cap.update();
    EXPECT_EQ(probe.count("FlyCapture2, error setting property (fake error 9)"), 1);
}

// A camera is told GigE or not by its interface type: a GigE one is
// connected on a GigE context (the finding context destroyed first), runs in
// Format7 whatever the resolution asked, and its 4 transport properties are
// read at open; another one has none readable or writable.
TEST_F(FlyCapture2Library, GigECamerasAreConnectedOnAGigEContext)
{
    struct interface_case {
        bool gige;
        const char* connect;  // the connection's line in the library's log
        INT32 interface_kind;
        const char* mode;  // the mode's line once run
    } const cases[] = {
        {false, "interface 4200 1\nconnect 4200\n", 1, "set mode 5 0"},
        {true, "interface 4200 3\ndestroy context\ncreate gige context\nconnect 4200 gige\n", 3, "format7 0 0 640"},
    };
    for (const interface_case& c : cases) {
        SCOPED_TRACE(c.gige ? "gige" : "usb");
        reset_();
        delete capture_;
        delete ui_;
        set_("gige", c.gige ? 1 : 0);
        c_capture_flycap2& cap = open_capture();
        ASSERT_TRUE(cap.b_open);
        EXPECT_EQ(cap.b_gige, c.gige);
        EXPECT_EQ(ui_->interface_kind, c.interface_kind);
        EXPECT_TRUE(has(log(), c.connect)) << log();
        EXPECT_EQ(has(log(), "gige"), c.gige) << log();
        for (INT32 k = 0; k < c_flycap2_ui::GIGE_NB; k++) {
            const st_flycap2_gige_property& g = cap.gige_properties[k];
            EXPECT_EQ(g.type, k);
            EXPECT_EQ(g.readable, c.gige) << k;
            EXPECT_EQ(g.writable, c.gige && k != 0) << k;
            EXPECT_EQ(g.value_int_max, c.gige ? (k == 2 ? 9000u : 1000u) : 0u) << k;
            EXPECT_EQ(g.value_int, c.gige ? 100 : 0) << k;
        }
        ui_->resolution = 5;  // "640x480 Y8", asked of a GigE camera too
        ui_->pixel_format = 0;
        ui_->x_res = 640;
        ui_->y_res = 480;
        ASSERT_TRUE(cap.run(false));
        EXPECT_TRUE(has(log(), c.mode)) << log();
        EXPECT_EQ(cap._format_src.load(), qvk::RED_INT8);
        cap.close_specific();
        EXPECT_TRUE(has(log(), c.gige ? "disconnect\ndestroy gige context" : "disconnect\ndestroy context"));
    }
}

// The configuration goes to the camera once its mode is set and before the
// capture starts: ten buffers, no notification count, a 1 ms grab time-out,
// frames dropped when late, any bus speed, the bandwidth allocation left to
// the camera, the rest zero. Its answer does not stop the run.
TEST_F(FlyCapture2Library, TheCaptureConfigurationIsSetBeforeTheStart)
{
    const char* const config =
        "config buffers 10 notify 0 0 timeout 1 grab 0 fast 0 speeds 13 13 bandwidth 3 register 0 0\n";
    struct config_case {
        bool streamed;
        long error;
        const char* start;
    } const cases[] = {{false, 0, "start pulled"}, {true, 0, "start streamed"}, {false, 5, "start pulled"}};
    for (const config_case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.error));
        reset_();
        delete capture_;
        delete ui_;
        set_("config_error", c.error);
        c_capture_flycap2& cap = open_capture();
        ui_->resolution = 5;
        print_probe probe;
        ASSERT_TRUE(cap.run(c.streamed));
        const std::string text = log();
        const size_t mode_at = text.find("set mode 5"), config_at = text.find(config),
                     start_at = text.find(c.start);
        ASSERT_NE(config_at, std::string::npos) << text;
        EXPECT_LT(mode_at, config_at) << text;
        EXPECT_LT(config_at, start_at) << text;
        EXPECT_EQ(text.find(config, config_at + 1), std::string::npos) << "once";
        EXPECT_FALSE(probe.has("FlyCap2, error")) << "its answer is not said";
        cap.stop();
    }
}

// A GigE camera's transport properties reach it when they change and the
// camera can write them: the fraction becomes a value of the property's
// range, the value read back goes into the settings object; a read-only or
// inactive one, or any on a camera that is not GigE, is never sent; a
// refused one is said once per change.
TEST_F(FlyCapture2Library, GigETransportPropertiesArePushedAndReadBack)
{
    struct gige_case {
        bool gige;
        INT32 position;
        bool active;
        FLOAT32 value;
        long refused;      // the library's error for this type, 0 for none
        const char* sent;  // the library's line, null when nothing is sent
        INT32 value_int;   // read back into the settings object when sent
    } const cases[] = {
        {true, 1, true, 0.25f, 0, "set gige 1 250", 250},
        {true, 2, true, 0.5f, 0, "set gige 2 4788", 4788},  // 576 + (9000 - 576) / 2
        {true, 3, true, 1.0f, 0, "set gige 3 1000", 1000},
        {true, 3, true, 0.75f, 9, "set gige 3 750", 100},  // refused: the camera keeps its value
        {true, 0, true, 0.5f, 0, nullptr, 0},               // heartbeat: read-only
        {true, 3, false, 0.5f, 0, nullptr, 0},              // not driven by the user
        {false, 1, true, 0.5f, 0, nullptr, 0},              // not a GigE camera
    };
    for (const gige_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + (c.gige ? " gige" : " usb") + (c.active ? " active" : ""));
        reset_();
        delete capture_;
        delete ui_;
        set_("gige", c.gige ? 1 : 0);
        set_(("gige_error" + std::to_string(c.position)).c_str(), c.refused);
        c_capture_flycap2& cap = open_capture();
        ui_->resolution = 5;
        ui_->x_res = 640;
        ui_->y_res = 480;
        ui_->settings_active = true;
        ASSERT_TRUE(cap.run(false));
        st_flycap2_gige_property& u = ui_->gige_properties[c.position];
        u.active = c.active;
        u.value = c.value;
        print_probe probe;
        cap.update();
        cap.update();  // unchanged: not sent again
        const std::string text = log();
        if (c.sent == nullptr) {
            EXPECT_FALSE(has(text, "set gige")) << text;
            EXPECT_FALSE(u.writable);
            continue;
        }
        EXPECT_TRUE(has(text, std::string(c.sent) + "\n")) << text;
        EXPECT_EQ(text.find("set gige"), text.rfind("set gige")) << "once: " << text;
        EXPECT_EQ(u.value_int, c.value_int);
        EXPECT_TRUE(u.readable);
        EXPECT_TRUE(u.writable);
        EXPECT_EQ(u.value_int_max, c.position == 2 ? 9000u : 1000u);
        EXPECT_EQ(probe.count("FlyCapture2, error setting property (fake error 9)"), c.refused ? 1 : 0);
    }
}
