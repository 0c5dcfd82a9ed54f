#pragma once
// c_flycap2_ui: the settings of the FlyCapture2 kind and what its camera
// reports (18 camera properties, 4 GigE transport properties), an object of
// the tree made by a video texture (file extension "cap_flycapture2").
// View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

// One camera property, as the capture and its settings object hold it.
struct st_flycap2_property {
    INT32 type = 0;
    bool exist = false, active = false, onoff_ok = false, onoff = false, auto_ok = false, automatic = false,
         manual_ok = false, onepush_ok = false, onepush_trig = false;
    FLOAT32 value = 0, valueb = 0;
    INT32 value_int = 0;
    UINT32 value_int_min = 0, value_int_max = 0;
    bool abs_ok = false;
    FLOAT32 value_abs_min = 0, value_abs_max = 0;
    o_str value_abs_unit;
    FLOAT32 value_abs = 0;
};
// One GigE transport property (heartbeat, heartbeat delay, packet size,
// packet delay).
struct st_flycap2_gige_property {
    INT32 type = 0;
    bool active = false, readable = false, writable = false;
    FLOAT32 value = 0;
    INT32 value_int = 0;
    UINT32 value_int_min = 0, value_int_max = 0;
};

class c_flycap2_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 398;
    static constexpr INT32 PROPERTY_NB = 18;
    static constexpr INT32 GIGE_NB = 4;
    explicit c_flycap2_ui(c_factory_base* factory = get_factory());
    ~c_flycap2_ui() override;
    // Registry name "flycap2_ui", label "FlyCapture2", extension
    // "cap_flycapture2".
    static c_factory_base* get_factory();
    void param_bind() override;
    // Marks "Settings..." and each block title "ON" while it is active.
    void param_attach() override;

    INT32 serial_number = 0;
    o_str camera_model, camera_vendor, sensor;
    INT32 interface_kind = 0;
    bool open_from_serial = false;
    INT32 resolution = 0;
    INT32 x_res = 0, x_offset = 0, y_res = 0, y_offset = 0;
    INT32 binning_mode = 0;
    INT32 pixel_format = 0;
    INT32 framerate = 0;
    FLOAT32 bus_speed = 0;
    FLOAT32 framerate_real = 0;
    bool settings_active = false;
    INT32 color_processing = 0;
    st_flycap2_property properties[PROPERTY_NB];
    st_flycap2_gige_property gige_properties[GIGE_NB];
};
