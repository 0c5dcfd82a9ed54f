#pragma once
// The light classes of a show: one light (c_light), the lights node that
// holds eight lights and the light model (c_lights), and the per-layer light
// switch (c_lights_switch). This file gives their parameter rows, their
// children and their files; writing the lights into GL comes with the
// renderer. View thread only.
#include "object/obj_ui.h"
#include "object/param.h"

class c_light : public c_obj_ui {
public:
    explicit c_light(c_factory_base* factory = get_factory());
    ~c_light() override;
    // Registry name "light", label "Light", extension "light".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 60;
    void param_bind() override;

    // Programs GL light GL_LIGHT0 + index from the parameters and the
    // current lights group (lights_gl.cpp).
    void update() override;
    bool has_preview() override { return true; }
    // Three unit squares: ambient, diffuse, specular (intensity not applied).
    void draw_preview() override;

    // Writes this light's record for the storage buffer of its type
    // (directional 144 bytes, point 32, spot 176); gives the bytes written,
    // 0 for a null destination or an unknown type (both reported).
    UINT32 set_light_for_ssbo(void* dst);
    void write_directional(UINT8* dst) const;
    void write_point(UINT8* dst) const;
    void write_spot(UINT8* dst) const;
    // Gives the position (and the spot direction) to GL; with camera_lock
    // and a matrix (column-major) both are first transformed by it.
    void set_position(const FLOAT32* m);
    // The animated position of the "Position" psy mode, direction (0,-1,0).
    void set_psy_position();
    // Copies the light matrix; for a spot also the position and direction.
    void set_view(const FLOAT32* matrix, const FLOAT32* pos, const FLOAT32* dir);
    void set_index(INT32 i);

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

    // Not parameters.
    FLOAT32 position_w = 0;  // 1 for BULB and SPOT, 0 for SUN; set when given to GL
    FLOAT32 ambient_eff[4] = {0, 0, 0, 0};  // written by update
    FLOAT32 diffuse_eff[4] = {0, 0, 0, 0};
    FLOAT32 specular_eff[4] = {0, 0, 0, 0};
    // Projection x view for shadow mapping, column-major; identity until
    // set_view.
    FLOAT32 light_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    INT32 index = 0;        // place in the group, 0..7
    UINT32 gl_light = 0;    // GL_LIGHT0 + index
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
    // Kept while a light is saved beside it: the lights are read back only
    // beside it.
    bool save_when_empty() override;
    // The group's name cut at its extension, then the digit k (the light
    // class's extension is added by the file operation).
    static void light_file_name(o_str& out, C_PCHAR fname, INT32 k);

    // Makes the group current, programs the light model, updates the active
    // lights (lights_gl.cpp).
    void update() override;
    // The light model alone: local viewer, two side, global ambient.
    void apply_light_model();
    // Places the active lights start..stop (psy 2 with stop not 0: the
    // animated position; otherwise set_position(m)).
    void place_lights(const FLOAT32* m);
    void psy_next();
    void reset_ambient();
    void set_intensity_factor(FLOAT32 f) { intensity_factor = f; }
    void set_flag_atte(bool on) { flag_atte = on; }
    void set_two_side(bool on) { two_side = on; }
    void set_local_viewer(bool on) { local_viewer = on; }
    FLOAT32 scale_intensity_factor(FLOAT32 k) { return intensity_factor *= k; }

    FLOAT32 intensity_factor = 1;
    FLOAT32 ambient_global[5] = {1, 1, 1, 1, 1};  // red, green, blue, grey, alpha
    bool flag_atte = false, local_viewer = false, two_side = false;
    INT32 start = 0, stop = 7, psy = 0;
    FLOAT32 psy_frequency = 0, psy_phase_offset = 0;

    c_light* lights[LIGHT_NB] = {};
    FLOAT32 psy_phase = 0;
    FLOAT32 psy_last_time = 0;  // program seconds of the last colour step

    // The user-interface layer's material_front (side 0) or material_back
    // (side 1), with that layer in *layer and, in *material, the material of
    // the interface materials at the layer's resolved index of that side
    // when it is 0 or more (null outside the table, said in one line); set
    // by the module tree, null: the node's own scratch values.
    static INT32* (*material_slot)(INT32 side, c_obj_ui** layer, c_obj_ui** material);

    static c_lights* cur();
    static c_lights* ui();

    // The sites of the started node's rows, found at each use: light_k is
    // the switch k of the interface light switch (the node's scratch value
    // without one), material_front and material_back the slot of the
    // interface layer (scratch without); the key is k or the side.
    static const param_site_kind switch_site;
    static const param_site_kind material_site;

private:
    UINT32 light_ids_[LIGHT_NB] = {};
    bool switch_scratch_[LIGHT_NB] = {};
    INT32 material_scratch_[2] = {-1, -1};
    bool attach_shown_ = false;  // set once the node has started
};

// Light i of the current group; null outside 0..7 or without a group.
c_light* lights_get_light(INT32 i);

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
    c_lights* last_group = nullptr;  // the group the last update read
    UINT32 last_group_id = 0;        // its object id, to see it is still alive
    // The last group when it still exists, else null.
    c_lights* last_group_alive() const;

    // Enables the switched-on active lights of the current group, disables
    // the others, fills the three light storage buffers and "light_nb"
    // (lights_gl.cpp). The buffers are made on the first update.
    void update() override;
    // Toggles light i of the user-interface switch and prints the status.
    static void flip(INT32 i);
    void print_status() const;
    // The indices of the switched-on lights, no separator ("013").
    void build_caption(o_str& out) const;

    static c_lights_switch* cur();
    static c_lights_switch* ui();
};
