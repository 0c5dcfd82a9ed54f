#pragma once
// c_capture_realsense: the capture kind of RealSense depth cameras (D400 and
// L500 lines) through librealsense2. It opens one device by index or serial
// number, starts the library's pipeline with the depth stream (its own
// stream 0, "Red Int16") and, on request, the left and right infrared
// streams and the colour stream as extra streams, and pushes the changed
// depth-sensor options of its c_realsense_ui every frame. Frame sets arrive
// on the library's thread (on_frameset); every other operation runs on the
// view thread.
#include <mutex>
#include <vector>

#include "base/types.h"
#include "capture/capture.h"

class c_realsense_ui;
struct rs2_context;
struct rs2_pipeline;
struct rs2_config;
struct rs2_device;
struct rs2_sensor;
struct rs2_frame;

class c_capture_realsense : public c_capture {
public:
    // Makes the pipeline and an empty configuration over a new library
    // context when the library is bound (none otherwise: the open then fails).
    c_capture_realsense();
    // Stops and closes, then releases the library objects and the streams.
    ~c_capture_realsense() override;

    // The kind's enumeration and listing: the device count (0 when not
    // allowed, not set up or none connected), kept in realsense_device_nb.
    static INT32 do_enum();

    // Chooses the device (by a non-empty device_id, else by index), reads
    // its product line, sensors and stream counts into ui: 0, or -1 (no such
    // device, wrong L500 sensors, a library error).
    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* device_id) override;
    void close_specific() override;
    // Starts the pipeline: true when running; true with b_running off when
    // the configuration cannot be resolved (tried again next frame); false
    // on another library error.
    bool run(bool streamed) override;
    // Stops the pipeline (a library error is reported) and deletes the
    // extra streams.
    void stop() override;
    // Sends the changed depth-sensor options.
    void update() override;
    void ask_frame() override {}
    void set_preview(bool preview) override { b_preview_asked = preview; }
    INT32 get_device_nb() override;
    INT32 get_flux_bind(INT32 stream) override;
    bool get_flux_cpu(INT32 stream) override;
    bool get_flux_gpu(INT32 stream) override;
    c_image_flux* get_flux(INT32 stream) override;

    // One frame set, on the library's thread.
    void on_frameset(rs2_frame* set);
    // Counts the sensor's depth, infrared, colour and gyro streams.
    void count_sensor_streams(rs2_sensor* sensor);
    // Clamps into the option's range and sends it; nothing when the sensor
    // lacks it; a refusal prints "Failed to set option %s : Exception %s".
    void set_sensor_option(rs2_sensor* sensor, INT32 option, FLOAT32 value);

    bool b_preview_asked = false;
    rs2_context* context = nullptr;  // the pipeline's
    rs2_pipeline* pipeline = nullptr;
    rs2_config* config = nullptr;
    rs2_device* device = nullptr;
    rs2_sensor* sensor_depth = nullptr;
    rs2_sensor* sensor_color = nullptr;
    rs2_sensor* sensor_motion = nullptr;
    std::mutex frame_mutex;  // held by on_frameset for one hand-over
    INT32 ir_left_bind = -42, ir_right_bind = -42, rgb_bind = -42;  // -42: stream not enabled
    std::vector<INT32> flux_binds;
    std::vector<c_image_flux*> fluxes;  // refer to the three below
    c_image_flux* flux_ir_left = nullptr;
    c_image_flux* flux_ir_right = nullptr;
    c_image_flux* flux_rgb = nullptr;
    // Values last sent to an L500 (-1: never).
    struct sent_l500_rec {
        INT32 ambient_light = -1;
        FLOAT32 laser_power = -1, confidence_threshold = -1, min_distance = -1, avalanche_photo_diode = -1,
                post_processing_sharpening = -1, pre_processing_sharpening = -1, noise_filtering = -1;
        bool invalidation_bypass = false;
    } sent_l500;
    // Values last sent to a D400; none until the first update.
    struct sent_d400_rec {
        bool set = false;
        INT32 emiter_mode = 0;
        FLOAT32 exposure_time = 0, gain = 0, laser_power = 0;
        bool exposure_auto = false;
    } sent_d400;
    INT32 depth_stream_nb = 0, ir_stream_nb = 0, color_stream_nb = 0, motion_stream_nb = 0;
    bool is_l500 = false, is_d400 = false;
    c_realsense_ui* ui = nullptr;
    INT32 frame_rate = 30;
    INT32 frame_errors = 0;  // frame sets that raised a library error (each is said)

private:
    void release_device();
    void delete_streams();
};
