#pragma once
// c_bdd_grid: the grid module ("bdd_grid", "Grid", sub menu "Geometry"): its
// factory, its 15-row parameter table and the members its rows bind. Its
// update and draw are the module base's until the module's own code lands.
// View thread only; the factory and the table are built before main.
#include "bdd/bdd_uv.h"

class c_bdd_grid : public c_bdd_uvw {
public:
    static constexpr INT32 PARAM_NB = 15;

    explicit c_bdd_grid(c_factory_base* factory = get_factory());
    ~c_bdd_grid() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // The surface's points come with the module's own code; until then the
    // grid keeps the points it was allocated with.
    void compute_grid() override;

    // The rows bind the grid base's members.
};
