#pragma once
// c_hydra: the parameters of a Razer Hydra controller pair (base station and
// two hand controllers: position, rotation, joystick, trigger, buttons) with
// their offsets, scales and filter settings. No device library is bound:
// update and draw do nothing, the values stay as set. View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_hydra : public c_obj_ui {
public:
    explicit c_hydra(c_factory_base* factory = get_factory());
    ~c_hydra() override;
    // Registry name "hydra", label "Hydra Razor", extension "hydra".
    static c_factory_base* get_factory();
    void param_bind() override;
    void update() override {}

    static constexpr INT32 PARAM_NB = 105;

    // One hand controller: settings, then the device record.
    struct controller_rec {
        bool zero_trig = false, center_trig = false;
        FLOAT32 tra[3] = {};
        FLOAT32 sca[4] = {};  // x, y, z, factor
        FLOAT32 pos[3] = {};
        FLOAT32 rot[9] = {};  // row by row
        FLOAT32 quat[4] = {};
        FLOAT32 joy_x = 0, joy_y = 0, trigger = 0;
        bool buttons[7] = {};  // 1, 2, 3, 4, start, bumper, joystick
        INT32 seq_nb = 0;
        bool enabled = false;
        INT32 control_index = 0;
        bool docked = false;
        INT32 which_hand = 0;
    };

    bool verbose = false, open_wanted = false, opened = false;
    o_str setup_txt;
    INT32 firmware_revision = 0, hardware_revision = 0, hemi_tracking = 0, controller_nb = 0;
    FLOAT32 base_rot_offset[3] = {};
    bool coor_one_space = false, translation_out_in_meter = false;
    bool filter_active = false;
    FLOAT32 filter_near_range = 0, filter_near_val = 0, filter_far_range = 0, filter_far_val = 0;
    controller_rec controllers[2];
};
