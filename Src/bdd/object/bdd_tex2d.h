#pragma once
// c_bdd_tex2d: the 2D text module ("bdd_tex2d", "Text 2D", sub menu
// "Geometry"): its factory, its 18-row parameter table and the members its
// rows bind. Its update and draw come with the module's own code. View thread
// only; the factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd.h"

class c_bdd_tex2d : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 18;

    explicit c_bdd_tex2d(c_factory_base* factory = get_factory());
    ~c_bdd_tex2d() override;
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
    FLOAT32 align_horizontal = 0;
    FLOAT32 align_vertical = 0;
    FLOAT32 interline = 0;
    bool draw_point = false;
    bool generate_trig = false;
    INT32 generate_index = 0;
    bool generating = false;
    bool generate_done = false;
    o_str text;
};
