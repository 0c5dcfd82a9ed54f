#pragma once
// c_bdd_text: the 3D text module ("bdd_text", "Text 3D", sub menu
// "Geometry"): its factory, its 37-row parameter table and the members its
// rows bind. Its update and draw come with the module's own code. View thread
// only; the factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd.h"

class c_bdd_text : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 37;

    explicit c_bdd_text(c_factory_base* factory = get_factory());
    ~c_bdd_text() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing.
    void update() override {}

    // Values of the rows, in table order.
    FLOAT32 origin_x = 0;
    FLOAT32 origin_y = 0;
    FLOAT32 origin_z = 0;
    INT32 axe = 0;
    INT32 type = 0;
    INT32 font = 0;
    o_str font_name;
    INT32 font_char_count = 0;
    INT32 buffer_id = 0;
    INT32 alignment = 0;
    INT32 alignment_vertical = 0;
    INT32 text_justification = 0;
    FLOAT32 interline = 0;
    FLOAT32 line_lenght = 0;
    FLOAT32 depth = 0;
    FLOAT32 outset = 0;
    bool render_front = false;
    bool render_side = false;
    bool render_back = false;
    bool use_display_list = false;
    INT32 face_size = 0;
    INT32 face_dpi = 0;
    FLOAT32 displacement_x = 0;
    FLOAT32 displacement_y = 0;
    FLOAT32 displacement_z = 0;
    bool draw_bbox = false;
    FLOAT32 width = 0;
    FLOAT32 height = 0;
    bool generate_trig = false;
    INT32 generate_index = 0;
    bool generating = false;
    bool generate_done = false;
    o_str text;
};
