// The pen's road into the tablet: a packet kept by the tablet layer, the
// packet message the layer's route makes of a pen event, the window
// procedure's pre-filter, wacom_on_message, and the point in the frame's
// read buffer; the window focus standing for activation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "app/input/message_trace.h"
#include "app/thread/window_thread.h"
#include "device/wacom.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "platform/system_window.h"
#include "platform/tablet.h"
#include "platform/window_message.h"

// Last: X defines names the headers above use.
#include <X11/Xlib.h>

namespace {

int context_token = 0;
std::vector<std::string> context_calls;

// The layer as it runs with one pen (1001 x 2001 lines, pressure 0..1023),
// except that no display device is asked for: its packets are those kept.
tablet_api::backend one_pen_layer()
{
    tablet_api::backend b = tablet_api::linux_backend();
    b.load = [](std::string&) { return true; };
    b.unload = [] {};
    b.available = [] { return true; };
    b.devices = [] { return 1; };
    b.device = [](tablet_api::device_info& out) {
        out = tablet_api::device_info{};
        out.name = "WACOM pen";
        out.x = {0, 1001, 0, 10u << 16};
        out.y = {0, 2001, 0, 10u << 16};
        out.has_pressure = true;
        out.pressure = {0, 1023, 0, 0};
        return true;
    };
    b.open = [](void*, bool) -> void* { return &context_token; };
    b.close = [](void*) {};
    b.enable = [](void*, bool on) { context_calls.push_back(on ? "enable" : "disable"); };
    b.overlap = [](void*, bool) { context_calls.push_back("overlap"); };
    return b;
}

class TabletMessages : public object_model_test {
protected:
    void TearDown() override
    {
        window_message_filter_set(nullptr);
        message_filter_tablet = nullptr;
        wintab_stop();
        wacom_current = nullptr;
        tablet_api::current = tablet_api::linux_backend();
        wintab_ready = false;
        object_model_test::TearDown();
    }
};

// The pre-filter's answer to the packet message of a kept serial.
INT64 deliver(UINT32 serial, void* context)
{
    system_native_event event;
    if (!system_window::make_post(event, 0x1234, static_cast<INT32>(tablet_api::PACKET_MESSAGE), serial,
                                  static_cast<INT64>(reinterpret_cast<intptr_t>(context))))
        return -1;
    UINT32 message = 0;
    UINT64 wparam = 0;
    INT64 lparam = 0;
    if (!window_message_of(event, message, wparam, lparam) || message != tablet_api::PACKET_MESSAGE)
        return -2;
    return window_message_filter(0x1234, message, wparam, lparam);
}

}  // namespace

TEST_F(TabletMessages, PenPacketReachesTheReadBuffer)
{
    if (system_display() == nullptr)
        QVK_DISPLAY_MISSING("no X display");
    tablet_api::current = one_pen_layer();
    window_message_filter_install();
    wintab_start();
    ASSERT_TRUE(wintab_ready);
    c_wacom* tablet = c_obj_ui::obj_new<c_wacom>(c_root::root);
    ASSERT_NE(tablet, nullptr);
    wacom_current = tablet;
    tablet->flip_uv = false;
    tablet->set_active(true);
    ASSERT_EQ(tablet->open(), 0);
    tablet->poll();

    tablet_api::packet p;
    p.x = 1000;
    p.y = 0;
    p.pressure = 512;
    const UINT32 serial = tablet_api::packet_keep(tablet->context, p);
    EXPECT_EQ(deliver(serial, tablet->context), 1);
    // A serial the layer never kept is not taken.
    EXPECT_EQ(deliver(serial + 5, tablet->context), 0);
    tablet->poll();
    ASSERT_EQ(tablet->packet_nb_this_frame, 1);
    const tablet_point& point = tablet->read->points[0];
    EXPECT_NEAR(point.x, 0.5 * tablet->aspect_x, 1e-6);
    EXPECT_NEAR(point.y, -0.5, 1e-6);
    EXPECT_NEAR(point.pressure, 512.0 / 1023.0, 1e-6);
    EXPECT_EQ(point.cursor, 1);

    // Without the tablet the message goes on to the event reader.
    wacom_current = nullptr;
    EXPECT_EQ(deliver(tablet_api::packet_keep(tablet->context, p), tablet->context), 0);
}

// The focus leaving the window disables the context, its return enables it
// and puts it on top; the focus messages still go on to the event reader.
TEST_F(TabletMessages, FocusStandsForActivation)
{
    if (system_display() == nullptr)
        QVK_DISPLAY_MISSING("no X display");
    tablet_api::current = one_pen_layer();
    window_message_filter_install();
    wintab_start();
    c_wacom* tablet = c_obj_ui::obj_new<c_wacom>(c_root::root);
    ASSERT_NE(tablet, nullptr);
    wacom_current = tablet;
    ASSERT_EQ(tablet->open(), 0);
    context_calls.clear();
    system_native_event event;
    std::memset(&event, 0, sizeof event);
    XEvent& e = *reinterpret_cast<XEvent*>(event.data);
    e.type = FocusOut;
    EXPECT_EQ(window_message_filter_event(nullptr, event), 0);
    e.type = FocusIn;
    EXPECT_EQ(window_message_filter_event(nullptr, event), 0);
    EXPECT_EQ(context_calls, (std::vector<std::string>{"disable", "enable", "overlap"}));
}
