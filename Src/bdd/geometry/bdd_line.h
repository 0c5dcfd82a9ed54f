#pragma once
// c_bdd_line: the line module ("bdd_line", "Line", sub menu "Geometry"): its
// factory, its 13-row parameter table and the members its rows bind; a
// segment between two labelled markers. View thread only; the factory and
// the table are built before main.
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
    // Copies the current model node's sizes into scale.
    void update() override;
    // A three-axis marker at each end (origin first), then the segment.
    void draw_single() override;
    // The multiple node's copies at the origin, then at the point.
    void draw_multiple() override;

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

    FLOAT32 scale[3] = {1, 1, 1};  // the model node's sizes at the last update
};
