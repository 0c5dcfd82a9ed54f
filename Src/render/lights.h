#pragma once
// The light classes of a show: one light (c_light), the lights node that
// holds eight lights and the light model (c_lights), and the per-layer light
// switch (c_lights_switch). This file gives their parameter rows, their
// children and their files; writing the lights into GL comes with the
// renderer. View thread only.
#include "object/obj_ui.h"

class c_light : public c_obj_ui {
public:
    explicit c_light(c_factory_base* factory = get_factory());
    ~c_light() override;
    // Registry name "light", label "Light", extension "light".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 60;
    void param_bind() override;

    // `ON` is the object's active flag.
    FLOAT32 intensity = 1;
    INT32 type = 0;  // "SUN", "BULB", "SPOT"
    bool camera_lock = false;
    FLOAT32 position[3] = {0, 0, 0};
    FLOAT32 radius = 10, ambient_occlusion = 1, gamma = 1;
    bool shadow_active = false;
    UINT32 shadow_size_x = 256, shadow_size_y = 256;
    FLOAT32 shadow_filter_width = 1, shadow_bias = 0;
    FLOAT32 shadow_bbox_min[3] = {0, 0, 0};
    FLOAT32 shadow_bbox_max[3] = {1, 1, 1};
    bool intensity_map_active = false;
    INT32 intensity_map_mode = 0;
    FLOAT32 intensity_map_factor = 1;
    FLOAT32 intensity_map_scale[2] = {1, 1};
    FLOAT32 intensity_map_offset[2] = {0, 0};
    // red, green, blue, grey, alpha for ambient, diffuse and specular.
    FLOAT32 ambient[5] = {0, 0, 0, 0, 1};
    FLOAT32 diffuse[5] = {0, 0, 0, 0, 1};
    FLOAT32 specular[5] = {0, 0, 0, 0, 1};
    FLOAT32 spot_cutoff = 45, spot_exponent = 0;
    FLOAT32 spot_direction[3] = {0, 0, 0};
    INT32 attenuation_type = 0;  // "OFF", "ALL", "CONSTANT", "LINEAR", "QUADRATIC"
    FLOAT32 attenuation_constant = 1, attenuation_linear = 0, attenuation_quadratic = 0;
};

class c_lights_switch;

class c_lights : public c_obj_ui {
public:
    explicit c_lights(c_factory_base* factory = get_factory());
    ~c_lights() override;
    // Registry name "lights", label "Lights", extension "lightg".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 27;
    static constexpr INT32 LIGHT_NB = 8;
    // The rows light_0 .. light_7 show the switches of the user-interface
    // layer's light switch (own scratch values without one); material_front
    // and material_back show what material_slot gives (own scratch without).
    void param_bind() override;
    void param_attach() override;
    // The eight lights are kept next to the node's file: the file name, ".",
    // the light extension, "_" and the light number 0 .. 7.
    INT32 save_do_after(C_PCHAR fname) override;
    INT32 load_do_after(C_PCHAR fname) override;
    static void light_file_name(o_str& out, C_PCHAR fname, INT32 k);

    FLOAT32 intensity_factor = 1;
    FLOAT32 ambient_global[5] = {1, 1, 1, 1, 1};  // red, green, blue, grey, alpha
    bool flag_atte = false, local_viewer = false, two_side = false;
    INT32 start = 0, stop = 7, psy = 0;
    FLOAT32 psy_frequency = 0, psy_phase_offset = 0;

    c_light* lights[LIGHT_NB] = {};

    // The user-interface layer's material_front (side 0) or material_back
    // (side 1); set by the module tree, null: the node's own scratch values.
    static INT32* (*material_slot)(INT32 side);

    static c_lights* cur();
    static c_lights* ui();

private:
    UINT32 light_ids_[LIGHT_NB] = {};
    bool switch_scratch_[LIGHT_NB] = {};
    INT32 material_scratch_[2] = {-1, -1};
    bool attach_shown_ = false;  // set once the node has started
};

class c_lights_switch : public c_obj_ui {
public:
    explicit c_lights_switch(c_factory_base* factory = get_factory());
    ~c_lights_switch() override;
    // Registry name "lights_switch", label "light switchs", extension
    // "lights_switch".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 8;
    void param_bind() override;
    void param_attach() override;

    bool light_switch[c_lights::LIGHT_NB] = {};

    static c_lights_switch* cur();
    static c_lights_switch* ui();
};
