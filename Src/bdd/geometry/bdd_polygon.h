#pragma once
// c_bdd_polygon: the polygon module ("bdd_polygon", "Polygon", sub menu
// "Geometry"): its factory, its 64-row parameter table and the members its
// rows bind; up to 16 points in the model's plane drawn as a quad, a
// polygon, a line and a thick polyline. View thread only; the factory and
// the table are built before main.
#include "bdd/bdd_multiple.h"
#include "draw/points.h"
#include "draw/polyline_2d.h"

class c_bdd_polygon : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 64;

    explicit c_bdd_polygon(c_factory_base* factory = get_factory());
    ~c_bdd_polygon() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Places the first point_nb points in the model node's plane, bends the
    // 16 positions with the layer's deformer node, rebuilds the polyline.
    void update() override;
    // The quad, the polygon, the line strip and the thick polyline, each
    // when its switch is on.
    void draw_single() override;
    bool has_tex_coor() override { return true; }
    INT32 get_point_nb() override { return point_nb; }
    FLOAT32* get_points() override { return positions.current; }
    // Point index of the drawn outline (the generic point operations read
    // through it); null outside 0 .. point_nb - 1.
    FLOAT32* get_point_pt(INT32 index) override;
    // Stores the point as u, v, axe of point index + 1 (index 0 .. 15).
    bool set_point(INT32 index, const FLOAT32* xyz) override;
    // The model axis for every point.
    FLOAT32* get_normals() override;

    static constexpr INT32 POINT_MAX = 16;
    c_points_3d positions;  // 16 positions; second takes the deformed copy
    c_polyline_2d polyline;
    INT32 plane_axis = 2;   // the model axis at the last update

    // Values of the rows, in table order.
    FLOAT32 origin[3] = {0, 0, 0};  // origin_x, origin_y, origin_z
    INT32 point_nb = 0;
    bool use_quad = false;
    bool draw_polygon = false;
    bool draw_polyline = false;
    bool draw_polyline_special = false;
    FLOAT32 polyline_width = 0;
    bool draw_line = false;
    bool draw_line_close = false;
    FLOAT32 points[16][3] = {};  // point_01_u .. point_16_axe: u, v, axe of each point
};
