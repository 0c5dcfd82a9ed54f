// The Kinect library bindings: a kinect10 stand-in lacking one entry is not
// loaded, the absent SDKs do not load, unresolving k4a clears its whole
// table, and the libusb binding starts libusb and finds no Kinect here.
#include <gtest/gtest.h>

#include <string>

#include "capture/kinect_libusb.h"
#include "capture/kinect_sdk_dll.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(KinectBindingsTest, Kinect10LackingOneEntryIsNotLoaded) {
    c_dll_kinect& b = kinect10_binding();
    const C_PCHAR saved = b.name;
    const std::string path = std::string(QVK_BINARY_DIR) + "/fake_kinect10/libKinect10.so";
    // The binding now points into a local string, so the saved name must be back before the
    // function returns. The checks are EXPECTs for that reason: an ASSERT would leave before the
    // restore.
    b.name = path.c_str();
    CaptureStdout();
    b.load_for_devices();
    const std::string out = GetCapturedStdout();
    EXPECT_FALSE(b.loaded_flag);
    EXPECT_TRUE(b.bind_failed);
    EXPECT_FALSE(b.is_loaded());
    EXPECT_NE(out.find("Could not find method NuiGetAudioSource"), std::string::npos) << out;
    EXPECT_EQ(out.find("Could not find method NuiGetSensorCount"), std::string::npos) << out;
    EXPECT_NE(out.find("DLL kinect10 Found 4 link(s) of 5"), std::string::npos) << out;
    // Loading is all or nothing: the four entries that were found are cleared as well, so no
    // caller can use a half-filled table.
    for (INT32 i = 0; i < KINECT10_ENTRY_NB; ++i)
        EXPECT_EQ(b.entry(i), nullptr) << i;
    b.name = saved;
}

TEST(KinectBindingsTest, AbsentLibrariesDoNotLoad) {
    // Neither SDK has a Linux build, and the Azure library is not installed.
    EXPECT_FALSE(kinect10_binding().file_present());
    EXPECT_FALSE(kinect20_binding().file_present());
    EXPECT_EQ(std::string(k4a_binding().name), "libk4a.so.1.4");
    EXPECT_EQ(kinect20_binding().entry_count(), 1);
}

TEST(KinectBindingsTest, UnresolvingK4aClearsAll) {
    CaptureStdout();
    // Nothing is loaded first, so the 51 reported are table entries cleared, not functions that
    // had been resolved.
    EXPECT_TRUE(k4a_binding().resolve(false));
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("DLL k4a Removed 51 link(s) of 51"), std::string::npos) << out;
    for (INT32 i = 0; i < K4A_ENTRY_NB; ++i)
        EXPECT_EQ(k4a_binding().entry(i), nullptr) << i;
}

TEST(KinectBindingsTest, LibusbStartsAndFindsNoKinect) {
    CaptureStdout();
    const bool started = kinect_usb_port_start();
    // The capture is closed before the skip below, since leaving it open would break the next test
    // that captures.
    const std::string out = GetCapturedStdout();
    if (!libusb_binding().file_present())
        GTEST_SKIP() << "libusb-1.0.so.0 is not installed";
    ASSERT_TRUE(started) << out;
    EXPECT_NE(out.find("DLL libusb-1.0 Found 18 link(s) of 18"), std::string::npos) << out;
    ASSERT_NE(kinect_usb_port(), nullptr);
    {
        // The finder works through the port, so its scope ends before kinect_usb_port_end takes
        // the port away. This check depends on the machine: a plugged-in Kinect fails it.
        Kinect::KinectFinder finder(kinect_usb_port());
        EXPECT_EQ(finder.GetKinectCount(), 0) << "a Kinect is attached";
    }
    CaptureStdout();
    kinect_usb_port_end();
    const std::string end = GetCapturedStdout();
    EXPECT_EQ(kinect_usb_port(), nullptr);
    // Ending the port must unload the library too, leaving the binding as it was before the start.
    EXPECT_FALSE(libusb_binding().loaded_flag);
    EXPECT_NE(end.find("DLL libusb-1.0 Removed 18 link(s) of 18"), std::string::npos) << end;
}
