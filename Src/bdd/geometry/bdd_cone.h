#pragma once
// c_bdd_cone: the cone module ("bdd_cone", "Cone", sub menu "Geometry"): its
// factory, its 15-row parameter table, its surface (a ring of the u and v
// sizes at the bottom, radius_top times it at the top, a Lissajous
// cross-section when lissajous_ratio is not 1) and the point at (u, v) that
// other modules ask for; its update and draw are the grid base's. View thread
// only; the factory and the table are built before main.
#include "bdd/bdd_uv.h"

class c_bdd_cone : public c_bdd_uv {
public:
    static constexpr INT32 PARAM_NB = 15;

    explicit c_bdd_cone(c_factory_base* factory = get_factory());
    ~c_bdd_cone() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Positions and unit normals of the cone.
    void compute_grid() override;
    // The grid base's test, and the two values of the cone.
    bool is_changed() override;
    void store_grid_state() override;
    // The point at fractions (u, v) of the ranges, with the sizes and values
    // of the last computation and the current centre.
    void get_point_from_uv(FLOAT32* xyz, FLOAT32 u, FLOAT32 v) override;

    // Values of the rows, in table order.
    FLOAT32 radius_top = 0;
    FLOAT32 lissajous_ratio = 0;

    // The values the surface was last built with; the constructor sets each
    // to its row's value negated, so that the first update builds.
    FLOAT32 built_radius_top = 0;
    FLOAT32 built_lissajous_ratio = 0;
    bool needs_rebuild() const
    {
        return uv_differs(built_radius_top, radius_top) || uv_differs(built_lissajous_ratio, lissajous_ratio);
    }
};
