#pragma once
// The display grabber: the camera kind that delivers the pixels of one
// monitor of the X display (its output index picks the monitor) as 8-bit
// BGRA frames, grabbed once per update on the view thread or, with its
// user-interface object's "thread_use", by a thread of its own paced at the
// monitor's refresh (60 Hz when the mode gives none). The user-interface
// object c_cap_display_ui holds the thread choice and a crop rectangle.
#include <atomic>

#include "base/thread.h"
#include "base/types.h"
#include "capture/capture.h"
#include "object/obj_ui.h"
#include "platform/monitors.h"
#include "platform/screen_grab.h"

class c_cap_display_ui;

// Set by the enumeration pass: an X display can be opened.
extern bool display_capture_available;
// Monitors counted by the last listing.
extern INT32 display_nb;
// The display the grabber opens (null: $DISPLAY). Tests point it at a
// server of their own.
extern C_PCHAR display_capture_name;

// The region grabbed from a monitor of width x height: without crop the
// whole width cut down to a multiple of 32; with crop the margins (each
// clamped to the monitor) taken off first. ok is false when fewer than 32
// columns or no row remain; whole when the region is the full monitor.
struct display_region {
    bool ok = false;
    bool whole = false;
    INT32 left = 0, top = 0, width = 0, height = 0;
};
display_region display_region_of(INT32 width, INT32 height, bool crop, INT32 crop_left, INT32 crop_top,
                                 INT32 crop_right, INT32 crop_bottom);

// Set by the program at start: true once its window has shown its first
// frames (while false, the display holds none of its pictures and grabs
// give nothing). While null, every grab is taken. Any thread.
extern bool (*capture_display_window_shown)();

class c_capture_display;

// The grabber thread ("display_grabber_thread_loop").
class c_thread_grabber : public c_thread {
public:
    explicit c_thread_grabber(c_capture_display* owner);
    void run() override;
    c_capture_display* capture;
};

class c_capture_display : public c_capture {
public:
    c_capture_display();
    // Closes, then ends the grabber thread.
    ~c_capture_display() override;

    // Opens the monitor of that index: 0 or -1.
    INT32 open_specific(INT32 output_index, FLOAT32 frame_rate, const o_str* device_id) override;
    void close_specific() override;
    bool run(bool streamed) override;
    void stop() override;
    void update() override;
    // One grab of the monitor (the view thread, or the grabber thread).
    void ask_frame() override;
    INT32 get_device_nb() override;
    void ask_frame_unless_stopping();

    // The connection and the monitor list: 0 or -1.
    INT32 open_device();
    void list_display();
    void close_low();
    void stop_thread();

    c_thread_grabber* grabber = nullptr;
    bool b_threaded = false;
    std::atomic<bool> b_stop_grab{false};
    INT32 frame_size_x = 0, frame_size_y = 0;
    c_cap_display_ui* ui = nullptr;
    screen_grab grab;
    monitor_list monitors;
    monitor_record output;     // the opened monitor
    INT32 refresh_hz = 0;      // its mode's refresh, 0 when unknown
    bool b_device_ready = false;
    INT32 crop_left = 0, crop_top = 0, crop_right = 0, crop_bottom = 0;
    bool b_crop = false;
    // Counts: geometry announcements and frames handed over.
    INT32 frame_format_calls = 0;
    std::atomic<INT32> frames_grabbed{0};
};

class c_cap_display_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 8;
    explicit c_cap_display_ui(c_factory_base* factory = get_factory());
    ~c_cap_display_ui() override;
    // Registry and file name "capture_display_ui", label "Display Grabber".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;

    INT32 crop_left = 0, crop_top = 0, crop_right = 0, crop_bottom = 0;
    bool b_crop = false;
    bool b_thread_use = false;
};
