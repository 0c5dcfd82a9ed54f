#pragma once
// c_bdd_sphere: the sphere module ("bdd_sphere", "Sphere", sub menu
// "Geometry"): its factory, its 12-row parameter table and its surface; its
// update and draw are the grid base's. View thread only; the factory and the
// table are built before main.
#include "bdd/bdd_uv.h"

class c_bdd_sphere : public c_bdd_uv {
public:
    static constexpr INT32 PARAM_NB = 12;

    explicit c_bdd_sphere(c_factory_base* factory = get_factory());
    ~c_bdd_sphere() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Positions and normals (not unit) of the ellipsoid of the model sizes.
    void compute_grid() override;

    // The rows bind the grid base's members.
};
