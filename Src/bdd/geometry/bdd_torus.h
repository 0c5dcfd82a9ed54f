#pragma once
// c_bdd_torus: the torus module ("bdd_torus", "Torus", sub menu "Geometry"):
// its factory, its 15-row parameter table and the members its rows bind. Its
// update and draw are the module base's until the module's own code lands.
// View thread only; the factory and the table are built before main.
#include "bdd/bdd_uv.h"

class c_bdd_torus : public c_bdd_uv {
public:
    static constexpr INT32 PARAM_NB = 15;

    explicit c_bdd_torus(c_factory_base* factory = get_factory());
    ~c_bdd_torus() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // The surface's points come with the module's own code; until then the
    // grid keeps the points it was allocated with.
    void compute_grid() override;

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
        return built_radius_int != radius_int || built_phase_offset != phase_offset ||
               built_phase_shift != phase_shift;
    }
};
