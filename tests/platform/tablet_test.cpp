// The XInput2 tablet layer without a pen (Xvfb has none): pen events turned
// into packets (valuators kept between events, buttons, height, tilt and the
// eraser end), packets kept for their message, and the route leaving other
// events alone.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstring>

#include "platform/tablet.h"

using namespace tablet_api;

namespace {

// A pen of 0..10000 x 0..8000 with pressure 0..2047 and tilt in degrees, its
// valuators numbered as a driver numbers them.
pen_device test_pen(bool eraser = false, bool tilt = true)
{
    pen_device pen;
    pen.id = 12;
    pen.eraser = eraser;
    pen.valuator[PEN_X] = 0;
    pen.valuator[PEN_Y] = 1;
    pen.valuator[PEN_PRESSURE] = 2;
    pen.range[PEN_X] = {0, 10000, 0, 0};
    pen.range[PEN_Y] = {0, 8000, 0, 0};
    pen.range[PEN_PRESSURE] = {0, 2047, 0, 0};
    if (tilt) {
        pen.valuator[PEN_TILT_X] = 3;
        pen.valuator[PEN_TILT_Y] = 4;
    }
    return pen;
}

}  // namespace

TEST(TabletLayer, PenEventsBecomePackets)
{
    pen_device pen = test_pen();
    packet p;
    // Valuators arrive by number; an event carries only those that changed.
    pen_valuator_set(pen, 0, 2500);
    pen_valuator_set(pen, 1, 2000);
    pen_valuator_set(pen, 7, 99);  // no axis: ignored
    pen_packet_make(pen, PEN_MOTION, 0, 40, p);
    EXPECT_EQ(p.time, 40u);
    EXPECT_EQ(p.x, 2500);
    EXPECT_EQ(p.y, 6000) << "y counts upward from the bottom edge";
    EXPECT_EQ(p.buttons, 0u);
    EXPECT_EQ(p.z, PEN_HOVER_Z) << "hovering";
    EXPECT_EQ(p.altitude, 900) << "upright";

    pen_valuator_set(pen, 2, 1024);
    pen_packet_make(pen, PEN_PRESS, 1, 41, p);
    EXPECT_EQ(p.buttons, 2u << 16) << "tip down";
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(p.pressure, 1024u);
    EXPECT_EQ(p.x, 2500) << "kept from the last event";

    pen_valuator_set(pen, 2, 0);
    pen_packet_make(pen, PEN_MOTION, 0, 42, p);
    EXPECT_EQ(p.z, 0) << "the tip still touches";
    pen_packet_make(pen, PEN_RELEASE, 1, 43, p);
    EXPECT_EQ(p.buttons, 1u << 16) << "tip up";
    EXPECT_EQ(p.z, PEN_HOVER_Z);
    pen_packet_make(pen, PEN_PRESS, 3, 44, p);
    EXPECT_EQ(p.buttons, (2u << 16) | 2u) << "side button";
    EXPECT_EQ(p.z, PEN_HOVER_Z) << "a side button is no contact";
}

TEST(TabletLayer, TiltBecomesAzimuthAndAltitude)
{
    struct row {
        double tilt_x, tilt_y;
        bool eraser;
        INT32 altitude, azimuth;
    };
    const row rows[] = {
        {0, 0, false, 900, 0},       // upright
        {45, 0, false, 450, 900},    // leaning right: a quarter turn
        {0, -45, false, 450, 0},     // leaning to the top
        {0, 45, false, 450, 1800},   // leaning to the bottom
        {-45, 0, false, 450, 2700},  // leaning left
        {0, 0, true, -900, 0},       // the eraser end, upright
        {45, 0, true, -450, 900},    // the eraser end, leaning
    };
    for (const row& r : rows) {
        pen_device pen = test_pen(r.eraser);
        pen_valuator_set(pen, 3, r.tilt_x);
        pen_valuator_set(pen, 4, r.tilt_y);
        packet p;
        pen_packet_make(pen, PEN_MOTION, 0, 0, p);
        EXPECT_EQ(p.altitude, r.altitude) << r.tilt_x << " " << r.tilt_y << " " << r.eraser;
        EXPECT_EQ(p.azimuth, r.azimuth) << r.tilt_x << " " << r.tilt_y << " " << r.eraser;
    }
    // Without tilt valuators the pen stands upright; the eraser still says so.
    pen_device flat = test_pen(true, false);
    packet p;
    pen_packet_make(flat, PEN_MOTION, 0, 0, p);
    EXPECT_EQ(p.altitude, -900);
}

TEST(TabletLayer, KeptPacketsByContextAndSerial)
{
    const backend layer = linux_backend();
    int context_a = 0, context_b = 0;
    packet p;
    p.x = 77;
    const UINT32 serial = packet_keep(&context_a, p);
    EXPECT_EQ(p.serial, serial);
    packet out;
    ASSERT_TRUE(layer.packet_get(&context_a, serial, out));
    EXPECT_EQ(out.x, 77);
    EXPECT_EQ(out.context, &context_a);
    EXPECT_FALSE(layer.packet_get(&context_b, serial, out)) << "another context";
    EXPECT_FALSE(layer.packet_get(&context_a, serial + 1, out)) << "not kept yet";
    // The ring holds the newest packets: an old serial is gone, not replaced.
    for (int i = 0; i < 300; i++) {
        packet q;
        packet_keep(&context_a, q);
    }
    EXPECT_FALSE(layer.packet_get(&context_a, serial, out));
}

TEST(TabletLayer, RouteLeavesOtherEventsAlone)
{
    EXPECT_FALSE(tablet_event_route(nullptr));
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.type = MotionNotify;
    EXPECT_FALSE(tablet_event_route(&e));
    EXPECT_EQ(e.type, MotionNotify);
    // An XInput event while no context is open stays as it is.
    std::memset(&e, 0, sizeof e);
    e.xcookie.type = GenericEvent;
    e.xcookie.evtype = 6;  // XI_Motion
    EXPECT_FALSE(tablet_event_route(&e));
    EXPECT_EQ(e.type, GenericEvent);
}

TEST(TabletLayer, AbsentWithoutAPen)
{
    // Without a display or XInput2 the layer does not load (with its
    // reason); with XInput2 and no pen it loads without its services.
    const backend layer = linux_backend();
    std::string error;
    if (layer.load(error)) {
        if (layer.available()) {
            layer.unload();
            GTEST_SKIP() << "this display has a pen";
        }
    } else {
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(layer.available());
    EXPECT_EQ(layer.devices(), 0);
    device_info info;
    EXPECT_FALSE(layer.device(info));
    EXPECT_EQ(layer.open(nullptr, false), nullptr) << "no context without a pen";
    layer.unload();
}
