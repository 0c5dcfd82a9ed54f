#pragma once
// c_capture_duo3d: the capture kind of the DUO3D stereo camera through
// DUOLib (bound at run time, duo3d_lib.h). Each frame's left image goes to
// the capture's own stream, the right one to a second stream, both 8-bit
// grey, and the motion-sensor readings to its c_capture_duo3d_ui. Frames
// arrive on DUOLib's thread (duo3d_frame_callback, under the capture's
// lock); everything else runs on the view thread.
#include <mutex>
#include <vector>

#include "base/types.h"
#include "capture/capture.h"
#include "capture/duo3d_lib.h"

class c_capture_duo3d_ui;

// The kind's process-wide state (view thread).
struct duo3d_state {
    bool loaded = false;         // DUOLib bound
    INT32 camera_nb = 0;         // 0 or 1, by the last do_enum
    bool print_versions = true;  // the version line comes from the first pass only
    bool dense3d_loaded = false; // Dense3D bound (loaded right after DUOLib)
};
extern duo3d_state g_duo3d;

// The binning flags asked for a size: 1 for a width up to 376, plus 8 for a
// height up to 120, else plus 4 for a height up to 240.
INT32 duo3d_binning(INT32 width, INT32 height);
// The hue table of colour depth images, 256 entries of (blue, green, red).
struct duo3d_colour_table {
    UINT8 bgr[256][3];
};
const duo3d_colour_table& duo3d_colours();
// A disparity scaled to 0..255 for nd disparities, rounded and saturated.
UINT8 duo3d_disparity8(FLOAT32 disparity, INT32 nd);
// DUOLib's frame callback: the capture's frame work under its lock.
void duo3d_frame_callback(const duo3d_frame* frame, void* context);

class c_capture_duo3d : public c_capture {
public:
    // Stream mode, two streams, image locking on.
    c_capture_duo3d();
    // Closes, then deletes the right stream.
    ~c_capture_duo3d() override;

    // Binds DUOLib once, prints its version on the first pass and counts
    // the camera (0 or 1); 0 without the library.
    static INT32 do_enum();

    // Opens the device, then sets the resolution found for the settings'
    // size and makes the right stream: 0, or -1 (silently without DUOLib).
    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* device_id) override;
    void close_specific() override;
    // Starts DUOLib's stream: true when running.
    bool run(bool streamed) override;
    void stop() override;
    // Sends the changed settings; copies the image indexes to the read-outs.
    void update() override;
    void ask_frame() override {}
    INT32 get_device_nb() override;
    INT32 get_flux_bind(INT32 stream) override;
    c_image_flux* get_flux(INT32 stream) override;

    // 0, or -1 with "Could not open Duo3d camera".
    INT32 open_device();
    void close_device();
    // One frame, on DUOLib's thread under `lock`.
    void process_frame(const duo3d_frame& frame);
    // Opens Dense3D and the depth stream for a running camera: 0, or -1
    // (not running, Dense3D refused, no room for the depth stream).
    INT32 open_depth();
    void close_depth();
    // The depth image of one frame (DUOLib's thread, under `lock`).
    void process_depth(const duo3d_frame& frame);

    std::recursive_mutex lock;  // held by the frame callback
    INT32 frame_width = 0, frame_height = 0;
    c_capture_duo3d_ui* ui = nullptr;
    FLOAT32 last_led_power = -1.0f, last_gain = -1.0f, last_exposure = -1.0f;
    bool last_flip_horizontal = false, last_flip_vertical = false, last_swap = false;
    bool b_device_open = false;
    c_image_flux* right = nullptr;  // stream 1
    c_image_flux* depth = nullptr;  // stream 2, with Dense3D
    bool b_rectified = false;
    duo3d_handle duo = nullptr;
    bool b_depth_wanted = false, b_depth_open = false, b_depth_color = false;
    dense3d_handle dense3d = nullptr;
    INT32 last_disparities = 0, last_sad_window = 0, last_uniqueness = -1;
    std::vector<FLOAT32> disparity, depth_points;  // frame-sized, written by Dense3D
    std::vector<UINT8> disparity8, depth_colour;   // 1 and 3 bytes a pixel

private:
    // Sends the three matching settings that changed.
    void send_depth_settings();
};
