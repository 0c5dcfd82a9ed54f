// The Kinect kind and its settings object: the enumeration refused without
// "kinect_allow", the device count kept apart from get_device_nb, an index
// past the finder's list, an open and run on a scripted port with its depth
// stream delivered, the SDK tilt angle, no stream while not running; the
// settings object's table, skeleton selection, joint index check and a
// target name that names nothing.
#include <gtest/gtest.h>

#include <string>

#include "capture/capture_kinect.h"
#include "capture/capture_settings.h"
#include "capture/kinect_libusb.h"
#include "capture/kinect_scripted_port.h"
#include "capture/kinect_ui.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/params.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A fresh object model, the Kinect preferences and process state put back.
class KinectCapture : public object_model_test {
protected:
    void SetUp() override {
        object_model_test::SetUp();
        saved_allow_ = kinect_allow;
        port_.auto_reply = true;
    }
    // The capture goes before the settings it points to, then the shared Kinect state is released,
    // and the port is withdrawn last. port_ belongs to this fixture, so a process-wide pointer
    // left on it would dangle in the next test.
    void TearDown() override {
        delete capture_;
        capture_ = nullptr;
        delete ui_;
        ui_ = nullptr;
        c_capture_kinect::release_all();
        kinect_usb_port_use(nullptr);
        kinect_allow = saved_allow_;
        kinect_enum_sdk = kinect_enum_v2 = kinect_enum_azure = false;
        Kinect::reset_driver_errors();
        object_model_test::TearDown();
    }
    // The fixture owns both objects, so call this once per test: a second call would overwrite the
    // pointers and leak the first pair.
    c_capture_kinect& make_capture() {
        ui_ = new c_kinect_ui();
        capture_ = new c_capture_kinect();
        capture_->ui = ui_;
        return *capture_;
    }
    kinect_test::scripted_port port_;
    // Only the addresses matter: they serve as distinct device handles for the scripted port, and
    // the values are not read.
    int cam_ = 0, motor_ = 0;
    bool saved_allow_ = false;
    c_kinect_ui* ui_ = nullptr;
    c_capture_kinect* capture_ = nullptr;
};

}  // namespace

// The permission is checked on both ways in, the static enumeration and an open by index, so
// neither can be used to get round the other.
TEST_F(KinectCapture, NotAllowedCountsNothing) {
    kinect_allow = false;
    c_capture_kinect& cam = make_capture();
    CaptureStdout();
    EXPECT_EQ(c_capture_kinect::do_enum(0), 0);
    ui_->version_asked = 1;
    EXPECT_NE(cam.open_specific(0, 30, nullptr), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Kinect not allowed : goto to prefs (ctrl F10 then under tracker) to change this."),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("c_capture_kinect::do_enum() : No camera found"), std::string::npos) << out;
    EXPECT_FALSE(cam.b_open);
}

TEST_F(KinectCapture, CountsApartFromDeviceNumberAndIndexPastList) {
    kinect_allow = true;
    // A Kinect shows up on USB as separate camera and motor devices. Two entries here therefore
    // make one Kinect, which is what do_enum must count.
    port_.devices = {{&cam_, 0x045E, 0x02AE}, {&motor_, 0x045E, 0x02B0}};
    kinect_usb_port_use(&port_);
    c_capture_kinect& cam = make_capture();
    CaptureStdout();
    EXPECT_EQ(c_capture_kinect::do_enum(0), 1);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("1 cameras found all Kinect kind"), std::string::npos) << out;
    EXPECT_EQ(cam.get_device_nb(), 0);
    EXPECT_EQ(cam.get_kinect_nb(), 1);
    EXPECT_EQ(kinect_camera_nb_present, 1);
    EXPECT_EQ(cam.get_flux_nb(), 3);
    ui_->version_asked = 1;
    CaptureStdout();
    // With one Kinect found, index 1 is the first past the list. It is refused, whereas the Azure
    // family falls back to its last device.
    EXPECT_NE(cam.open_specific(1, 30, nullptr), 0);
    out = GetCapturedStdout();
    EXPECT_NE(out.find("error getting Kinect"), std::string::npos) << out;
    EXPECT_FALSE(cam.b_open);
}

TEST_F(KinectCapture, OpenRunDeliverStop) {
    kinect_allow = true;
    port_.devices = {{&cam_, 0x045E, 0x02AE}, {&motor_, 0x045E, 0x02B0}};
    kinect_usb_port_use(&port_);
    c_capture_kinect& cam = make_capture();
    ui_->version_asked = 1;
    ui_->depth_render_type = KINECT_DEPTH_WHITE;
    CaptureStdout();
    ASSERT_EQ(cam.open_specific(0, 30, nullptr), 0);
    // Opening alone delivers no stream; that needs a run as well.
    EXPECT_EQ(cam.get_flux(0), nullptr);
    EXPECT_EQ(cam.get_flux(1), nullptr);  // not running
    ASSERT_TRUE(cam.run(true));
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Driver opened"), std::string::npos) << out;
    EXPECT_EQ(std::string(cam._name.c_str()), "Kinect");
    // Four bytes for each of the 640 x 480 pixels, 1228800 in all.
    EXPECT_EQ(cam.depth_buffer.size(), 640u * 480u * 4u);
    // A frame handed over by the driver: converted and delivered.
    Kinect::Kinect* k = kinect_finder()->GetKinect(0);
    // The raw frame is written straight into the driver's buffer and converted by a direct call,
    // so the test does not wait for USB transfers.
    std::fill(k->data->depth_raw.begin(), k->data->depth_raw.end(), 0);
    cam.do_depth_stuff();
    EXPECT_EQ(cam.depth_buffer[0], 255);  // raw 0: c = 2047 in range, white
    // The conversion only fills the buffer; ui_->depth is checked after update has run.
    cam.update();
    EXPECT_TRUE(ui_->depth);
    EXPECT_EQ(cam.get_flux(2), nullptr);
    // Tilt: sent once for a changed position while active.
    ui_->motor_active = true;
    ui_->motor_position = 0.5f;
    // Emptied after the start, so that requests sent while opening and running are not counted as
    // tilts.
    port_.calls.clear();
    // The second update sees the same position and must stay silent, otherwise the motor would get
    // a command at each frame.
    cam.update();
    cam.update();
    INT32 tilts = 0;
    for (const auto& c : port_.calls)
        tilts += c.request == 0x31 ? 1 : 0;
    EXPECT_EQ(tilts, 1);
    CaptureStdout();
    cam.stop();
    out = GetCapturedStdout();
    EXPECT_NE(out.find("c_capture_kinect::stop_low() stopped"), std::string::npos) << out;
    EXPECT_FALSE(cam.b_running);
    EXPECT_FALSE(ui_->depth);
}

TEST_F(KinectCapture, VendorFamiliesFailWithoutTheirLibraries) {
    kinect_allow = true;
    c_capture_kinect& cam = make_capture();
    struct {
        INT32 version;
        const char* line;
    } cases[] = {{2, "# KINECT 2 No dll loaded"}, {3, "# KINECT AZURE No dll loaded"}};
    for (const auto& c : cases) {
        ui_->version_asked = c.version;
        CaptureStdout();
        EXPECT_NE(cam.open_specific(0, 30, nullptr), 0);
        const std::string out = GetCapturedStdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        // The family tried is recorded even when its open fails.
        EXPECT_EQ(ui_->version_used, c.version);
    }
    // The SDK family counts nothing when its library is absent.
    kinect_enum_sdk = true;
    // Asking for SDK enumeration with no library must give a plain zero, not an error value.
    EXPECT_EQ(c_capture_kinect::do_enum(0), 0);
    kinect_enum_sdk = false;
    kinect_enum_v2 = true;
    CaptureStdout();
    EXPECT_EQ(c_capture_kinect::do_enum(0), 0);
    GetCapturedStdout();
}

// The position 0 to 1 maps onto -27 to 27 degrees, and the three points fit 54 * p - 27.
TEST_F(KinectCapture, SdkElevation) {
    EXPECT_EQ(c_capture_kinect::sdk_elevation(0.5), 0);
    EXPECT_EQ(c_capture_kinect::sdk_elevation(0.0), -27);
    EXPECT_EQ(c_capture_kinect::sdk_elevation(1.0), 27);
}

TEST_F(KinectCapture, SettingsTable) {
    c_kinect_ui ui;
    EXPECT_EQ(ui._params.nb, c_kinect_ui::PARAM_NB);
    EXPECT_EQ(std::string(ui._params.get_param(0)->get_name()), "name_symbo");
    // Checking the first and last names along with the count exposes an entry added or dropped
    // without PARAM_NB being adjusted.
    EXPECT_EQ(std::string(ui._params.get_param(c_kinect_ui::PARAM_NB - 1)->get_name()), "head_pos_v");
    ASSERT_NE(ui._params.get_param_by_name("skeleton_07_restricted"), nullptr);
    EXPECT_EQ(ui.version_asked, 2);
    EXPECT_FLOAT_EQ(ui.depth_raw_max, 0.888f);
    // The start value lies outside the 0 to 1 positions, so the first one asked differs from it
    // and counts as a change.
    EXPECT_FLOAT_EQ(ui.motor_position_done, -1.0f);
    EXPECT_EQ(ui.player_range[3][0], 10000);
    ui.depth_render_type = KINECT_DEPTH_DISTANCE_INT16;
    EXPECT_EQ(ui.depth_pixel_bytes(), 2);
}

TEST_F(KinectCapture, SkeletonSelection) {
    c_kinect_ui ui;
    ui.skels[2].id = 5;
    ui.skels[2].x = 0.5f;
    ui.skels[2].y = 0.2f;
    ui.skels[2].z = -0.5f;
    // Reversed box bounds select as ordered ones.
    ui.skeleton_select_min_x = 1;
    // The bounds now run from 1 down to -1. Taken literally no x would fit; once put in order they
    // contain 0.5.
    ui.skeleton_select_max_x = -1;
    EXPECT_EQ(ui.select_skeleton(), 5);
    EXPECT_FLOAT_EQ(ui.selected.x, 0.5f);
    // On the circle's rim: not selected, the read-outs zeroed.
    ui.skeleton_select_circle = true;
    ui.skeleton_select_circle_x = 0;
    ui.skeleton_select_circle_z = -0.5f;
    // From the centre (0, -0.5) to the skeleton at (0.5, -0.5) is exactly 0.5, and these values
    // are exact in binary. The test is strict, so the rim is outside and 0.51 takes the skeleton
    // in. The return value 0 means none selected.
    ui.skeleton_select_circle_radius = 0.5f;
    EXPECT_EQ(ui.select_skeleton(), 0);
    EXPECT_EQ(ui.selected.id, 0);
    EXPECT_FLOAT_EQ(ui.selected.x, 0.0f);
    ui.skeleton_select_circle_radius = 0.51f;
    EXPECT_EQ(ui.select_skeleton(), 5);
}

TEST_F(KinectCapture, JointIndexAndDetachedTarget) {
    c_kinect_ui ui;
    // Filled with 7 so that a refused read can be seen to leave the caller's array alone.
    FLOAT32 j[4] = {7, 7, 7, 7};
    CaptureStdout();
    // Joints run from 0 to 24, so 25 is the first invalid index.
    EXPECT_FALSE(ui.skels[0].get_joint(25, j));
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("c_kinect_ui::c_skel::check_index() index 25 invalid"), std::string::npos) << out;
    EXPECT_EQ(j[0], 7);
    ui.skels[0].set_joint(24, 1, 2, 3);
    ASSERT_TRUE(ui.skels[0].get_joint(24, j));
    // set_joint takes three coordinates; the fourth value read back is 1.
    EXPECT_EQ(j[3], 1);
    ui.mocap_target_names[0] = "nobody";
    ui.resolve_targets();
    EXPECT_EQ(ui.mocap_targets[0], nullptr);
    c_param* ref = ui._params.get_param_by_name("skeleton_mocap_target_1");
    ASSERT_NE(ref, nullptr);
    // An unknown name must leave both ends empty, the resolved pointer and the link in the
    // parameter table.
    EXPECT_EQ(ref->get_more()->link, nullptr);
}
