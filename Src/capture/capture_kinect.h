#pragma once
// c_capture_kinect: the capture kind of the Kinect depth cameras, with three
// streams (the depth picture as the capture itself, the colour picture, the
// colour aligned to depth). The family is chosen by the settings object's
// "version_asked": the first generation through this system's own USB
// driver, or through one of the three vendor libraries (the first
// generation's SDK, the Kinect v2 SDK, the Azure library), bound at run
// time. The two SDKs have no Linux build, so their families fail through
// their load paths; the Azure library works where it is installed. View
// thread, but for the frame handlers, which the USB driver's stream threads
// and the SDK family's event thread call.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/types.h"
#include "capture/capture.h"
#include "capture/kinect_usb.h"
#include "platform/k4a_api.h"
#include "platform/kinect2_api.h"
#include "platform/nui_api.h"

class c_kinect_ui;
class c_capture_kinect;
class c_dll_vendor;
struct kinect_mocap_write;

// The USB driver's listener: hands each frame to the capture.
class c_k1_kinect_listener : public Kinect::KinectListener {
public:
    explicit c_k1_kinect_listener(Kinect::Kinect* device);
    void DepthReceived(Kinect::Kinect*) override;
    void ColorReceived(Kinect::Kinect*) override;

    Kinect::Kinect* kinect;
    c_capture_kinect* capture = nullptr;
    UINT16 gamma[2048];
};

// The SDK family's frame events and its stop event, with one wait over the
// four: the sensor sets a frame event, the capture the stop event. A wait
// takes the signal it returns (each new frame wakes the thread once).
class c_k1_events {
public:
    enum : INT32 { STOP = 0, DEPTH = 1, RGB = 2, SKEL = 3, TIMEOUT = -1 };
    class event : public nui_frame_event {
    public:
        void set() override;
        c_k1_events* owner = nullptr;
        INT32 index = 0;
    };
    c_k1_events();
    void set(INT32 index);
    // The first signalled event (stop first), or TIMEOUT after timeout_ms.
    INT32 wait_any(INT32 timeout_ms);
    void clear();
    event depth, rgb, skel;

private:
    std::mutex lock_;
    std::condition_variable cond_;
    bool signalled_[4] = {};
};

class c_capture_kinect : public c_capture {
public:
    c_capture_kinect();
    ~c_capture_kinect() override;

    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* device_id) override;
    void close_specific() override;
    bool run(bool streamed) override;
    void stop() override;
    void update() override;
    void ask_frame() override {}
    INT32 get_flux_bind(INT32 stream) override;
    bool get_flux_cpu(INT32 stream) override;
    bool get_flux_gpu(INT32 stream) override;
    c_image_flux* get_flux(INT32 stream) override;
    // The count of the last do_enum (get_device_nb stays 0 for this kind).
    virtual INT32 get_kinect_nb();

    // Counts the devices of the families allowed by the starting
    // preferences; the USB family makes the process-wide finder.
    static INT32 do_enum(INT32 unused = 0);
    // Deletes the finder and releases the libraries (capture release).
    static void release_all();

    INT32 open_low(INT32 index, const o_str* device_id);
    INT32 run_low();
    void stop_low();
    bool set_buffer_format(INT32 width, INT32 height, INT32 pixel_format);
    // The USB family's frame handlers (the driver's threads or the view thread).
    void do_depth_stuff();
    void do_rgb_stuff();
    // The SDK's tilt angle in degrees for a motor position.
    static INT32 sdk_elevation(FLOAT64 motor_position);

    // ---- first generation through the SDK (kinect_sdk1.cpp)
    bool k1_create_sensor(INT32 index, const o_str* device_id);
    bool k1_run_sdk();
    void k1_event_thread();
    void k1_do_rgb_sdk();
    // One depth frame: the colour positions of its pixels when the aligned
    // colour is asked, then the stream-0 picture (event thread).
    void k1_do_depth_sdk();
    void k1_update_skel_frame();
    // One tracked skeleton's joints to its target, then the head's place.
    void k1_skel_to_mocap(const kinect_mocap_write& write, const NUI_SKELETON_DATA& skeleton);
    // The SDK family's part of stop_low: thread joined, sensor shut down.
    void k1_stop();
    // The SDK family's part of update: motor, emitter, seated.
    void k1_update();

    // ---- Azure Kinect (kinect_azure.cpp)
    INT32 k4_open(INT32 index, const o_str* device_id);
    INT32 k4_run();
    void k4_update();
    void k4_apply_color_controls();
    void k4_print_color_controls();
    void k4_update_depth_frame();
    void k4_update_rgb_frame();
    void k4_stop();
    void k4_close();

    // ---- Kinect v2 (kinect_v2.cpp)
    INT32 k2_open();
    INT32 k2_open_depth();
    INT32 k2_open_rgb();
    INT32 k2_open_skel();
    void k2_update();
    void k2_update_depth_frame();
    void k2_update_rgb_frame();
    void k2_update_skel_frame();
    void k2_read_bodies();
    // The depth-to-colour map of this frame into the bank image at
    // rgb_aligned_bind; true when written.
    bool k2_colour_map(const UINT16* samples);
    void k2_stop();
    void k2_close_skel();
    void k2_close();
    // Kinect v2 bodies: records from the bodies, tracked ones to targets.
    void k2_skel_to_mocap();
    // The depth picture of stream 0 from millimetre depth (Kinect v2 and
    // Azure): converted under skel_mutex, then handed to the stream.
    void depth_to_stream(const UINT16* depth, INT32 width, INT32 height);

    c_kinect_ui* ui = nullptr;
    Kinect::Kinect* usb_kinect = nullptr;
    c_k1_kinect_listener* usb_listener = nullptr;
    std::vector<UINT8> depth_buffer;
    c_image_flux* flux_rgb = nullptr;
    c_image_flux* flux_rgb_aligned = nullptr;
    INT32 deform_bind_done = -42;

    k4a_device_t k4_device = nullptr;
    k4a_capture_t k4_capture = nullptr;
    k4a_device_configuration_t k4_config = {};
    k4a_transformation_t k4_transformation = nullptr;
    // Whether the cameras were stopped since the last run (a stop is not
    // repeated while nothing runs).
    bool k4_stopped = false;

    INuiSensor* nui = nullptr;  // `_p_nui_instance`
    INuiCoordinateMapper* k1_mapper = nullptr;
    c_k1_events k1_events;
    void* k1_stream_depth = nullptr;
    void* k1_stream_rgb = nullptr;
    std::thread k1_thread;
    bool emitter_done = false;
    // One (x, y) colour position per depth pixel, in depth-frame order.
    std::vector<INT32> color_coords;
    bool k1_color_coords_valid = false;
    std::vector<UINT32> rgb_aligned_buffer;
    INT32 k2_body_slots[6] = {};
    ICoordinateMapper* k2_mapper = nullptr;
    INT64 k2_depth_time = 0, k2_rgb_time = 0, k2_body_time = 0;
    INT32 k2_depth_width = 0, k2_depth_height = 0;
    k2_point_f* k2_camera_table = nullptr;  // the sensor's table, freed with std::free

private:
    bool usb_family() const;
    bool sdk_family() const;
    std::mutex depth_lock_;  // one depth conversion at a time (driver thread or view thread)
};

// The text of a first-generation SDK result ("Unknown error code" for any
// code it does not know).
C_PCHAR nui_error_text(INT32 result);

// The SDK family's colour aligned to depth over a depth frame of width x
// height (640 x 480 or 320 x 240): out pixel i is the colour pixel (of the
// 640 x 480 colour frame) at coords[2i], coords[2i + 1] when that lies in
// the colour frame, else 0; with depth (the stream-0 picture, 4 bytes a
// pixel, stored bottom row first) a pixel whose depth's first byte is 0 is
// 0 too. Reads width x height entries of coords and depth, no more.
void k1_align_colour(const UINT32* colour, const INT32* coords, const UINT8* depth, INT32 width, INT32 height,
                     UINT32* out);

// The Kinect v2 sensor and its readers: one set per process. View thread.
struct k2_process_state {
    IKinectSensor* sensor = nullptr;       // from k2_open to k2_close
    IDepthFrameReader* reader_depth = nullptr;  // while depth is asked and running
    IColorFrameReader* reader_rgb = nullptr;
    IBodyFrameReader* reader_body = nullptr;
    IBody* bodies[6] = {};              // refreshed by each body frame
    std::vector<UINT8> rgb_buffer;      // 1920 x 1080 RGBA, the latest colour frame
};
extern k2_process_state g_k2;
// A Kinect v2 frame fetch's result: true for a frame; 0x8000000A (none
// yet) prints nothing, any other failure "Error %d".
bool k2_frame_result(INT32 result);

// A vendor family's library loaded now unless it is; one try per process
// (a failed load prints its line once, until release_all). With a version,
// "Will open dll against version %s includes" before the try.
bool kinect_library_load(c_dll_vendor& lib, C_PCHAR version = nullptr);

// The process-wide finder of the USB family (null until a do_enum made it).
Kinect::KinectFinder* kinect_finder();
// The count of the last do_enum.
extern INT32 kinect_camera_nb;
// The families' starting preferences, copied by the enumeration pass.
extern bool kinect_enum_azure;
extern bool kinect_enum_v2;
