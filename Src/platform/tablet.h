#pragma once
// Pen tablets through XInput2: the six calls the tablet device makes (the
// availability and device queries, opening and closing a context, enabling
// it and putting it on top) and the packet read, behind tablet_api::backend,
// which tests replace to feed packets. The layer counts as absent when the
// display has no XInput2, and without services when it has no pen device
// (Xvfb has none). Opening a context
// asks the window's pen events of the display; the thread that reads the
// display's events turns each into a packet and a packet message to that
// window (tablet_event_route). View thread, except the route and packet_get
// (the window thread).
#include <string>

#include "base/types.h"

namespace tablet_api {

// One axis of the device: its range and resolution (a 16.16 fixed value).
struct axis {
    INT32 min = 0;
    INT32 max = 0;
    UINT32 units = 0;
    UINT32 resolution = 0;
};

struct device_info {
    std::string name;
    UINT32 packet_rate = 0;
    axis x, y, z;
    bool has_pressure = false;
    axis pressure;
    bool has_orientation = false;
    axis orientation[3];  // azimuth, altitude, twist
};

struct packet {
    void* context = nullptr;
    UINT32 time = 0;
    UINT32 serial = 0;
    UINT32 buttons = 0;
    INT32 x = 0, y = 0, z = 0;
    UINT32 pressure = 0;
    INT32 azimuth = 0, altitude = 0, twist = 0;
};

struct backend {
    // Binds the layer; false with the reason in error when it is absent.
    bool (*load)(std::string& error) = nullptr;
    void (*unload)() = nullptr;
    // Whether the loaded layer has its services: a pen device to serve.
    bool (*available)() = nullptr;
    // The number of pen devices (0: none).
    INT32 (*devices)() = nullptr;
    // Device 0's description; false when it can't be read.
    bool (*device)(device_info& out) = nullptr;
    // A context for the window, or null; close, enable, overlap act on it.
    void* (*open)(void* window, bool system_cursor) = nullptr;
    void (*close)(void* context) = nullptr;
    void (*enable)(void* context, bool on) = nullptr;
    void (*overlap)(void* context, bool top) = nullptr;
    // The packet of that serial; false when there is none.
    bool (*packet_get)(void* context, UINT32 serial, packet& out) = nullptr;
};

backend linux_backend();
extern backend current;

// The packet message a context's window receives (wParam: the packet's
// serial; lParam: the context).
constexpr UINT32 PACKET_MESSAGE = 0x7FF0;

// --- the translation of pen events into packets (pure, for the route)
enum pen_axis : INT32 { PEN_X, PEN_Y, PEN_PRESSURE, PEN_TILT_X, PEN_TILT_Y, PEN_AXIS_NB };
enum pen_event : INT32 { PEN_MOTION, PEN_PRESS, PEN_RELEASE };
// A pen's raw height while it hovers (no height axis: 0 while the tip
// touches).
constexpr INT32 PEN_HOVER_Z = 533;

// One pen device: its valuator number per axis (-1: none), the axes' ranges
// and last values (an event carries only the valuators that changed), and
// whether it is the eraser end.
struct pen_device {
    INT32 id = 0;
    std::string name;
    bool eraser = false;
    INT32 valuator[PEN_AXIS_NB] = {-1, -1, -1, -1, -1};
    axis range[PEN_AXIS_NB];
    double value[PEN_AXIS_NB] = {};
    bool tip_down = false;
};
// Valuator number n of the device took the value.
void pen_valuator_set(pen_device& pen, INT32 n, double value);
// The packet of a pen event (button: the X button number of a press or
// release). Y counts upward from the device's bottom edge; the tilt angles
// (degrees) become an azimuth (tenths of a degree, clockwise from the top)
// and an altitude above the surface (tenths, negative for the eraser end).
void pen_packet_make(pen_device& pen, INT32 event, INT32 button, UINT32 time, packet& out);
// Keeps the packet for packet_get under a new serial (its serial and
// context fields set), and returns that serial.
UINT32 packet_keep(void* context, packet& p);

}  // namespace tablet_api

// A pen event of the display for an open, enabled context: turned in place
// into the packet message to the context's window; true then. The window
// thread's event pump calls it for every event (void*: an XEvent).
bool tablet_event_route(void* x_event);
