#pragma once
// c_flycap_ui: the settings of the FlyCapture kind and what its camera
// reports, an object of the tree made by a video texture (file extension
// "cap_flycapture"). View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

// The options of "resolution" (23 standard modes, then "Custom"), shared by
// the FlyCapture and FlyCapture2 settings objects.
extern const char* const flycap_resolution_names[24];

class c_flycap_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 34;
    explicit c_flycap_ui(c_factory_base* factory = get_factory());
    ~c_flycap_ui() override;
    // Registry name "flycap_ui", label "FlyCapture", extension "cap_flycapture".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;

    INT32 serial_number = 0;
    o_str camera_model, camera_vendor, sensor;
    INT32 dcam_compliance = 0;
    INT32 resolution = 0;
    INT32 x_res = 0, x_offset = 0, y_res = 0, y_offset = 0;
    INT32 pixel_format = 0;
    INT32 framerate = 0;
    FLOAT32 bus_speed = 0;
    FLOAT32 framerate_real = 0;
    bool settings_active = false;
    bool brightness_auto = false;
    INT32 brightness_value = 0;
    bool exposure = false, exposure_auto = false;
    INT32 exposure_value = 0;
    bool gamma = false;
    INT32 gamma_value = 0;
    bool pan = false, pan_auto = false;
    INT32 pan_value = 0;
    bool shutter = false, shutter_auto = false;
    INT32 shutter_value = 0;
    bool gain = false, gain_auto = false;
    INT32 gain_value = 0;
};
