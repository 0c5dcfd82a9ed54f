#pragma once
// c_bdd_cone: the cone module ("bdd_cone", "Cone", sub menu "Geometry"): its
// factory, its 15-row parameter table and the members its rows bind. Its
// update and draw are the module base's until the module's own code lands.
// View thread only; the factory and the table are built before main.
#include "bdd/bdd_uv.h"

class c_bdd_cone : public c_bdd_uv {
public:
    static constexpr INT32 PARAM_NB = 15;

    explicit c_bdd_cone(c_factory_base* factory = get_factory());
    ~c_bdd_cone() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // The surface's points come with the module's own code; until then the
    // grid keeps the points it was allocated with.
    void compute_grid() override;

    // Values of the rows, in table order.
    FLOAT32 radius_top = 0;
    FLOAT32 lissajous_ratio = 0;

    // The values the surface was last built with; the constructor sets each
    // to its row's value negated, so that the first update builds.
    FLOAT32 built_radius_top = 0;
    FLOAT32 built_lissajous_ratio = 0;
    bool needs_rebuild() const
    {
        return built_radius_top != radius_top || built_lissajous_ratio != lissajous_ratio;
    }
};
