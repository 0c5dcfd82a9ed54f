#pragma once
// c_bdd_circle: the circle module ("bdd_circle", "Circle", sub menu
// "Geometry"): its factory, its 19-row parameter table and the members its
// rows bind; its update feeds its c_circle (centre, unit normal, point count,
// angles, radii from the model node) and bends the points with the layer's
// deformer node; its draw gives a loop, a polygon or a fan. View thread
// only; the factory and the table are built before main.
#include "bdd/bdd_multiple.h"
#include "draw/curve_flat.h"

class c_bdd_circle : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 19;

    explicit c_bdd_circle(c_factory_base* factory = get_factory());
    ~c_bdd_circle() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Feeds the circle from the rows and the model node, updates it and
    // deforms its points (every frame).
    void update() override;
    // draw 0: the loop of points; 1: a polygon; 2: a fan around the centre.
    void draw_single() override;
    // The circle's points (deformed when the layer's deformer acts).
    bool has_tex_coor() override { return true; }
    INT32 get_point_nb() override;
    FLOAT32* get_points() override;
    // Point index of the outline (the generic point operations read and
    // write through it); null outside 0 .. count - 1.
    FLOAT32* get_point_pt(INT32 index) override;
    // The plane normal for every point.
    FLOAT32* get_normals() override;

    c_circle circle;

    // Values of the rows, in table order.
    INT32 point_nb = 0;
    INT32 draw_kind = 0;
    bool symmetry = false;
    FLOAT32 center_x = 0;
    FLOAT32 center_y = 0;
    FLOAT32 center_z = 0;
    FLOAT32 normal_x = 0;
    FLOAT32 normal_y = 0;
    FLOAT32 normal_z = 0;
    FLOAT32 angle_offset = 0;
    bool direct = false;
    bool spirograph = false;
    FLOAT32 radius_1 = 0;
    FLOAT32 freq_1 = 0;
    FLOAT32 radius_2 = 0;
    FLOAT32 freq_2 = 0;
};
