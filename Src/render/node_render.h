#pragma once
// c_render: a layer's drawing state (culling, polygon modes, sizes, point
// sprites, lighting, shading, depth, multisampling, the primitive modules
// draw with, the random colour mode, and the Top and Normal passes), and
// c_picking: the node that selects layers under the mouse. Their class
// registrations, parameter tables and the values modules read. View thread
// only.
#include "object/obj_ui.h"

class c_multiple;

class c_render : public c_obj_ui {
public:
    explicit c_render(c_factory_base* factory = get_factory());
    ~c_render() override;
    // Registry name "rendering", label "Rendering", extension "ren".
    static c_factory_base* get_factory();
    void param_attach() override;
    // 1: the file holds the render rows only (files of version 0 may also
    // carry the mapping rows of the older layout).
    UINT32 get_version() override { return 1; }
    // A short account of the drawing state: the primitive, then "Light",
    // "Depth", "Cull", "Top", "Normal", "Multisample" for those in force.
    o_str* get_description() override;
    // The short summary the layer shows beside use_rendering: "Light " when
    // lighting is on, then "Depth " (depth test and depth writing on),
    // "Depth_Test " (the test alone) or "Depth_Write " (writing alone). The
    // text is shared by every node: the next call rewrites it.
    C_PCHAR state_text() const;
    void update() override { apply(); }
    // Decides the extra passes and becomes the current render node.
    void apply();

    // The Top pass, drawn over the module after its draw: one GL attribute
    // level with lighting and texturing off (units above 0 too, unit 0
    // active, no texturing node, no program and no current shading), the top
    // colour through the colour modifier, the polygon modes and culling
    // recorded for restore, the polygon offset, no random colours; then
    // lines or points by face; closed by pop_top_state.
    void push_top_state();
    void set_top_line_mode();
    void set_top_point_mode();
    void pop_top_state();
    // The normals pass: one attribute level with lighting off, the active
    // unit's texturing off unless normal_textured, the normal colour through
    // the colour modifier; the caller pops the level.
    void push_normal_state();
    // random_on_color as it was before the Top pass.
    INT32 saved_random_on_color = 0;

    // The switches the keyboard actions apply to a node. Each prints its
    // switch line: "Depth", "Lights", "gouraud", "point_on_top",
    // "line_on_top" with "On." / "Off."; "random_on_color" with the number;
    // "Culling", "Back_mode", "Front_mode" with the option name. The set
    // forms take the value (the modes and the random colour modulo 3, made
    // non-negative), the show forms print the value as it is, the flips
    // invert it and give the new value.
    void set_depth(bool on);
    void show_depth() const;
    bool flip_depth();
    void set_lights(bool on);
    void show_lights() const;
    bool flip_lights();
    void set_gouraud(bool on);
    void show_gouraud() const;
    bool flip_gouraud();
    void set_point_on_top(bool on);
    void show_point_on_top() const;
    bool flip_point_on_top();
    void set_line_on_top(bool on);
    void show_line_on_top() const;
    bool flip_line_on_top();
    void set_random_color(INT32 value);
    void show_random_color() const;
    void cycle_random_color();
    // cull = index modulo 3 ("BACK", "FRONT_AND_BACK", "FRONT").
    void flip_culling(INT32 index);
    void cull_prev();
    void cull_next();
    void show_cull() const;
    // The polygon modes: printed only when the value changes (show always).
    void set_back_mode(INT32 value);
    void back_mode_prev();
    void back_mode_next();
    void show_back_mode() const;
    void set_front_mode(INT32 value);
    void front_mode_prev();
    void front_mode_next();
    void show_front_mode() const;

    bool clockwise = false;
    INT32 cull = 1, front_mode = 0, back_mode = 0;
    bool line_smooth = false;
    FLOAT32 line_size = 1;
    bool point_smooth = false;
    FLOAT32 point_size = 1;
    INT32 point_mode = 0;
    bool point_sprite_tex = false;
    INT32 point_sprite_origin = 0;
    bool light = false, gouraud = true, draw_using_normal = false;
    INT32 primitive = 5;
    bool depth = false;
    INT32 depth_test = 6;
    bool depth_write = true;
    INT32 random_on_color = 0;
    bool multisample = false;
    bool top_line = false;
    INT32 top_line_cull = 0;
    bool top_point = false;
    INT32 top_point_cull = 0;
    FLOAT32 top_offset_factor = -1, top_offset_units = 0;
    FLOAT32 top_red = 1, top_green = 1, top_blue = 1, top_grey = 1, top_alpha = 1;
    bool normal = false;
    FLOAT32 normal_point = 0, normal_face = 0;
    bool normal_textured = false;
    FLOAT32 normal_red = 1, normal_green = 1, normal_blue = 1, normal_grey = 1, normal_alpha = 1;
    INT32 perspective_correction_hint = 0;

    // Set by apply.
    bool lighting_on = false;  // the lighting state actually set
    bool normal_pass = false;
    bool extra_pass = false;
    o_str description;

    // The text state_text fills.
    static o_str state_text_shared;
    static c_render* cur;
    static c_render* def;
    static c_render* ui;
    // The multiple node the Multiple-> row shows (the focused layer's);
    // made by the layer side when missing. Null: the row shows nothing.
    static c_multiple* (*multiple_of_ui_layer)();
};

class c_picking : public c_obj_ui {
public:
    explicit c_picking(c_factory_base* factory = get_factory());
    ~c_picking() override;
    // Registry name "picking", label "Picking", extension "picking".
    static c_factory_base* get_factory();
    void param_attach() override;
    // Becomes the current picking node (picking_current) when allow and
    // active are both on (the selection buffer then sized to max); the
    // pick position follows the mouse either way (picking.cpp).
    void update() override;
    // Around the picking pass: selection mode, or the shown zones' colour.
    void begin_pass();
    // Back to render mode, the hits into the picked list, the request
    // evaluated.
    void end_pass();
    void evaluate_hits();
    // The last pass's hit records as the selection buffer holds them: the
    // count, then per record its first name with its depths and each
    // further name, with the prefix "# PICKING : ".
    void print_hits() const;
    // A one-shot pick by object id (nothing while allow is off).
    void request_pick();
    void set_pick_ref(UINT32 name);
    void push_name(UINT32 name);
    void pop_name();
    // The pick window around the position, onto the current matrix.
    void apply_pick_matrix();

    UINT32* buffer = nullptr;  // the selection buffer
    INT32 buffer_len = 0;
    bool pending = false;      // a pick request waits for the next pass
    bool selecting = false;    // between begin_pass and end_pass in selection mode

    // The switch shared by every picking node.
    static bool allow;
    bool by_id = false;
    bool stop_when_no_hit = true;
    FLOAT32 position_x = 0, position_y = 0, size_x_pixel = 1, size_y_pixel = 1;
    bool verbose = false, verbose_name_set = false;
    INT32 show = 0;
    FLOAT32 show_red = 1, show_green = 1, show_blue = 1, show_grey = 1, show_alpha = 1;
    INT32 max = 16;
    INT32 choose = 0;
    INT32 hits = 0;
    UINT32 hit_min = 0, hit_max = 0;
};
