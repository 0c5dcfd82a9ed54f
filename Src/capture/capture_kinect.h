#pragma once
// c_capture_kinect: the capture kind of the Kinect depth cameras, with three
// streams (the depth picture as the capture itself, the colour picture, the
// colour aligned to depth). The family is chosen by the settings object's
// "version_asked": the first generation through this system's own USB
// driver, or through one of the three vendor libraries (the first
// generation's SDK, the Kinect v2 SDK, the Azure library), bound at run
// time; those libraries have no Linux build here, so their families fail
// through their own load paths. View thread, but for the frame handlers,
// which the USB driver's stream threads call.
#include <mutex>
#include <vector>

#include "base/types.h"
#include "capture/capture.h"
#include "capture/kinect_usb.h"

class c_kinect_ui;
class c_capture_kinect;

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

    c_kinect_ui* ui = nullptr;
    Kinect::Kinect* usb_kinect = nullptr;
    c_k1_kinect_listener* usb_listener = nullptr;
    std::vector<UINT8> depth_buffer;
    c_image_flux* flux_rgb = nullptr;
    c_image_flux* flux_rgb_aligned = nullptr;
    INT32 deform_bind_done = -42;

private:
    bool usb_family() const;
    std::mutex depth_lock_;  // one depth conversion at a time (driver thread or view thread)
};

// The process-wide finder of the USB family (null until a do_enum made it).
Kinect::KinectFinder* kinect_finder();
// The count of the last do_enum.
extern INT32 kinect_camera_nb;
// The families' starting preferences, copied by the enumeration pass.
extern bool kinect_enum_azure;
extern bool kinect_enum_v2;
