#pragma once
// c_capture: the base of every live image source. A capture is itself a
// frame stream (stream 0): a kind announces each frame's geometry with
// set_frame_format and hands it to got_frame, from the view thread or from
// a thread of its own. The owner (the video texture) creates it, drives it
// once per frame on the view thread (open, run, update, stop, close) and
// deletes it; every operation below is virtual with a neutral default, and a
// kind overrides what its device supports.
#include <atomic>

#include "base/o_str.h"
#include "base/types.h"
#include "video/stream/image_flux.h"

class c_capture : public c_image_flux {
public:
    // Its own ring, image locking on (frames may come from a device thread).
    c_capture();
    // Clears b_open; a kind's destructor closes its device first.
    ~c_capture() override;

    // 0 on success, else an error code; sets b_open on success.
    virtual INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* device_id) = 0;
    virtual void close_specific() = 0;
    // True when frames flow; false when not open.
    virtual bool run(bool streamed) = 0;
    virtual void stop();
    // The kind's per-frame work (poll, apply settings, fetch a frame).
    virtual void update() = 0;
    // Fetches or requests one frame (called by the kind itself).
    virtual void ask_frame() = 0;
    virtual void set_preview(bool preview);
    virtual void dlg_source();
    virtual void dlg_format();
    virtual void dlg_display();
    // Devices found by the kind's last enumeration (0 in the base).
    virtual INT32 get_device_nb();
    virtual INT32 get_flux_bind(INT32 stream);
    virtual bool get_flux_cpu(INT32 stream);
    virtual bool get_flux_gpu(INT32 stream);
    virtual INT32 get_flux_nb();
    // Extra stream 1 .. n-1, null in the base.
    virtual c_image_flux* get_flux(INT32 stream);
    virtual void set_size(INT32 size_x, INT32 size_y);
    virtual void set_force_default(bool force);
    virtual void set_frame_rate_force(bool force);
    // Routes an analogue input; true and nothing else in the base.
    virtual bool set_crossbar(INT32 input);
    virtual o_str& get_crossbar_name();
    // Appends a non-empty text to `text`.
    virtual void add_text(const o_str& more);
    virtual void set_number(FLOAT32 value);
    virtual bool avi_start();
    virtual void avi_stop();
    virtual bool avi_open(const o_str& file_name, FLOAT32 quality);
    virtual void avi_close();
    virtual FLOAT32 get_avi_size_kib();
    virtual INT32 get_avi_frame_nb();

    // True when open_specific answered 0; on a null object a debug line and
    // false.
    static bool open(c_capture* capture, INT32 device_index, FLOAT32 frame_rate, const o_str* device_id);

    // Read by a kind's own event or frame thread while the view thread
    // opens and closes.
    std::atomic<bool> b_open{false};
    bool b_running = false;
    bool b_streaming = false;
    void* handle = nullptr;
    bool b_stream_mode = false;
    bool b_preview = false;
    bool b_force_default = false;
    bool b_frame_rate_force = false;
    INT32 size_x = 0, size_y = 0;
    INT32 crossbar_index = -1;
    o_str crossbar_name{"None"};
    o_str device_id;
    INT32 flux_nb = 1;
    INT32 dropped_frames = -1;
    o_str text;
    FLOAT32 number = 0.0f;
    FLOAT32 avi_size_kib = 0.0f;
    INT32 avi_frame_nb = 0;
};

// "# CAPTURE " and the formatted message, in magenta.
void print_capture(C_PCHAR format, ...) QVK_PRINTF(1, 2);

// The process-wide trace switch "Capture Verbose" (capture_report.h): the
// toggle always prints its switch line, the set only on a change.
void capture_verbose_toggle();
void capture_verbose_set(bool on);
