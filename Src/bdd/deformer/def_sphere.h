#pragma once
// The deformers that wrap points onto a curved surface by reading two
// coordinates as angles (turns): c_def_to_sphere ("def_to_sphere") makes
// them the polar angle and the angle around a sphere whose radius is the
// third coordinate; c_def_tocylinder ("def_tocylinder") makes one the angle
// around a cylinder and the other the place along it, the cylinder opening
// into a cone, winding into a helix, taking a polygonal section and blended
// into the destination by amount. The axis pair: X (Z, Y), Y (Z, X),
// Z (X, Y). update on the view thread; apply on any thread over disjoint
// ranges.
#include "bdd/deformer/deformer.h"

class c_def_to_sphere : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 11;
    explicit c_def_to_sphere(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    INT32 axe = 0;                 // carries the radius
    INT32 u_axis = 2, v_axis = 1;  // the axis pair (update)
    FLOAT32 u_offset = 0, v_offset = 0, axe_offset = 0;
    FLOAT32 u_factor = 1, v_factor = 1, axe_factor = 1;
    // Kept and shown with the others; the sphere does not read them.
    FLOAT32 lissajous_ratio = 1, size_ratio = 1;
};

class c_def_tocylinder : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 20;
    static constexpr INT32 SIDE_MAX = 32;
    explicit c_def_tocylinder(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // Not ready while amount is 0 (or not a number); else the pairs, the
    // polygon and the spiral step.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    struct corner {
        FLOAT32 x, y;    // vertex on the circle of radius
        FLOAT32 nx, ny;  // normal of the edge to the next vertex
    };
    corner polygon[SIDE_MAX + 1] = {};  // side_nb corners, then the first again (update)
    FLOAT32 amount = 1;
    INT32 axe_src = 2, src_u_axis = 0, src_v_axis = 1;
    INT32 axe_dst = 0, dst_cos_axis = 2, dst_sin_axis = 1;
    bool flip_uv = false;
    FLOAT32 u_offset = 0, u_factor = 1, v_factor = 1, v_offset = 0;
    bool final = true;
    FLOAT32 radius = 1, cone_angle = 0.25f;
    bool use_polygon = false;  // side set and side_amount not 0 (update)
    bool side = false;
    FLOAT32 side_amount = 1;
    INT32 side_nb = 3;  // 2 .. 32
    bool spiral = false;
    FLOAT32 spiral_factor = 1;
    FLOAT32 spiral_step = 0;  // spiral_factor with spiral set, else 0 (update)
    FLOAT32 lissajous_ratio = 1, size_ratio = 1;
};
