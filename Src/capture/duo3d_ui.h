#pragma once
// c_capture_duo3d_ui: the settings and read-outs of the DUO3D kind, made by
// each video texture with itself (file extension "capture_duo3d_ui"). The
// view thread writes the settings; DUOLib's frame thread writes the
// motion-sensor read-outs (single 8-bit or 32-bit values).
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_capture_duo3d_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 40;
    explicit c_capture_duo3d_ui(c_factory_base* factory = get_factory());
    ~c_capture_duo3d_ui() override;
    // Registry name and extension "capture_duo3d_ui", label "Duo3d".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;

    INT32 size_x = 0, size_y = 0;
    bool flip_horizontal = false, flip_vertical = false, swap_camera = false;
    FLOAT32 led_power = 0, gain = 0, exposure = 0;
    bool right_gpu = false;
    INT32 right_gpu_bind = 0, right_image_index = 0;
    bool rectified_images = false;
    bool depth_asked = false, depth_color = false, depth_gpu = false;
    INT32 depth_gpu_bind = 0, depth_image_index = 0;
    INT32 num_disparities = 0, sad_window_size = 0, uniqueness_ratio = 0;
    o_str intrisic_left, intrisic_right;
    INT32 num_disparities_read = 0;  // read back on every depth frame
    o_str camera_serial, camera_name, camera_firmware_version, camera_firmware_build;
    bool accelerometer_present = false;
    FLOAT32 accelerometer[3] = {}, gyroscope[3] = {}, magnetometer[3] = {};
    FLOAT32 temperature = 0;
};
