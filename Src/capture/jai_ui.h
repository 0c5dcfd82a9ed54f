#pragma once
// c_jai_ui: the tree object with the settings and read-outs of the JAI
// camera kind, saved with the show as "cap_jai". The JAI capture reads the
// settings every frame; the "Info..." rows show the process-wide factory
// information, the same in every object. View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_jai_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 23;
    explicit c_jai_ui(c_factory_base* factory = get_factory());
    ~c_jai_ui() override;
    // Registry name "jai_ui", label "Jai Camera Sdk", file extension "cap_jai".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;

    o_str camera_id;
    o_str stream_format;
    INT32 sensor_size_x = 0, sensor_size_y = 0;
    bool print_nodes_trig = false;
    bool define_offset_size = false;
    INT32 x_size = 1280, y_size = 720;
    INT32 bayer = 3;
    bool bayer_multicore = false;
    FLOAT32 gain_red = 1, gain_green = 1, gain_blue = 1, gain_factor = 1;
    FLOAT32 black_level = 0;
    FLOAT32 exposure_time_ms = 10;
    FLOAT32 framerate_asked = 30;
};
