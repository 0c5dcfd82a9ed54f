#pragma once
// c_bdd_torus: the torus module ("bdd_torus", "Torus", sub menu "Geometry"):
// its factory, its 15-row parameter table and its surface, a tube of radius
// radius_int (a fraction of the u size) turned around the model axis; its
// update and draw are the grid base's. View thread only; the factory and the
// table are built before main.
#include "bdd/bdd_uv.h"

class c_bdd_torus : public c_bdd_uv {
public:
    static constexpr INT32 PARAM_NB = 15;

    explicit c_bdd_torus(c_factory_base* factory = get_factory());
    ~c_bdd_torus() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Positions and normals (not unit) of the tube.
    void compute_grid() override;
    // The grid base's test, and the three values of the tube.
    bool is_changed() override;
    void store_grid_state() override;

    // Values of the rows, in table order.
    FLOAT32 radius_int = 0;
    FLOAT32 phase_offset = 0;
    FLOAT32 phase_shift = 0;

    // The values the surface was last built with, compared with the rows
    // at each update; they start at values no row holds, so that the first
    // update builds.
    FLOAT32 built_radius_int = 4545.548828125f;
    FLOAT32 built_phase_offset = 4545.12255859375f;
    FLOAT32 built_phase_shift = -45456.453125f;
    // Whether any of the three differs from its row.
    bool needs_rebuild() const
    {
        return uv_differs(built_radius_int, radius_int) || uv_differs(built_phase_offset, phase_offset) ||
               uv_differs(built_phase_shift, phase_shift);
    }
};
