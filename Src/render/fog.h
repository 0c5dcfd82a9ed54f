#pragma once
// c_fog: the fixed-function fog settings of a layer (mode, density, hint,
// colour, start, end); its update loads them into GL, and GL_FOG is switched
// on and off for the current fog node through the GL layer's record. Fog
// touches GL only while the GL preference fog_allow is on. View thread only.
#include "object/obj_ui.h"

class c_fog : public c_obj_ui {
public:
    explicit c_fog(c_factory_base* factory = get_factory());
    ~c_fog() override;
    // Registry name "fog", label "Fog", extension "fog".
    static c_factory_base* get_factory();
    void param_attach() override;
    // Loads the settings into GL and makes the node cur; nothing when fog is
    // not allowed or the node is inactive.
    void update() override;
    // GL_FOG on (off) for an active current node when allowed and the record
    // says off (on); otherwise nothing.
    static void enable_current();
    static void disable_current();
    // The fog colour as sent: grey x (red, green, blue), alpha.
    void get_color(FLOAT32* rgba) const;

    INT32 mode = 0;
    FLOAT32 density = 0.1f;
    INT32 hint = 0;
    FLOAT32 red = 0, green = 0, blue = 0, alpha = 1, grey = 1;
    FLOAT32 start = -5, end = -5;

    // The current and user-interface fog nodes are the shared node records
    // (render_node_ptrs of the fog kind).
    static c_fog* cur();
    static void set_cur(c_fog* node);
    static c_fog* ui();
    static void set_ui(c_fog* node);
};
