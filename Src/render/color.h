#pragma once
// c_color: the colour node of a layer (RGB with grey, or HSV, through the
// colour modifier; sent to GL through the GL layer's colour shadow), and
// c_color_mod: the one process-wide colour modifier (bias and scale per
// channel) that every colour setter reads. View thread only.
#include "object/obj_ui.h"

class c_color : public c_obj_ui {
public:
    explicit c_color(c_factory_base* factory = get_factory());
    ~c_color() override;
    // Registry name "color", label "Color", extension "colt".
    static c_factory_base* get_factory();
    void param_attach() override;
    // Makes the node cur and recomputes out_color.
    void update() override;
    // glColor4fv(out_color) when it differs from the GL layer's colour shadow.
    void draw() override;
    bool has_preview() override { return true; }
    void draw_preview() override;

    // h in turns; s 0 gives (v, v, v).
    static void hsv_to_rgb(FLOAT32 h, FLOAT32 s, FLOAT32 v, FLOAT32* rgb);
    // A grey or black colour gives hue 0 and saturation 0; a colour whose
    // largest channel is 0 or below gives saturation 0 (never an infinity).
    static void rgb_to_hsv(FLOAT32 r, FLOAT32 g, FLOAT32 b, FLOAT32* hsv);

    FLOAT32 out_color[4] = {1, 1, 1, 1};
    FLOAT32 red = 1, green = 1, blue = 1, alpha = 1, grey = 1;
    bool use_hsv = false;
    bool convert = false;
    FLOAT32 hue = 1, saturation = 0, value = 1;

    // The current and user-interface colour nodes are the shared node
    // records (render_node_ptrs of the colour kind); def is the default node.
    static c_color* cur();
    static void set_cur(c_color* node);
    static c_color* ui();
    static void set_ui(c_color* node);
    static c_color* def;
};

// rgba = rgba * scale + bias on four channels at once, each rounded once
// (the processor's four-wide fused multiply-add where it has one, else a
// fused multiply-add a lane): bit for bit std::fma on each channel.
void color_fma4(FLOAT32* rgba, const FLOAT32* scale, const FLOAT32* bias);

class c_color_mod : public c_obj_ui {
public:
    explicit c_color_mod(c_factory_base* factory = get_factory());
    ~c_color_mod() override;
    // Registry name "color_modifier", label "Color Modifier", extension
    // "color_mod".
    static c_factory_base* get_factory();
    void param_attach() override;
    // Effective bias and scale and the active flag from the parameters.
    void update() override;
    // c * scale + bias on the four channels while active: one four-wide
    // fused multiply-add while vector_lib is "XNA Math", else one fused
    // multiply-add a channel; both give the same bits.
    void apply(FLOAT32* rgba) const;

    FLOAT32 grey_bias = 0, grey_scale = 1;
    FLOAT32 red_bias = 0, red_scale = 1;
    FLOAT32 green_bias = 0, green_scale = 1;
    FLOAT32 blue_bias = 0, blue_scale = 1;
    FLOAT32 bias[4] = {0, 0, 0, 0};
    FLOAT32 scale[4] = {1, 1, 1, 1};
    bool active = false;

    static c_color_mod* instance;
    // Made at start-up with the global render nodes; false when it can't be.
    static bool create_instance();
    static void release_instance();
    // The instance's update once per frame, before anything is drawn.
    static void frame_update();
};
