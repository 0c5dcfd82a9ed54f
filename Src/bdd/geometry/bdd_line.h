#pragma once
// c_bdd_line: the line module ("bdd_line", "Line", sub menu "Geometry"): its
// factory, its 13-row parameter table and the members its rows bind. Its
// update and draw come with the module's own code. View thread only; the
// factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd_multiple.h"

class c_bdd_line : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 13;

    explicit c_bdd_line(c_factory_base* factory = get_factory());
    ~c_bdd_line() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing and draws
    // nothing.
    void update() override {}
    void draw_single() override {}

    // Values of the rows, in table order.
    FLOAT32 origin_x = 0;
    FLOAT32 origin_y = 0;
    FLOAT32 origin_z = 0;
    INT32 origin_draw_text = 0;
    o_str origin_text;
    FLOAT32 point_x = 0;
    FLOAT32 point_y = 0;
    FLOAT32 point_z = 0;
    INT32 point_draw_text = 0;
    o_str point_text;
};
