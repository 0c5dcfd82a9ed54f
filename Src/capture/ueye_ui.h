#pragma once
// c_ueye_ui: the tree object that holds the settings of the uEye camera kind
// and what the camera reports (read-only rows), saved with the show as
// "cap_ueye". The uEye capture reads the settings every frame and writes the
// read-outs; setting_value turns a setting row into the value sent.
// View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_ueye_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 110;
    explicit c_ueye_ui(c_factory_base* factory = get_factory());
    ~c_ueye_ui() override;
    // Registry name "ueye_ui", label "uEye", file extension "cap_ueye".
    static c_factory_base* get_factory();
    void param_bind() override;
    // The read-out comments of the closed groups and switches.
    void param_attach() override;

    // The value to send for a setting row x over the camera's range min ..
    // max. With use_native_val: x truncated, then at or below min gives min,
    // else the smaller of it and max; without: x clamped to 0 .. 1 (0 when
    // not above 0, NaN too) spread over the range in single precision and
    // truncated. A value past the 32-bit range saturates.
    INT32 setting_value(FLOAT32 x, INT32 min, INT32 max) const;
    // The same with unsigned comparisons in native mode (pixel clock, colour
    // temperature): a negative x gives max.
    INT32 setting_value_unsigned(FLOAT32 x, INT32 min, INT32 max) const;
    // The exposure's form: native x truncated toward zero as a double, the
    // spread in double precision and not truncated.
    double setting_value_double(FLOAT32 x, double min, double max) const;

    // Writers of the read-only rows, for the capture: the camera's and the
    // sensor's information, then each setting's value, range and default.
    void set_camera_info(C_PCHAR serial, C_PCHAR manufacturer, C_PCHAR version, C_PCHAR date, INT32 id, INT32 type)
    {
        camera_serial.set(serial);
        camera_manufacturer.set(manufacturer);
        camera_version.set(version);
        camera_date.set(date);
        camera_id = id;
        camera_type = type;
    }
    void set_sensor_info(C_PCHAR name, INT32 width, INT32 height, bool is_bayer, bool gain_master, bool gain_red,
                         bool gain_blue, bool gain_green, bool global_shutter)
    {
        sensor_name.set(name);
        sensor_width = width;
        sensor_heigth = height;
        sensor_is_bayer = is_bayer;
        sensor_gain_master = gain_master;
        sensor_gain_red = gain_red;
        sensor_gain_blue = gain_blue;
        sensor_gain_green = gain_green;
        sensor_global_shutter = global_shutter;
    }
    void set_pixel_clock_read(INT32 val, INT32 min, INT32 max, INT32 def)
    {
        pixel_clock_val = val;
        pixel_clock_min = min;
        pixel_clock_max = max;
        pixel_clock_default = def;
    }
    void set_framerate_read(double val, double min, double max, double interval)
    {
        framerate_val = val;
        framerate_min = min;
        framerate_max = max;
        framerate_interval = interval;
    }
    void set_exposure_time_read(double val, double min, double max, double interval, double def)
    {
        exposure_time_val = val;
        exposure_time_min = min;
        exposure_time_max = max;
        exposure_time_interval = interval;
        exposure_time_default = def;
    }
    void set_blacklevel_read(bool auto_present, bool offset_present, INT32 val, INT32 min, INT32 max,
                             INT32 interval, INT32 def)
    {
        blacklevel_auto_present = auto_present;
        blacklevel_offset_present = offset_present;
        blacklevel_offset_val = val;
        blacklevel_offset_min = min;
        blacklevel_offset_max = max;
        blacklevel_offset_interval = interval;
        blacklevel_offset_default = def;
    }
    void set_color_temperature_read(INT32 val, INT32 min, INT32 max, INT32 interval, INT32 def)
    {
        color_temperature_val = val;
        color_temperature_min = min;
        color_temperature_max = max;
        color_temperature_interval = interval;
        color_temperature_default = def;
    }
    void set_gamma_read(INT32 val, INT32 min, INT32 max, INT32 def)
    {
        gamma_val = val;
        gamma_min = min;
        gamma_max = max;
        gamma_default = def;
    }
    // Both saturations share their range and default.
    void set_saturation_range(INT32 min, INT32 max, INT32 def)
    {
        saturation_u_min = saturation_v_min = min;
        saturation_u_max = saturation_v_max = max;
        saturation_u_default = saturation_v_default = def;
    }
    void set_saturation_read(INT32 u, INT32 v)
    {
        saturation_u_val = u;
        saturation_v_val = v;
    }
    void set_src_gain_read(bool present, INT32 val, INT32 min, INT32 max, INT32 interval, INT32 def)
    {
        src_gain_present = present;
        src_gain_val = val;
        src_gain_min = min;
        src_gain_max = max;
        src_gain_interval = interval;
        src_gain_default = def;
    }

    // Comment helpers: "%.2f" / a decimal number when on, else empty.
    void set_comment_float(C_PCHAR row, double value, bool on);
    void set_comment_int(C_PCHAR row, INT32 value, bool on);
    void set_comment_on_off(C_PCHAR row, bool state);

    bool size_max = true;
    INT32 pixel_format = 0;
    INT32 size_x = 640, size_y = 480, offset_x = 0, offset_y = 0;
    bool set_default_trig = false;
    bool use_native_val = false;
    FLOAT32 pixel_clock = 0;
    INT32 pixel_clock_val = 0, pixel_clock_min = 0, pixel_clock_max = 0, pixel_clock_default = 0;
    INT32 bandwidth_mhz = 0;
    FLOAT32 framerate = 25;
    double framerate_val = 0, framerate_min = 0, framerate_max = 0, framerate_interval = 0;
    bool exposure_time_use = false;
    FLOAT32 exposure_time = 0;
    double exposure_time_val = 0, exposure_time_min = 0, exposure_time_max = 0, exposure_time_interval = 0,
           exposure_time_default = 0;
    bool blacklevel_use = false, blacklevel_auto_present = false, blacklevel_auto = false,
         blacklevel_offset_present = false;
    FLOAT32 blacklevel_offset = 0;
    INT32 blacklevel_offset_val = 0, blacklevel_offset_min = 0, blacklevel_offset_max = 0,
          blacklevel_offset_interval = 0, blacklevel_offset_default = 0;
    bool color_temperature_use = false;
    FLOAT32 color_temperature = 0;
    INT32 color_temperature_val = 0, color_temperature_min = 0, color_temperature_max = 0,
          color_temperature_interval = 0, color_temperature_default = 0;
    bool hardware_use = false, gain_boost = false, hardware_gamma = false, open_mp = false;
    bool gamma_use = false;
    FLOAT32 gamma = 0;
    INT32 gamma_val = 0, gamma_min = 0, gamma_max = 0, gamma_default = 0;
    bool rgb_color_model_use = false;
    INT32 rbg_color_model_mode = 0, rbg_color_model_default = 0;
    bool saturation_uv_use = false;
    FLOAT32 saturation_u = 0;
    INT32 saturation_u_val = 0, saturation_u_min = 0, saturation_u_max = 0, saturation_u_default = 0;
    FLOAT32 saturation_v = 0;
    INT32 saturation_v_val = 0, saturation_v_min = 0, saturation_v_max = 0, saturation_v_default = 0;
    bool src_gain_use = false, src_gain_present = false;
    FLOAT32 src_gain = 0;
    INT32 src_gain_val = 0, src_gain_min = 0, src_gain_max = 0, src_gain_interval = 0, src_gain_default = 0;
    bool auto_shutter = false;
    INT32 auto_shutter_ref = 128, auto_shutter_max = 255, auto_shutter_speed = 50, auto_shutter_hysteresis = 2,
          auto_shutter_decimation = 4;
    o_str sensor_name;
    INT32 sensor_width = 0, sensor_heigth = 0;
    bool sensor_is_bayer = false, sensor_gain_master = false, sensor_gain_red = false, sensor_gain_blue = false,
         sensor_gain_green = false, sensor_global_shutter = false;
    o_str camera_serial, camera_manufacturer, camera_version, camera_date;
    INT32 camera_id = 0, camera_type = 0;
    // What the camera reports for gain boost and hardware gamma (shown as
    // the comments of their switches, not parameters).
    bool gain_boost_state = false;
    bool hardware_gamma_state = false;
};
