#pragma once
// c_realsense_ui: the settings and read-outs of the RealSense kind, an object
// of the tree kept by each video texture (file extension "cap_realsense").
// The capture reads the stream choices and depth-sensor settings from its
// fields and writes the device read-outs into them. View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_realsense_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 59;
    explicit c_realsense_ui(c_factory_base* factory = get_factory());
    ~c_realsense_ui() override;
    // Registry name "realsense_ui", label "RealSense Sdk", extension
    // "cap_realsense".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;

    FLOAT32 l500_depth_offset_mm = 0;
    INT32 l500_ambient_light = 0;
    FLOAT32 l500_laser_power_mw = 0, l500_confidence_threshold = 0, l500_min_distance_mm = 0,
            l500_avalanche_photo_diode = 0, l500_post_processing_sharpening = 0,
            l500_pre_processing_sharpening = 0, l500_noise_filtering = 0;
    bool l500_invalidation_bypass = false;
    INT32 d400_emiter_mode = 0;
    FLOAT32 d400_exposure_time_ms = 0, d400_gain = 0, d400_laser_power_mw = 0;
    bool d400_emiter_enable = false, d400_exposure_auto = false;
    FLOAT32 rgb_backlight_compensation = 0, rgb_brightness = 0, rgb_contrast = 0, rgb_exposure = 0, rgb_gain = 0,
            rgb_hue = 0, rgb_saturation = 0, rgb_sharpness = 0, rgb_white_balance = 0;
    INT32 rgb_powerline_frequency = 0;
    bool rgb_exposure_auto = false, rgb_exposure_auto_priority = false, rgb_white_balance_auto = false;
    o_str usb, model_line, firmware, firmware_recommended, physical_port;
    FLOAT32 fov_x = 0, fov_y = 0, depth_unit = 0;
    INT32 rgb_res = 0, rgb_fps = 0;
    INT32 depth_stream_count = 0, ir_stream_count = 0, color_stream_count = 0, motion_stream_count = 0;
    bool ir_left_asked = false;
    INT32 ir_left_bind = 0;
    bool ir_right_asked = false;
    INT32 ir_right_bind = 0;
    bool ir_cpu = false, ir_gpu = false, rgb_asked = false;
    INT32 rgb_bind = 0;
    bool rgb_cpu = false, rgb_gpu = false;
};
