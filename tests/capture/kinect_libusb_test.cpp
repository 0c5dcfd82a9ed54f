// The Kinect's libusb port on a stand-in libusb-1.0 without devices: an
// isochronous request still in flight at its end is cancelled and freed
// once its cancel completes; one whose cancel does not complete within the
// wait is left allocated (libusb still owns it) with one line, never freed
// under it, and freed by its callback when the cancel completes at last.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "capture/kinect_libusb.h"

namespace {

class KinectLibusb : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = std::string(QVK_BINARY_DIR) + "/fake_libusb/libusb-1.0.so.0";
        control_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(control_, nullptr) << dlerror();
        set_stuck_ = reinterpret_cast<void (*)(int)>(dlsym(control_, "qvk_fake_usb_set_stuck"));
        freed_ = reinterpret_cast<int (*)()>(dlsym(control_, "qvk_fake_usb_freed"));
        reset_ = reinterpret_cast<void (*)()>(dlsym(control_, "qvk_fake_usb_reset"));
        deliver_ = reinterpret_cast<void (*)()>(dlsym(control_, "qvk_fake_usb_deliver"));
        ASSERT_TRUE(set_stuck_ && freed_ && reset_ && deliver_);
        reset_();
        saved_name_ = libusb_binding().name;
        libusb_binding().name = path_.c_str();
        ASSERT_TRUE(kinect_usb_port_start());
    }
    void TearDown() override
    {
        kinect_usb_port_end();
        libusb_binding().name = saved_name_;
        if (control_ != nullptr) {
            reset_();
            dlclose(control_);
        }
    }
    std::string path_;
    void* control_ = nullptr;
    void (*set_stuck_)(int) = nullptr;
    int (*freed_)() = nullptr;
    void (*reset_)() = nullptr;
    void (*deliver_)() = nullptr;
    C_PCHAR saved_name_ = nullptr;
};

}  // namespace

TEST_F(KinectLibusb, ARequestInFlightIsFreedOnlyOnceItsCancelCompletes)
{
    Kinect::usb_port* port = kinect_usb_port();
    ASSERT_NE(port, nullptr);
    int handle_token = 0;
    std::vector<UINT8> buffer(Kinect::transfer_length);
    const struct {
        bool stuck;
        int freed;       // transfers freed by the end of the request
        bool reported;   // the line that says it is left allocated
    } cases[] = {{false, 1, false}, {true, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stuck ? "cancel never completes" : "cancel completes");
        reset_();
        set_stuck_(c.stuck ? 1 : 0);
        void* request = port->iso_setup(&handle_token, 0x81);
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(port->submit(request, buffer.data(), static_cast<INT32>(buffer.size())), 0);
        print_probe probe;
        port->free_context(request);
        EXPECT_EQ(freed_(), c.freed);
        EXPECT_EQ(probe.has("Kinect USB transfer still active 2 s after its cancel: left allocated"), c.reported);
        // The cancel that completes at last gives the transfer back through
        // its callback, which frees what was left.
        deliver_();
        EXPECT_EQ(freed_(), 1);
    }
    // A request never submitted is freed at once.
    reset_();
    void* idle = port->iso_setup(&handle_token, 0x81);
    ASSERT_NE(idle, nullptr);
    port->free_context(idle);
    EXPECT_EQ(freed_(), 1);
}
