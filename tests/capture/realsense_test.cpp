// The RealSense kind on the stand-in librealsense2 built from the binding's
// entry table: the enumeration's refusals and listing, the names, the
// settings object, the open by index and by serial number, the streams that
// run asks for, the option pushes, and the library errors after the device
// was chosen (the open fails) and while stopping (reported, still usable).
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "capture/capture_realsense.h"
#include "capture/capture_settings.h"
#include "capture/realsense_enum.h"
#include "capture/realsense_lib.h"
#include "capture/realsense_ui.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Namespace constants, because the binding keeps a bare pointer into this text: the string has to
// outlive each test that loads it.
const std::string stub = std::string(QVK_BINARY_DIR) + "/fake_realsense/librealsense2.so";
const std::string stub_partial = std::string(QVK_BINARY_DIR) + "/fake_realsense_partial/librealsense2.so";

// Binds the stand-in library as the process-wide binding, set up and
// allowed; gives everything back at the end.
class RealSense : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The binding is shared by the whole process, so its own library name is put aside here
        // and restored in TearDown.
        saved_name = dll_realsense.name;
        dll_realsense.name = stub.c_str();
        ASSERT_TRUE(dll_realsense.load());
        realsense_set_up = true;
        realsense_allow = true;
        realsense_load = {};
        scenario = reinterpret_cast<void (*)(int)>(dll_realsense.get_proc("fake_rs_scenario"));
        log = reinterpret_cast<const char* (*)()>(dll_realsense.get_proc("fake_rs_log"));
        fail = reinterpret_cast<void (*)(const char*)>(dll_realsense.get_proc("fake_rs_fail"));
        emit = reinterpret_cast<void (*)(rs2_pipeline*)>(dll_realsense.get_proc("fake_rs_emit"));
        released = reinterpret_cast<int (*)()>(dll_realsense.get_proc("fake_rs_frames_released"));
        ASSERT_TRUE(scenario && log && fail && emit && released);
        // Scenario 1 is the default of these tests, one D400 camera; a test that wants no device
        // asks for 0, one that wants an L500 asks for 2. It has to be chosen before the device is
        // enumerated or opened.
        scenario(1);
        ui = new c_realsense_ui();
    }
    void TearDown() override
    {
        // The settings object goes while the library is still loaded. After the unload the five
        // function pointers lead nowhere, so a test must delete its captures and read the log
        // before it ends.
        delete ui;
        dll_realsense.unload();
        dll_realsense.name = saved_name;
        realsense_set_up = false;
        realsense_allow = false;
        realsense_device_nb = 0;
        realsense_dll_version.set("");
        object_model_test::TearDown();
    }
    // A capture of the settings object, opened on device 0.
    c_capture_realsense* opened()
    {
        // The caller deletes the capture; the settings object stays the fixture's. The size set
        // here is what the depth and infrared streams later ask for. The open is checked with
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        c_capture_realsense* cap = new c_capture_realsense();
        cap->ui = ui;
        cap->set_size(848, 480);
        EXPECT_EQ(cap->open_specific(0, 30, nullptr), 0);
        return cap;
    }
    std::string logged() const { return log(); }

    C_PCHAR saved_name = nullptr;
    c_realsense_ui* ui = nullptr;
    void (*scenario)(int) = nullptr;
    const char* (*log)() = nullptr;
    void (*fail)(const char*) = nullptr;
    void (*emit)(rs2_pipeline*) = nullptr;
    int (*released)() = nullptr;
};

}  // namespace

TEST(RealSenseNames, OptionAndInfoTables)
{
    struct name_case {
        INT32 number;
        const char* name;
    };
    // The cases sit on the edges of the table: 72 is the last name before a gap, 73 and 94 are the
    // ends of that gap, 95 is the count entry, and 96 and -1 lie outside. The trailing spaces
    // belong to the expected names.
    const name_case options[] = {{0, "BACKLIGHT_COMPENSATION"}, {4, "GAIN "}, {10, "ENABLE_AUTO_EXPOSURE "},
                                 {72, "THERMAL_COMPENSATION"},   {73, "Undefined"}, {94, "Undefined"},
                                 {95, "COUNT"},                   {96, "Undefined"}, {-1, "Undefined"}};
    for (const name_case& c : options)
        EXPECT_STREQ(realsense_option_name(c.number), c.name) << c.number;
    const name_case infos[] = {{0, "Name"}, {4, "Unique identifier "}, {10, "Product line "},
                               {13, "IP address for remote camera."}, {14, "Undefined"}, {-1, "Undefined"}};
    for (const name_case& c : infos)
        EXPECT_STREQ(realsense_info_name(c.number), c.name) << c.number;
}

TEST(RealSenseBinding, AllOrNothingAndAbsent)
{
    c_dll_realsense partial(stub_partial.c_str());
    {
        print_probe probe;
        EXPECT_FALSE(partial.load());
        EXPECT_EQ(probe.count("Could not find method rs2_fov"), 1);
        EXPECT_TRUE(probe.has("DLL librealsense2 Found " + std::to_string(c_dll_realsense::ENTRY_NB - 1) +
                              " link(s) of " + std::to_string(c_dll_realsense::ENTRY_NB)));
    }
    c_dll_realsense absent(QVK_BINARY_DIR "/no_such_folder/librealsense2.so.2.54");
    print_probe probe;
    EXPECT_FALSE(absent.load());
    EXPECT_TRUE(probe.has("LoadLibrary error"));
    EXPECT_STREQ(c_dll_realsense().name, "librealsense2.so.2.54");
}

TEST_F(RealSense, WholeStubBindsEveryEntry)
{
    EXPECT_TRUE(dll_realsense.linked);
    // The name of the entry is printed with a failure, so that a null pointer can be traced to its
    // function.
    for (INT32 i = 0; i < c_dll_realsense::ENTRY_NB; i++)
        EXPECT_NE(dll_realsense.entries[i], nullptr) << c_dll_realsense::entry_names[i];
}

TEST_F(RealSense, EnumerationRefusalsAndNoDevice)
{
    // A marker value: both refusals have to return before the version is touched, so the text must
    // still be there after each of them.
    realsense_dll_version.set("before");
    realsense_allow = false;
    {
        print_probe probe;
        EXPECT_EQ(c_capture_realsense::do_enum(), 0);
        EXPECT_TRUE(probe.has("Realsense SDK not allowed : goto to prefs (ctrl F10 then under tracker) to change this."));
        EXPECT_STREQ(realsense_dll_version.c_str(), "before");
    }
    realsense_allow = true;
    realsense_set_up = false;
    {
        print_probe probe;
        EXPECT_EQ(c_capture_realsense::do_enum(), 0);
        EXPECT_TRUE(probe.has("### REALSENSE -> Realsense SDK not initialized,"));
        EXPECT_STREQ(realsense_dll_version.c_str(), "before");
    }
    realsense_set_up = true;
    // With no device the enumeration still reaches the library: the version is replaced and the
    // log level is set although the count is 0.
    scenario(0);
    print_probe probe;
    EXPECT_EQ(c_capture_realsense::do_enum(), 0);
    EXPECT_TRUE(probe.has("### REALSENSE -> Realsense API Version : 2.54.2"));
    EXPECT_TRUE(probe.has("No device connected, please connect a RealSense device"));
    EXPECT_STREQ(realsense_dll_version.c_str(), "2.54.2");
    EXPECT_NE(logged().find("log_to_console 2"), std::string::npos);
}

TEST_F(RealSense, ListingOfOneD400)
{
    print_probe probe;
    EXPECT_EQ(c_capture_realsense::do_enum(), 1);
    EXPECT_EQ(realsense_device_nb, 1);
    EXPECT_TRUE(probe.has("1 Realsense cameras were found"));
    EXPECT_TRUE(probe.has("Camera 0 : Intel RealSense D435 #111"));
    EXPECT_TRUE(probe.has("Product line  : D400 "));
    EXPECT_TRUE(probe.has("Firmware logging : N/A"));
    EXPECT_TRUE(probe.has("Device Intel RealSense D435 #111 has of 2 sensors:"));
    EXPECT_TRUE(probe.has("RS2_OPTION LASER_POWER : fake option : [ 0.0000, 360.0000, 150.0000, 1.0000 ] : 150.0000"));
    EXPECT_TRUE(probe.has("Scale factor for depth sensor is: 0.00100000"));
    EXPECT_TRUE(probe.has("Sensor consists of 3 streams:"));
    EXPECT_TRUE(probe.has("- Infrared # 2"));
    EXPECT_TRUE(probe.has("Profile 1 : Infrared # 1 : Y8 848x480 @ 30 Hz"));
}

TEST_F(RealSense, ListingErrorIsReportedWithTheFailedCall)
{
    // The armed failure hits the named call, which comes after the devices were counted. The
    // listing stops there, but the count of 1 is kept and returned.
    fail("rs2_query_sensors");
    print_probe probe;
    EXPECT_EQ(c_capture_realsense::do_enum(), 1) << "the count found before the error";
    EXPECT_TRUE(probe.has("### REALSENSE -> Can't detect camera"));
    EXPECT_TRUE(probe.has("\terror code is rs2_query_sensors : (fake arguments)"));
}

TEST_F(RealSense, FreshSettingsObject)
{
    EXPECT_STREQ(ui->get_factory()->short_name.c_str(), "cap_realsense");
    EXPECT_EQ(ui->_params.nb, c_realsense_ui::PARAM_NB);
    EXPECT_EQ(ui->l500_laser_power_mw, 30.0f);
    EXPECT_EQ(ui->d400_exposure_time_ms, 8.5f);
    EXPECT_EQ(ui->d400_gain, 16.0f);
    EXPECT_EQ(ui->d400_laser_power_mw, 150.0f);
    EXPECT_TRUE(ui->ir_gpu && ui->rgb_gpu);
    EXPECT_FALSE(ui->ir_left_asked || ui->ir_right_asked || ui->rgb_asked);
    struct text_case {
        const char* row;
        const char* text;
    };
    // Choices are read through their parameter as text, which checks the default index and its
    // list of names together. The two empty rows are filled later, by an open and by an
    // enumeration.
    const text_case texts[] = {{"d400_emiter_mode", "Laser"}, {"rgb_res", "1920x1080"}, {"rgb_fps", "30"},
                               {"l500_ambient_light", "Low Ambient"}, {"model_line", ""}, {"Dll_version", ""}};
    for (const text_case& c : texts) {
        c_param* p = ui->_params.get_param_by_name(c.row);
        ASSERT_NE(p, nullptr) << c.row;
        o_str text;
        p->get_value_as_str(text);
        EXPECT_STREQ(text.c_str(), c.text) << c.row;
    }
    // Both objects exist before the version is set, and both show it afterwards: the row reads the
    // one process-wide string and holds no copy taken at construction.
    c_realsense_ui other;
    realsense_dll_version.set("2.54.2");
    o_str a, b;
    ui->_params.get_param_by_name("Dll_version")->get_value_as_str(a);
    other._params.get_param_by_name("Dll_version")->get_value_as_str(b);
    EXPECT_STREQ(a.c_str(), "2.54.2");
    EXPECT_STREQ(b.c_str(), "2.54.2");
}

TEST_F(RealSense, OpenByIndexAndBySerial)
{
    // A capture on the stack is destroyed at the end of the test body, before TearDown deletes the
    // settings object it points to and unloads the library.
    c_capture_realsense cap;
    cap.ui = ui;
    {
        print_probe probe;
        EXPECT_EQ(cap.open_specific(2, 30, nullptr), -1);
        EXPECT_TRUE(probe.has("Can't open camera 2, only 1 cameras connected"));
        EXPECT_EQ(realsense_device_nb, 1);
        EXPECT_FALSE(cap.b_open);
    }
    // A serial number that matches nothing fails the open even though index 0 exists: there is no
    // falling back to the index.
    const o_str wrong("999"), empty("");
    EXPECT_EQ(cap.open_specific(0, 30, &wrong), -1) << "no device with that serial number";
    EXPECT_EQ(cap.open_specific(0, 30, &empty), 0) << "an empty id chooses by index";
    EXPECT_TRUE(cap.b_open);
    EXPECT_STREQ(cap.device_id.c_str(), "111");
    EXPECT_STREQ(cap._name.c_str(), "Intel RealSense D435");
    EXPECT_TRUE(cap.is_d400);
    EXPECT_STREQ(ui->model_line.c_str(), "D400");
    EXPECT_STREQ(ui->usb.c_str(), "3.2");
    EXPECT_EQ(ui->depth_stream_count, 1);
    EXPECT_EQ(ui->ir_stream_count, 2);
    EXPECT_FLOAT_EQ(ui->depth_unit, 0.001f);
    // Index 5 would be refused with one camera connected, as index 2 was above. The 0 shows that
    // an open capture returns before it looks at the index.
    EXPECT_EQ(cap.open_specific(5, 30, nullptr), 0) << "already open: nothing asked";
    cap.close_specific();
    const o_str serial("111");
    // Now the capture is closed and the index is just as wrong, but the matching serial number
    // decides and the index is ignored.
    EXPECT_EQ(cap.open_specific(5, 30, &serial), 0);
}

TEST_F(RealSense, StreamsAskedByRun)
{
    // Left infrared and colour are asked for, right infrared is not. The two bind values differ so
    // that a mix-up of the streams shows in get_flux_bind.
    ui->ir_left_asked = true;
    ui->ir_left_bind = 5;
    ui->rgb_asked = true;
    ui->rgb_bind = 6;
    ui->rgb_fps = 2;
    ui->rgb_res = 0;
    ui->rgb_cpu = true;
    ui->ir_cpu = false;
    c_capture_realsense* cap = opened();
    EXPECT_EQ(cap->get_flux(1), nullptr) << "before run";
    ASSERT_TRUE(cap->run(true));
    EXPECT_TRUE(cap->b_running);
    const std::string l = logged();
    EXPECT_NE(l.find("enable_device 111"), std::string::npos);
    // The first and second lines take the 848x480 given in opened(). The colour line takes its
    // size from rgb_res 0 and its rate from rgb_fps 2, which is the third rate, 30.
    EXPECT_NE(l.find("enable_stream 1 -1 848x480 1 30"), std::string::npos);
    EXPECT_NE(l.find("enable_stream 3 1 848x480 9 30"), std::string::npos);
    EXPECT_NE(l.find("enable_stream 2 -1 1280x720 7 30"), std::string::npos);
    // The numbers are packed: as right infrared is absent, colour moves up to 2. Three streams
    // make 0 to 2 the valid numbers, so 3 answers nullptr and a bind of 0.
    EXPECT_EQ(cap->get_flux_nb(), 3);
    EXPECT_EQ(cap->get_flux(1), cap->flux_ir_left);
    EXPECT_EQ(cap->get_flux(2), cap->flux_rgb);
    EXPECT_EQ(cap->get_flux(3), nullptr);
    EXPECT_EQ(cap->get_flux_bind(1), 5);
    EXPECT_EQ(cap->get_flux_bind(2), 6);
    EXPECT_EQ(cap->get_flux_bind(0), 0);
    EXPECT_EQ(cap->get_flux_bind(3), 0);
    EXPECT_TRUE(cap->get_flux_cpu(1)) << "stream 1 answers rgb_cpu";
    EXPECT_FALSE(cap->get_flux_cpu(2)) << "stream 2 answers ir_cpu";
    EXPECT_FLOAT_EQ(ui->fov_x, 87.0f);
    // A frame set reaches the capture's thread entry and every frame is
    // released (the four parts and the set).
    emit(cap->pipeline);
    EXPECT_EQ(released(), 5);
    cap->stop();
    EXPECT_EQ(cap->get_flux(1), nullptr) << "after stop";
    EXPECT_FALSE(cap->b_running);
    delete cap;
}

TEST_F(RealSense, ColourSizeAndRateRows)
{
    struct rgb_case {
        INT32 res, fps;
        const char* asked;
    };
    // Each rate index occurs once (0 to 3 give 6, 15, 30 and 60) and each size twice. The 30 that
    // opened() passes has no say in the colour rate, or the first case would end in 30.
    const rgb_case cases[] = {{0, 0, "1280x720 7 6"}, {1, 1, "1920x1080 7 15"}, {0, 2, "1280x720 7 30"},
                              {1, 3, "1920x1080 7 60"}};
    for (const rgb_case& c : cases) {
        ui->rgb_asked = true;
        ui->rgb_res = c.res;
        ui->rgb_fps = c.fps;
        c_capture_realsense* cap = opened();
        ASSERT_TRUE(cap->run(false));
        EXPECT_NE(logged().find(std::string("enable_stream 2 -1 ") + c.asked), std::string::npos) << c.asked;
        delete cap;
        scenario(1);
    }
}

TEST_F(RealSense, L500OptionsAreClampedAndSentOnChangeOnly)
{
    // The scenario is changed before the open, because the open is where the capture learns the
    // product line and reads values such as the depth offset of 4.5 from the device.
    scenario(2);
    c_capture_realsense* cap = opened();
    EXPECT_TRUE(cap->is_l500);
    EXPECT_FLOAT_EQ(ui->l500_depth_offset_mm, 4.5f);
    EXPECT_EQ(ui->motion_stream_count, 1);
    // Above the range on purpose: the log must show option 13 with 100, the upper limit, and not
    // 150.
    ui->l500_laser_power_mw = 150;
    cap->update();
    const std::string first = logged();
    for (const char* sent : {"set_option 69 1", "set_option 13 100", "set_option 17 1", "set_option 33 245",
                             "set_option 64 9", "set_option 65 1", "set_option 66 0", "set_option 67 3"})
        EXPECT_NE(first.find(sent), std::string::npos) << sent;
    EXPECT_EQ(first.find("set_option 68"), std::string::npos) << "a bypass that is off is not sent";
    // Empties the log while the capture stays open with the values it has sent. Without this the
    // lines of the first update would still be found and the check would fail.
    scenario(2);
    cap->update();
    EXPECT_EQ(logged().find("set_option"), std::string::npos) << "nothing changed, nothing sent";
    ui->l500_invalidation_bypass = true;
    cap->update();
    EXPECT_NE(logged().find("set_option 68 1"), std::string::npos);
    delete cap;
}

TEST_F(RealSense, D400FirstUpdateSendsEveryOption)
{
    c_capture_realsense* cap = opened();
    cap->update();
    const std::string first = logged();
    // The exposure changes its unit on the way: 8.5 ms is sent as 8500 microseconds. Gain 16 and
    // laser power 150 go out as they stand in the fresh settings object.
    for (const char* sent : {"set_option 3 8500", "set_option 4 16", "set_option 10 0", "set_option 13 150",
                             "set_option 18 1"})
        EXPECT_NE(first.find(sent), std::string::npos) << sent;
    scenario(1);
    cap->update();
    EXPECT_EQ(logged().find("set_option"), std::string::npos);
    // Only changed values are sent, so the gain has to move from 16 to 32 for the update to reach
    // the armed failure at all.
    fail("rs2_set_option");
    ui->d400_gain = 32;
    print_probe probe;
    cap->update();
    EXPECT_TRUE(probe.has("Failed to set option Laser Power : Exception fake failure"));
    delete cap;
}

TEST_F(RealSense, ErrorAfterTheDeviceWasChosenFailsTheOpen)
{
    c_capture_realsense cap;
    cap.ui = ui;
    // This call fails after the device was picked, when the open already holds something to give
    // back: device must be null again and b_open false. The armed failure is used up by one call,
    // so the second open succeeds without disarming it.
    fail("rs2_get_sensors_count");
    {
        print_probe probe;
        EXPECT_EQ(cap.open_specific(0, 30, nullptr), -1);
        EXPECT_TRUE(probe.has("error code is rs2_get_sensors_count"));
    }
    EXPECT_FALSE(cap.b_open);
    EXPECT_EQ(cap.device, nullptr);
    EXPECT_EQ(cap.open_specific(0, 30, nullptr), 0) << "still usable";
}

TEST_F(RealSense, ErrorWhileStoppingIsReportedAndTheCaptureRunsAgain)
{
    ui->ir_left_asked = true;
    c_capture_realsense* cap = opened();
    ASSERT_TRUE(cap->run(true));
    fail("rs2_pipeline_stop");
    {
        print_probe probe;
        cap->stop();
        EXPECT_TRUE(probe.has("RealSense failed to stop pipeline"));
        EXPECT_TRUE(probe.has("error code is rs2_pipeline_stop"));
    }
    // The capture clears its own state even when the library refuses to stop. A flux or a running
    // flag left behind would stand in the way of the next run.
    EXPECT_FALSE(cap->b_running);
    EXPECT_EQ(cap->flux_ir_left, nullptr);
    EXPECT_TRUE(cap->run(true));
    EXPECT_TRUE(cap->b_running);
    delete cap;
}

TEST_F(RealSense, UnresolvableConfigurationIsTriedAgain)
{
    c_capture_realsense* cap = opened();
    fail("rs2_config_resolve");
    print_probe probe;
    // run returns true here although nothing is streaming: the result does not tell whether the
    // capture runs, b_running does. The second call resolves the configuration anew, and since the
    // failure is spent it starts.
    EXPECT_TRUE(cap->run(true));
    EXPECT_FALSE(cap->b_running);
    EXPECT_TRUE(probe.has("RealSense failed to set stream : check resolution and framerate"));
    EXPECT_TRUE(cap->run(true));
    EXPECT_TRUE(cap->b_running);
    delete cap;
}

// An enumeration after the start-up (a texture that chooses the kind, a
// device plugged) is one listing: its equal lines, the profile heading of
// each of its two sensors, are said as they come, under the print layer's
// repeat rule.
TEST_F(RealSense, AListingAfterTheStartUpSaysItsEqualLines)
{
    print_repeats_reset();
    print_repeats_hold(true);
    // Declared outside the block because the probe ends with it, before the repeat state is put
    // back.
    int headings = 0;
    {
        print_probe probe;
        EXPECT_EQ(c_capture_realsense::do_enum(), 1);
        headings = probe.count("Sensor provides the following stream profiles:");
    }
    print_repeats_hold(false);
    print_repeats_reset();
    // Two sensors give two equal headings in one listing. A count of 1 would mean that the second
    // was swallowed as a repeat.
    EXPECT_EQ(headings, 2);
}
