#pragma once
// c_bdd_polygon: the polygon module ("bdd_polygon", "Polygon", sub menu
// "Geometry"): its factory, its 64-row parameter table and the members its
// rows bind. Its update and draw come with the module's own code. View thread
// only; the factory and the table are built before main.
#include "bdd/bdd_multiple.h"

class c_bdd_polygon : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 64;

    explicit c_bdd_polygon(c_factory_base* factory = get_factory());
    ~c_bdd_polygon() override;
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
    INT32 point_nb = 0;
    bool use_quad = false;
    bool draw_polygon = false;
    bool draw_polyline = false;
    bool draw_polyline_special = false;
    FLOAT32 polyline_width = 0;
    bool draw_line = false;
    bool draw_line_close = false;
    FLOAT32 point_01_u = 0;
    FLOAT32 point_01_v = 0;
    FLOAT32 point_01_axe = 0;
    FLOAT32 point_02_u = 0;
    FLOAT32 point_02_v = 0;
    FLOAT32 point_02_axe = 0;
    FLOAT32 point_03_u = 0;
    FLOAT32 point_03_v = 0;
    FLOAT32 point_03_axe = 0;
    FLOAT32 point_04_u = 0;
    FLOAT32 point_04_v = 0;
    FLOAT32 point_04_axe = 0;
    FLOAT32 point_05_u = 0;
    FLOAT32 point_05_v = 0;
    FLOAT32 point_05_axe = 0;
    FLOAT32 point_06_u = 0;
    FLOAT32 point_06_v = 0;
    FLOAT32 point_06_axe = 0;
    FLOAT32 point_07_u = 0;
    FLOAT32 point_07_v = 0;
    FLOAT32 point_07_axe = 0;
    FLOAT32 point_08_u = 0;
    FLOAT32 point_08_v = 0;
    FLOAT32 point_08_axe = 0;
    FLOAT32 point_09_u = 0;
    FLOAT32 point_09_v = 0;
    FLOAT32 point_09_axe = 0;
    FLOAT32 point_10_u = 0;
    FLOAT32 point_10_v = 0;
    FLOAT32 point_10_axe = 0;
    FLOAT32 point_11_u = 0;
    FLOAT32 point_11_v = 0;
    FLOAT32 point_11_axe = 0;
    FLOAT32 point_12_u = 0;
    FLOAT32 point_12_v = 0;
    FLOAT32 point_12_axe = 0;
    FLOAT32 point_13_u = 0;
    FLOAT32 point_13_v = 0;
    FLOAT32 point_13_axe = 0;
    FLOAT32 point_14_u = 0;
    FLOAT32 point_14_v = 0;
    FLOAT32 point_14_axe = 0;
    FLOAT32 point_15_u = 0;
    FLOAT32 point_15_v = 0;
    FLOAT32 point_15_axe = 0;
    FLOAT32 point_16_u = 0;
    FLOAT32 point_16_v = 0;
    FLOAT32 point_16_axe = 0;
};
