#pragma once
// c_wacom: the pen tablet through the tablet layer. Each packet updates the
// current pen state and appends a point to the write buffer (under the
// object's mutex); each frame's poll hands the buffer over, so the points of
// the last frame are in the read buffer for exactly one frame. Packets come
// on the thread that receives the window's messages; open, close and poll on
// the view thread.
#include <vector>

#include "base/mutex.h"
#include "base/types.h"
#include "device/tracker_base.h"
#include "draw/stroke.h"

namespace tablet_api {
struct packet;
}

// A pen sample is the stroke point record (x, y, z, pressure, tilt,
// azimuth, time, cursor: 1 pen, 3 eraser end).
using tablet_point = st_tablet_point;

struct tablet_buffer {
    std::vector<tablet_point> points;
    bool has_data = false;
    FLOAT32 pressure_max = 0;
    FLOAT32 extra[2] = {};
    void clear()
    {
        points.clear();
        has_data = false;
        pressure_max = 0;
        extra[0] = extra[1] = 0;
    }
};

// The layer is bound and answered (parameter lib_open), and the count of
// pen devices it gave at start.
extern bool wintab_ready;
extern INT32 wintab_devices_at_start;

// Binds the tablet layer: when it is absent, its load error line (the
// layer's own reason) and "Wintab not available.";
// "WinTab Services Not Available." when it has no pen to serve (not ready
// then either).
void wintab_start();
// Releases the layer (the tablet's context is closed first).
void wintab_stop();

class c_wacom : public c_tracker {
public:
    explicit c_wacom(c_factory_base* factory = get_factory());
    ~c_wacom() override;
    // Registry name "wacom", label "wacom", extension "wacom".
    static c_factory_base* get_factory();
    void param_bind() override;
    // 0; -1 without the layer or a context; -3 without a device.
    INT32 open() override;
    void close() override;
    // The hand-over of the write buffer.
    void poll() override;
    // One packet of the layer (the message handler's work); false when not
    // active.
    bool packet_take(const tablet_api::packet& p);

    static constexpr INT32 PARAM_NB = 29;
    void* context = nullptr;
    FLOAT64 pressure_scale = 0;
    FLOAT64 azimuth_scale = 1, altitude_scale = 1, altitude_offset = 1;
    bool tilt_can = false, pressure_normal_can = false;
    bool verbose = false, verbose_message = false, flip_uv = true, system_use_event = false;
    INT32 raw_time = 0, raw_x = 0, raw_y = 0, raw_z = 0, raw_pressure_norma = 0;
    FLOAT64 x_scale = 1, y_scale = 0, z_scale = 0;
    FLOAT64 aspect_x = 1, aspect_y = 0;
    FLOAT32 x = 0, y = 0, z = 0, pressure_normal = 0, rot_x = 0, rot_y = 0;
    bool eraser = false;
    FLOAT32 size_x = 0, size_y = 0, size_z = 0;
    tablet_buffer buffers[2];
    tablet_buffer* write = &buffers[0];
    tablet_buffer* read = &buffers[1];
    qvk::c_mutex mutex;
    INT32 packet_nb_this_frame = 0;
    INT32 packet_nb_processed = 0;
};

// Message numbers the handler takes.
constexpr UINT32 WACOM_WM_ACTIVATE = 0x0006;
constexpr UINT32 WACOM_WT_PACKET = 0x7FF0;
constexpr UINT32 WACOM_WT_MAX = 0x7FFF;
// One message of the main window for the process-wide tablet: activation
// enables the context (and puts it on top), a packet is read through the
// layer and taken while active, the other tablet messages are told when
// verbose_message is on. Nonzero when handled; 0 while the layer is not
// ready or without a tablet.
INT32 wacom_on_message(UINT32 message, UINT64 wparam, void* lparam);

// The process-wide tablet (null without one).
extern c_wacom* wacom_current;
// v in 0..1 kept; else its fractional part, plus 1 when negative.
FLOAT64 wrap_unit(FLOAT64 v);
