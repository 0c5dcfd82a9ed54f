#pragma once
// c_capture_flycapture: the capture kind of cameras driven through the
// older FlyCapture library (bound at run time, flycapture_lib.h). It opens
// one camera by index or by the serial number picked in the library's
// selection dialog, starts a standard video mode or a custom image from its
// c_flycap_ui, pulls one frame per update (raw Bayer frames converted to
// 24-bit colour first), measures the frame rate from the frames' time
// stamps and pushes six camera properties when they change. View thread.
#include <list>

#include "base/o_str.h"
#include "base/types.h"
#include "capture/capture.h"
#include "capture/flycapture_lib.h"

class c_flycap_ui;
class c_capture_flycapture;

// The kind's process-wide state (view thread).
struct flycapture_state {
    bool loaded = false;            // the PGRFlyCapture binding loaded
    bool gui_loaded = false;        // the pgrflycapturegui binding loaded
    INT32 camera_nb = 0;            // count of the last do_enum
    bool version_pending = true;    // the version is printed once
    std::list<c_capture_flycapture*> captures;  // every open appends its object; emptied by each pass
};
extern flycapture_state g_flycapture;

// The library's frame-rate code of a "framerate" option ("60 fps" is 6);
// 11 ("Any") outside the options.
INT32 flycapture_frame_rate_code(INT32 option);
// The frame rate of two time stamps t and previous (1/8000 s): 7999.9995 /
// (t - previous); equal stamps keep `last`.
FLOAT32 flycapture_rate_of(UINT32 t, INT64 previous, FLOAT32 last);

class c_capture_flycapture : public c_capture {
public:
    c_capture_flycapture() = default;
    // Stops (which also closes) when open.
    ~c_capture_flycapture() override;

    // Counts and lists the cameras: the count, 0 without the library.
    static INT32 do_enum();

    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* device_id) override;
    void close_specific() override;
    bool run(bool streamed) override;
    // Stops and closes: a stopped capture must be opened again.
    void stop() override;
    void update() override;
    void ask_frame() override;
    void dlg_source() override;
    void dlg_display() override;
    INT32 get_device_nb() override;
    // Sends each of the six properties whose values changed since sent.
    void apply_settings();

    c_flycap_ui* ui = nullptr;
    flycap_context context = nullptr;
    flycap_image image_converted{};
    unsigned char* converted_pixels = nullptr;  // rows x columns x 3, from the first raw frame after an open
    UINT32 serial = 0;                          // picked in the selection dialog; 0 none
    flycap_gui_context gui_context = nullptr;   // made at open, released at close
    FLOAT32 frame_rate = 0;
    INT64 timestamp_prev = 0;
    INT32 video_mode = 0;  // 15: custom image
    INT32 width = 0, height = 0;
    INT32 custom_left = 0, custom_top = 0;
    UINT32 pixel_code = 0;
    // The values last sent per property (brightness, exposure, gamma, pan,
    // shutter, gain); none before the first push.
    struct property_cache {
        bool set = false;
        bool on_off = false, automatic = false;
        INT32 value = 0;
    } cache[6];

private:
    // Prints the kind's line and "FlyCapture : %s" with the library's text.
    static void report(C_PCHAR what, int error);
    // Stop, free the converted buffer, destroy both contexts.
    void release();
};

// The start-up pass's step for the kinds of that vendor family, only while
// "start_with_ptgrey" is on: binds the FlyCapture libraries once (the dialog
// library only after the camera library) and counts their cameras when
// bound; marks FlyCapture2 as set up and runs its enumeration; binds the
// Triclops and Censys 3D libraries.
void capture_enum_ptgrey();
// The teardown's step: deletes the FlyCapture2 and Triclops captures still
// listed.
void capture_release_ptgrey();
