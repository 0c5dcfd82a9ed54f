#pragma once
// c_ds_cap_ui: the DirectShow camera's settings as parameters of the tree,
// saved with the show: the stream-format choice read at each open, the ten
// VideoProcAmp controls sent when they change, and the settings and
// read-outs of uEye cameras reached through their DirectShow driver. The
// video texture makes one with itself and links it with its DirectShow
// camera both ways. View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "capture/capture_dshow.h"
#include "object/obj_ui.h"

class c_ds_cap_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 73;
    explicit c_ds_cap_ui(c_factory_base* factory = get_factory());
    ~c_ds_cap_ui() override;
    // Registry name "ds_cap_ui", label "DirecShow", extension "cap_directshow".
    static c_factory_base* get_factory();
    // Sends the changed VideoProcAmp values while "vpa_active" is on; reads
    // the uEye state back on "get_settings_trig". Nothing without a capture.
    void update() override;
    void param_bind() override;
    // The groups' "ON" texts and the two hardware switches' states.
    void param_attach() override;

    bool use_format_index = false;
    INT32 format_index = 0;
    // uEye
    bool is_ueye = false, get_settings_trig = false;
    INT32 bandwidth_mhz = 0;
    FLOAT32 exposure_time = 0.5f;
    INT32 exposure_val = 0, exposure_min = 0, exposure_max = 0, exposure_interval = 0;
    FLOAT32 pixel_clock = 0.5f;
    INT32 pixel_clock_val = 0, pixel_clock_min = 0, pixel_clock_max = 0, pixel_clock_default = 0;
    bool rgb_model_present = false;
    INT32 rgb_model_val = 0, rgb_model_mode = 0, rgb_model_default = 0;
    bool color_temperature_present = false;
    FLOAT32 color_temperature = 0.5f;
    INT32 color_temperature_val = 0, color_temperature_default = 0, color_temperature_min = 0,
          color_temperature_max = 0, color_temperature_interval = 0;
    bool gain_boost = false, hardware_gamma = false;
    bool gain_boost_state = false, hardware_gamma_state = false;  // the device's, for display
    // sensor information
    o_str sensor_name;
    INT32 sensor_width = 0, sensor_height = 0;
    bool sensor_gain_master = false, sensor_gain_red = false, sensor_gain_blue = false, sensor_gain_green = false,
         sensor_global_shutter = false, sensor_is_bayer = false;
    // camera information
    o_str camera_serial, camera_manufacturer, camera_version, camera_date;
    INT32 camera_id = 0, camera_type = 0;
    // VideoProcAmp
    bool vpa_active = false;
    FLOAT32 vpa_value[VPA_NB] = {0.5f, 0.5f};
    bool vpa_auto[VPA_NB] = {true, true, true, true, true, true, true, true, true, true};

    c_capture_dshow* capture = nullptr;  // linked by the owner; not owned
};

// uEye cameras through their DirectShow driver: the records their
// information interface gives and the colour-model flags. No V4L2 device
// offers the driver's vendor interfaces, so the capture never marks them
// present and "is_uEye" stays off; these functions stand alone.

// The camera type shown for the record's type byte (64 -> 1, 65 -> 2,
// 66 -> 4, 128 -> 5, 129 -> 6, else 0).
INT32 ueye_camera_type_of(UINT8 type_byte);
// The flag sent for a colour-model index (1 .. 5: 1 << (index - 1); 0 and
// 6 send 1), and the index of a model read back (its lowest set flag, 6
// when none is set).
INT32 ueye_rgb_model_flag(INT32 index);
INT32 ueye_rgb_model_index(UINT32 flags);
// The name of colour-model flag bit b (0 .. 4).
C_PCHAR ueye_rgb_model_name(INT32 bit);
// A device value of a fraction of a range: min + trunc((max - min) x f).
INT32 ueye_range_value(FLOAT32 fraction, INT32 min, INT32 max);
// The camera record (64 bytes) and the sensor record (64 bytes) into the
// read-outs.
void ueye_read_camera_record(const UINT8* record, c_ds_cap_ui* ui);
void ueye_read_sensor_record(const UINT8* record, c_ds_cap_ui* ui);
