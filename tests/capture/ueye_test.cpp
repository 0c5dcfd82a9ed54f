// The uEye kind on stand-in libraries built from its binding's name
// tables: the settings object's fresh values and value conversion, the
// binding's all-or-nothing load (an absent library, one lacking a required
// entry, one with only the called entries), the camera's open with its
// firmware retry, area and colour modes, frames from the capture thread,
// the settings sent at run, on the defaults trigger and for colour models,
// and AVI recording with and without the tools library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "capture/capture_ueye.h"
#include "capture/ueye_dll.h"
#include "capture/ueye_ui.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/params.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The variant selects the folder while the file name stays the same: "ueye_lack_one" gives
// fake_ueye_lack_one/libueye_api.so.1. Different paths let the loader treat the variants as
// different libraries.
std::string fake_path(const char* variant)
{
    return std::string(QVK_BINARY_DIR) + "/fake_" + variant + "/libueye_api.so.1";
}

// Polls every 2 ms until the condition holds or the time is up. The condition is tested before the
// clock, so one that is already true succeeds whatever the limit. The steady clock keeps the limit
// unaffected by changes to the system time.
template <class F>
bool wait_for(F done, double seconds = 20.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool library_open(const std::string& path)
{
    // RTLD_NOLOAD returns a handle only when the library is already in the process. That handle
    // counts as a reference, so it has to be closed again or the question itself would keep the
    // library open.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr)
        dlclose(h);
    return h != nullptr;
}

// The binding pointed at a stand-in (or at the real name), its controls
// held open for the case, and the process-wide uEye state put back.
class Ueye : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_api_ = ueye_api().name;
        saved_tools_ = ueye_tools().name;
    }
    // The order matters. The capture goes first because it points at the settings object and its
    // close calls into the library; the library is unloaded next, and the control handle is closed
    // last. The pointers are nulled because several cases call TearDown and SetUp themselves
    // between rows, after which the test framework calls TearDown once more.
    void TearDown() override
    {
        delete capture_;
        capture_ = nullptr;
        delete ui_;
        ui_ = nullptr;
        ueye_library_unload();
        ueye_api().name = saved_api_;
        ueye_tools().name = saved_tools_;
        // Unloading the library keeps the camera count, so it has to be zeroed separately or the
        // next case would start with this one's cameras.
        ueye_camera_nb = 0;
        if (control_ != nullptr)
            dlclose(control_);
        control_ = nullptr;
        object_model_test::TearDown();
    }
    // Points the binding at a stand-in and resets it; loads it when asked.
    void use_fake(const char* variant, bool load = true)
    {
        // The binding receives a pointer into this string, so the path is kept in a member that
        // lives until TearDown has restored the old name.
        path_ = fake_path(variant);
        control_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(control_, nullptr) << dlerror();
        reset_ = reinterpret_cast<void (*)()>(dlsym(control_, "qvk_fake_ueye_reset"));
        set_ = reinterpret_cast<void (*)(const char*, int)>(dlsym(control_, "qvk_fake_ueye_set"));
        log_ = reinterpret_cast<const char* (*)()>(dlsym(control_, "qvk_fake_ueye_log"));
        clear_ = reinterpret_cast<void (*)()>(dlsym(control_, "qvk_fake_ueye_clear_log"));
        ASSERT_TRUE(reset_ && set_ && log_ && clear_);
        reset_();
        ueye_api().name = path_.c_str();
        if (load) {
            // The load prints to stdout. The text is captured and shown only if the load fails.
            CaptureStdout();
            ueye_library_load();
            const std::string out = GetCapturedStdout();
            ASSERT_TRUE(ueye_api_loaded) << out;
        }
    }
    // A capture with a fresh settings object.
    c_capture_ueye& make_capture()
    {
        // The fixture owns both objects and holds one pair at a time, so call this once between
        // SetUp and TearDown. A second call would overwrite the pointers that TearDown deletes.
        ui_ = new c_ueye_ui();
        capture_ = new c_capture_ueye();
        capture_->ui = ui_;
        return *capture_;
    }
    std::string log() const { return log_(); }

    C_PCHAR saved_api_ = nullptr;
    C_PCHAR saved_tools_ = nullptr;
    std::string path_;
    void* control_ = nullptr;
    void (*reset_)() = nullptr;
    void (*set_)(const char*, int) = nullptr;
    const char* (*log_)() = nullptr;
    void (*clear_)() = nullptr;
    c_ueye_ui* ui_ = nullptr;
    c_capture_ueye* capture_ = nullptr;
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(Ueye, FreshSettingsObject)
{
    c_ueye_ui ui;
    EXPECT_TRUE(ui.size_max);
    EXPECT_EQ(ui.pixel_format, 0);
    EXPECT_EQ(ui.size_x, 640);
    EXPECT_EQ(ui.size_y, 480);
    EXPECT_EQ(ui.offset_x, 0);
    EXPECT_EQ(ui.offset_y, 0);
    EXPECT_FLOAT_EQ(ui.framerate, 25.0f);
    EXPECT_FALSE(ui.use_native_val);
    // With every one of these switches off, a fresh object asks for none of the optional settings.
    // The case that checks what run sends depends on this.
    for (bool on : {ui.exposure_time_use, ui.blacklevel_use, ui.color_temperature_use, ui.hardware_use, ui.gamma_use,
                    ui.rgb_color_model_use, ui.saturation_uv_use, ui.src_gain_use, ui.auto_shutter})
        EXPECT_FALSE(on);
    EXPECT_EQ(ui.auto_shutter_ref, 128);
    EXPECT_EQ(ui.auto_shutter_max, 255);
    EXPECT_EQ(ui.auto_shutter_speed, 50);
    EXPECT_EQ(ui.auto_shutter_hysteresis, 2);
    EXPECT_EQ(ui.auto_shutter_decimation, 4);
    c_param* format = ui._params.get_param_by_name("pixel_format");
    ASSERT_NE(format, nullptr);
    o_str text;
    format->get_value_as_str(text);
    EXPECT_STREQ(text.c_str(), "Raw 8 bit");
    EXPECT_EQ(ui._params.nb, c_ueye_ui::PARAM_NB);
    EXPECT_STREQ(c_ueye_ui::get_factory()->short_name.c_str(), "cap_ueye");
}

// The capture's writers land in the read-only rows they name.
TEST_F(Ueye, ReadOutWritersFillTheirRows)
{
    c_ueye_ui ui;
    // The fourth argument differs between the writers: for the pixel clock it is the default (24),
    // for the frame rate the interval (0.25). Mostly distinct values make a mixed-up argument land
    // visibly in the wrong row.
    ui.set_camera_info("4002", "IDS", "v1", "2020-01-02", 7, 5);
    ui.set_sensor_info("UI124x", 1280, 1024, true, true, false, true, false, true);
    ui.set_pixel_clock_read(30, 5, 43, 24);
    ui.set_framerate_read(25.5, 0.5, 60, 0.25);
    ui.set_exposure_time_read(10.5, 0.1, 100, 0.05, 33.3);
    ui.set_blacklevel_read(true, false, 90, 1, 255, 2, 100);
    ui.set_color_temperature_read(5000, 2000, 9000, 10, 6500);
    ui.set_gamma_read(160, 1, 1000, 100);
    // One call fills the minimum, maximum and default of both the u and the v rows, whereas
    // set_saturation_read takes a separate value for each, 110 and 120.
    ui.set_saturation_range(0, 200, 100);
    ui.set_saturation_read(110, 120);
    ui.set_src_gain_read(true, 12, 0, 63, 1, 8);
    struct number_row {
        const char* name;
        double want;
    };
    const number_row numbers[] = {
        {"camera_id", 7}, {"camera_type", 5}, {"sensor_width", 1280}, {"sensor_heigth", 1024},
        {"sensor_is_bayer", 1}, {"sensor_gain_master", 1}, {"sensor_gain_red", 0}, {"sensor_gain_blue", 1},
        {"sensor_gain_green", 0}, {"sensor_global_shutter", 1}, {"pixel_clock_val", 30}, {"pixel_clock_min", 5},
        {"pixel_clock_max", 43}, {"pixel_clock_default", 24}, {"framerate_val", 25.5}, {"framerate_min", 0.5},
        {"framerate_max", 60}, {"framerate_interval", 0.25}, {"exposure_time_val", 10.5},
        {"exposure_time_min", 0.1}, {"exposure_time_max", 100}, {"exposure_time_interval", 0.05},
        {"exposure_time_default", 33.3}, {"blacklevel_auto_present", 1}, {"blacklevel_offset_present", 0},
        {"blacklevel_offset_val", 90}, {"blacklevel_offset_min", 1}, {"blacklevel_offset_max", 255},
        {"blacklevel_offset_interval", 2}, {"blacklevel_offset_default", 100}, {"color_temperature_val", 5000},
        {"color_temperature_min", 2000}, {"color_temperature_max", 9000}, {"color_temperature_interval", 10},
        {"color_temperature_default", 6500}, {"gamma_val", 160}, {"gamma_min", 1}, {"gamma_max", 1000},
        {"gamma_default", 100}, {"saturation_u_val", 110}, {"saturation_u_min", 0}, {"saturation_u_max", 200},
        {"saturation_u_default", 100}, {"saturation_v_val", 120}, {"saturation_v_min", 0},
        {"saturation_v_max", 200}, {"saturation_v_default", 100}, {"src_gain_present", 1}, {"src_gain_val", 12},
        {"src_gain_min", 0}, {"src_gain_max", 63}, {"src_gain_interval", 1}, {"src_gain_default", 8},
    };
    for (const number_row& r : numbers) {
        c_param* p = ui._params.get_param_by_name(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        // Rows of every type are read as double, with flags as 1 or 0. Values such as 0.1 and 33.3
        // would fail this comparison if they had passed through a float.
        EXPECT_DOUBLE_EQ(p->get_value_as_double(), r.want) << r.name;
    }
    struct text_row {
        const char* name;
        const char* want;
    };
    const text_row texts[] = {{"camera_serial", "4002"},  {"camera_manufacturer", "IDS"},
                              {"camera_version", "v1"},   {"camera_date", "2020-01-02"},
                              {"sensor_name", "UI124x"}};
    for (const text_row& r : texts) {
        c_param* p = ui._params.get_param_by_name(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        o_str text;
        p->get_value_as_str(text);
        EXPECT_STREQ(text.c_str(), r.want) << r.name;
    }
}

TEST_F(Ueye, SettingValueRows)
{
    struct row {
        bool native;
        bool unsigned_form;
        FLOAT32 x;
        INT32 min, max, want;
    };
    // Without native values, x is a fraction of the range: 0.5 over 10 to 20 gives 15, and 0.5
    // over 0 to 255 gives 127.5, cut to 127. With native values x is the setting itself, so 12.9
    // gives 12. Results are held within the range. In the unsigned form a native -1 ends at the
    // maximum, 43, while -5 in the signed form ends at the minimum. 3e30 does not fit an INT32 and
    // must still give 255.
    const row rows[] = {
        {false, false, 0.5f, 0, 255, 127}, {false, false, -3, 0, 255, 0},   {false, false, 7, 0, 255, 255},
        {false, false, 0.5f, 10, 20, 15},  {true, false, 300, 0, 255, 255}, {true, false, 12.9f, 0, 255, 12},
        {true, false, -5, 0, 255, 0},      {true, true, -1, 5, 43, 43},     {true, true, 30, 5, 43, 30},
        {true, true, 2, 5, 43, 5},         {false, true, -1, 5, 43, 5},     {true, false, 3e30f, 0, 255, 255},
    };
    c_ueye_ui ui;
    for (const row& r : rows) {
        ui.use_native_val = r.native;
        const INT32 got = r.unsigned_form ? ui.setting_value_unsigned(r.x, r.min, r.max)
                                          : ui.setting_value(r.x, r.min, r.max);
        EXPECT_EQ(got, r.want) << "native " << r.native << " unsigned " << r.unsigned_form << " x " << r.x;
    }
    ui.use_native_val = false;
    EXPECT_DOUBLE_EQ(ui.setting_value_double(0.25f, 0, 100), 25.0);
    ui.use_native_val = true;
    // The native form drops the fraction even though the result is a double: 12.9 becomes 12.0.
    EXPECT_DOUBLE_EQ(ui.setting_value_double(12.9f, 0, 100), 12.0);
}

TEST_F(Ueye, AbsentLibraryCountsNoCamera)
{
    // A bare file name makes the loader search its usual places, so this case expects a machine on
    // which the library is not installed.
    ueye_api().name = "libueye_api.so.1";
    CaptureStdout();
    ueye_library_load();
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "# Bad NewS ---> # uEye : Could not load libueye_api.so.1")) << out;
    EXPECT_FALSE(has(out, "ERR->")) << "a machine without the SDK is not in error\n" << out;
    EXPECT_FALSE(ueye_api_loaded);
    EXPECT_EQ(c_capture_ueye::do_enum(0), 0);
    EXPECT_FALSE(ueye_api().is_loaded());
}

TEST_F(Ueye, StubLackingARequiredEntryIsFreed)
{
    // The load is left to the case, because use_fake would assert that it succeeds and here it has
    // to fail.
    use_fake("ueye_lack_one", false);
    // The control handle has to go first. While it was open the library would stay in the process,
    // and library_open below could not tell whether the binding had released it.
    dlclose(control_);
    control_ = nullptr;
    CaptureStdout();
    ueye_library_load();
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "Could not find method is_ExitCamera")) << out;
    EXPECT_TRUE(has(out, "!!! ERR-> # uEye : Could not load " + path_)) << out;
    EXPECT_FALSE(ueye_api_loaded);
    EXPECT_FALSE(ueye_api().is_loaded());
    EXPECT_FALSE(library_open(path_)) << "the library stays open";
    // is_InitCamera is not the entry reported missing, yet its slot is empty too: a failed load
    // leaves no partial binding behind.
    EXPECT_EQ(ueye_api().entry(UEYE_E_is_InitCamera), nullptr);
}

TEST_F(Ueye, OnlyTheCalledEntriesAreRequired)
{
    use_fake("ueye_no_bind");
    EXPECT_EQ(ueye_camera_nb, 1);
    EXPECT_EQ(ueye_api().entry(UEYE_E_is_EnableDDOverlay), nullptr);
    ueye_library_unload();
    EXPECT_FALSE(ueye_api_loaded);
    EXPECT_EQ(ueye_camera_nb, 1) << "the count found at load is kept";
}

TEST_F(Ueye, FirmwareUploadRetries)
{
    struct row {
        int duration;
        int seconds;
    };
    // The duration is in milliseconds and the message in seconds, so 40000 is announced as 40. A
    // duration of 0 is announced as 25 seconds.
    for (const row& r : {row{0, 25}, row{40000, 40}}) {
        use_fake("ueye");
        set_("firmware", 1);
        set_("duration", r.duration);
        c_capture_ueye& cam = make_capture();
        CaptureStdout();
        EXPECT_EQ(cam.open_specific(0, 25, nullptr), 0);
        const std::string out = GetCapturedStdout();
        EXPECT_TRUE(has(out, "# uEye : This camera requires a new firmware. The upload will take about " +
                                 std::to_string(r.seconds) + " seconds. Please wait ..."))
            << out;
        // The refused first call, with 0, is followed by exactly one more, with 65536, and the
        // open then succeeds.
        EXPECT_TRUE(has(log(), "is_InitCamera 0\nis_InitCamera 65536\n")) << log();
        EXPECT_EQ(cam.open_specific(0, 25, nullptr), -1) << "open twice";
        // A full teardown and setup gives the next row a new camera and binding. The closing SetUp
        // also leaves a valid state for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(Ueye, CameraThatCanNotOpen)
{
    use_fake("ueye");
    // Unlike the firmware answer, this error is not recovered from: the open prints the code,
    // returns -1 and leaves b_open false.
    set_("init_fail", 3);
    c_capture_ueye& cam = make_capture();
    CaptureStdout();
    EXPECT_EQ(cam.open_specific(0, 25, nullptr), -1);
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "# uEye : No camera could be opened : error 3")) << out;
    EXPECT_FALSE(cam.b_open);
}

TEST_F(Ueye, AreaOfInterestAtOpen)
{
    struct row {
        bool size_max;
        int format_status;
        const char* want;
    };
    // The logged area reads offset x, offset y, width, height. With size_max on, the sizes and
    // offsets set below are ignored and the area starts at 0 0: 1280 by 1024 normally, 1600 by
    // 1200 when the format status is -1. With it off, 16 8 320 200 comes straight from the
    // settings.
    const row rows[] = {
        {true, 0, "is_AOI 1 0 0 1280 1024"},
        {true, -1, "is_AOI 1 0 0 1600 1200"},
        {false, 0, "is_AOI 1 16 8 320 200"},
    };
    for (const row& r : rows) {
        use_fake("ueye");
        set_("image_format_status", r.format_status);
        c_capture_ueye& cam = make_capture();
        ui_->size_max = r.size_max;
        ui_->size_x = 320;
        ui_->size_y = 200;
        ui_->offset_x = 16;
        ui_->offset_y = 8;
        CaptureStdout();
        EXPECT_EQ(cam.open_specific(0, 25, nullptr), 0);
        GetCapturedStdout();
        EXPECT_TRUE(has(log(), r.want)) << r.want << "\n" << log();
        TearDown();
        SetUp();
    }
}

TEST_F(Ueye, ColourModesAndFramesFromTheThread)
{
    struct row {
        INT32 option, sdk_mode, format, bits;
    };
    // Each row links the option in the settings to the mode number sent to the library, the
    // program's pixel format and the bits per pixel of the image memory. Option 2, for example,
    // sends mode 129, delivers BGR_INT8 and allocates 24 bits.
    const row rows[] = {
        {0, 11, qvk::RED_INT8, 8},   {1, 6, qvk::RED_INT8, 8},     {2, 129, qvk::BGR_INT8, 24},
        {3, 1, qvk::RGB_INT8, 24},   {4, 128, qvk::BGRA_INT8, 32}, {5, 0, qvk::RGBA_INT8, 32},
    };
    for (const row& r : rows) {
        use_fake("ueye");
        c_capture_ueye& cam = make_capture();
        ui_->pixel_format = r.option;
        CaptureStdout();
        ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
        ASSERT_TRUE(cam.run(true));
        GetCapturedStdout();
        EXPECT_TRUE(has(log(), "is_SetColorMode " + std::to_string(r.sdk_mode) + "\n")) << log();
        EXPECT_TRUE(has(log(), "is_AllocImageMem 1280 1024 " + std::to_string(r.bits) + "\n")) << log();
        EXPECT_EQ(cam._format_src.load(), r.format) << "option " << r.option;
        // Frames arrive from the capture thread in its own time, so the case waits for a third one
        // instead of checking at once.
        EXPECT_TRUE(wait_for([&] { return cam.frames_delivered.load() > 2; })) << "option " << r.option;
        cam.close_specific();
        EXPECT_EQ(cam.thread, nullptr);
        EXPECT_TRUE(has(log(), "is_StopLiveVideo\n")) << log();
        EXPECT_TRUE(has(log(), "is_ExitCamera\n")) << log();
        // Clearing the log between the two closes lets the second be judged alone; a camera
        // already released must not be stopped or exited again.
        clear_();
        cam.close_specific();
        EXPECT_EQ(log(), "") << "a second close does nothing";
        TearDown();
        SetUp();
    }
}

TEST_F(Ueye, RunSendsFrameRateAndLowestClockOnly)
{
    use_fake("ueye");
    c_capture_ueye& cam = make_capture();
    CaptureStdout();
    // The open is asked for 30 frames per second, but the rate sent at run is 25, which is the
    // value in the settings object.
    ASSERT_EQ(cam.open_specific(0, 30, nullptr), 0);
    // Drops the calls made by the open, so that the log below holds only what run sends.
    clear_();
    ASSERT_TRUE(cam.run(true));
    GetCapturedStdout();
    const std::string sent = log();
    EXPECT_TRUE(has(sent, "is_SetFrameRate 25\n")) << sent;
    EXPECT_TRUE(has(sent, "is_PixelClock 6 5\n")) << sent;
    // Names followed by a number rule out that one command and leave other uses of the same
    // function allowed. Names without a number rule out the function altogether.
    for (const char* none : {"is_Blacklevel 8", "is_ColorTemperature 0", "is_ColorTemperature 1", "is_Exposure 12",
                             "is_Gamma 1", "is_SetSaturation", "is_DeviceFeature 35", "is_SetGainBoost",
                             "is_SetHardwareGamma", "is_SetAutoParameter", "is_Configuration"})
        EXPECT_FALSE(has(sent, none)) << none << "\n" << sent;
    clear_();
    cam.update();
    EXPECT_EQ(log(), "") << "nothing changed, nothing sent";
    // One switch sends the whole group in a fixed order: 1 for on, then the fresh values for
    // maximum 255, reference 128, speed 50, hysteresis 2 and decimation 4. The log is compared
    // whole, so an extra or reordered call fails too.
    ui_->auto_shutter = true;
    cam.update();
    EXPECT_EQ(log(),
              "is_SetAutoParameter 0x8802 1\nis_SetAutoParameter 0x8004 255\nis_SetAutoParameter 0x8000 128\n"
              "is_SetAutoParameter 0x8010 50\nis_SetAutoParameter 0x8012 2\nis_SetAutoParameter 0x8018 4\n");
}

TEST_F(Ueye, DefaultsTriggerSendsTheEightDefaultsOnce)
{
    use_fake("ueye");
    c_capture_ueye& cam = make_capture();
    CaptureStdout();
    ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
    ASSERT_TRUE(cam.run(true));
    GetCapturedStdout();
    clear_();
    // The trigger is a one-shot: update clears it after sending. The defaults go out even though
    // the switches for the single settings are all off.
    ui_->set_default_trig = true;
    cam.update();
    EXPECT_FALSE(ui_->set_default_trig);
    EXPECT_EQ(log(), "is_Blacklevel 8 90\nis_ColorTemperature 0 6500\nis_Exposure 12 20\nis_Gamma 1 100\n"
                     "is_PixelClock 6 20\nis_ColorTemperature 1 4\nis_SetSaturation 100 100\n"
                     "is_DeviceFeature 35 0\n");
    clear_();
    cam.update();
    EXPECT_EQ(log(), "") << "the next frame sends nothing";
}

TEST_F(Ueye, ColourModelsAsIndexAndValue)
{
    for (INT32 i = 1; i <= 5; i++) {
        // Indexes 1 to 5 stand for single bits, 1, 2, 4, 8 and 16, so index 3 is value 4. An index
        // outside that range falls back to value 1, and a value with none of these bits gives
        // index 6. The value 6 has bits 2 and 4 set, and the lower one decides: index 2.
        EXPECT_EQ(ueye_color_model_value(i), 1 << (i - 1));
        EXPECT_EQ(ueye_color_model_index(1 << (i - 1)), i);
    }
    EXPECT_EQ(ueye_color_model_value(0), 1);
    EXPECT_EQ(ueye_color_model_value(6), 1);
    EXPECT_EQ(ueye_color_model_index(0), 6);
    EXPECT_EQ(ueye_color_model_index(32), 6);
    EXPECT_EQ(ueye_color_model_index(6), 2) << "the first bit set";

    use_fake("ueye");
    c_capture_ueye& cam = make_capture();
    CaptureStdout();
    ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
    ASSERT_TRUE(cam.run(true));
    GetCapturedStdout();
    EXPECT_EQ(ui_->rbg_color_model_default, 3) << "the camera's default 4";
    ui_->rgb_color_model_use = true;
    set_("model_answer", 32);
    struct row {
        INT32 asked;
        const char* sent;
    };
    // The last row asks for 6, which the setting already shows after the answer before it, and a
    // call is still expected.
    for (const row& r : {row{3, "is_ColorTemperature 1 4\n"}, row{0, "is_ColorTemperature 1 1\n"},
                         row{6, "is_ColorTemperature 1 1\n"}}) {
        clear_();
        ui_->rbg_color_model_mode = r.asked;
        cam.update();
        EXPECT_EQ(log(), r.sent) << "asked " << r.asked;
        EXPECT_EQ(ui_->rbg_color_model_mode, 6) << "an answer without a known bit shows Unknown";
    }
}

TEST_F(Ueye, AviRecording)
{
    use_fake("ueye");
    c_capture_ueye& cam = make_capture();
    CaptureStdout();
    ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
    GetCapturedStdout();
    clear_();
    // Without the tools library, opening and starting a recording must both return false and make
    // no isavi call, while the camera itself stays open.
    EXPECT_FALSE(ueye_tools().loaded_flag) << "no tools library on this system";
    EXPECT_FALSE(cam.avi_open(o_str("/tmp/none.avi"), 0.5f));
    EXPECT_FALSE(cam.avi_start());
    EXPECT_FALSE(has(log(), "isavi")) << log();

    // The same stand-in serves as the tools library.
    ueye_tools().name = path_.c_str();
    CaptureStdout();
    ASSERT_TRUE(ueye_tools().load_or_unload());
    GetCapturedStdout();
    ASSERT_TRUE(cam.run(true));
    CaptureStdout();
    EXPECT_TRUE(cam.avi_open(o_str("/tmp/clip.avi"), 0.5f));
    GetCapturedStdout();
    EXPECT_TRUE(cam.avi_start());
    // The frame count is filled in while the recording runs, so it is waited for, not read once.
    EXPECT_TRUE(wait_for([&] { return cam.get_avi_frame_nb() == 9; }));
    EXPECT_FLOAT_EQ(cam.get_avi_size_kib(), 12.5f);
    cam.avi_stop();
    cam.avi_close();
    const std::string sent = log();
    // Matched as one string, so the order counts and no other logged call may come between. The
    // quality 0.5 is sent as 50, the rate 25 comes from the settings, and 11 is the colour mode of
    // the default pixel format.
    EXPECT_TRUE(has(sent, "isavi_InitAVI\nisavi_OpenAVI /tmp/clip.avi\nisavi_SetFrameRate 25\n"
                          "isavi_SetImageQuality 50\nisavi_SetImageSize 11 1280 1024\nisavi_StartAVI\n"))
        << sent;
    EXPECT_TRUE(has(sent, "isavi_StopAVI\nisavi_CloseAVI\nisavi_ExitAVI\n")) << sent;
}

TEST_F(Ueye, CloseJoinsTheThreadAndReportsASlowJoin)
{
    struct row {
        int slow_wait_ms;
        bool reported;
    };
    // The limit in the message is 1000 ms: a wait of 1600 ms exceeds it and must be reported, and
    // no added wait must not be.
    for (const row& r : {row{0, false}, row{1600, true}}) {
        use_fake("ueye");
        c_capture_ueye& cam = make_capture();
        CaptureStdout();
        ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
        // The thread already exists after the open; run has not been called in this case.
        ASSERT_NE(cam.thread, nullptr);
        set_("slow_wait", r.slow_wait_ms);
        // The thread is inside its long wait before the close begins.
        auto get = reinterpret_cast<int (*)(const char*)>(dlsym(control_, "qvk_fake_ueye_get"));
        ASSERT_NE(get, nullptr);
        if (r.slow_wait_ms > 0) {
            // Without this the close could begin before the thread entered its long wait. The join
            // would then be quick and the expected message would be missing.
            EXPECT_TRUE(wait_for([&] { return get("slow_waits_begun") > 0; }));
        }
        cam.close_specific();
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(cam.thread, nullptr);
        EXPECT_FALSE(cam._b_run_thread.load());
        // Comparing with the flag checks both directions. The report does not cut the close short:
        // the thread pointer is null and is_ExitCamera is logged in the slow row as well.
        EXPECT_EQ(has(out, "c_capture_ueye::stop_thread() the capture thread did not end within 1000 ms"), r.reported)
            << out;
        EXPECT_TRUE(has(log(), "is_ExitCamera\n")) << "closed after the join";
        TearDown();
        SetUp();
    }
}
