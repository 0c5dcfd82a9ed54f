#pragma once
// c_bdd_grid: the grid module ("bdd_grid", "Grid", sub menu "Geometry"): its
// factory, its 15-row parameter table, its plane of nb_u x nb_v samples and
// its update; the u,v,w base draws it nb_axe times along the model axis.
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
    // The plane at the centre's coordinate along the model axis, normals
    // along that axis (turned over by negative sizes).
    void compute_grid() override;
    // Sizes, grid, plane when changed, deformers now for a single plane
    // (the draw runs them per plane otherwise), the shape to the multiple
    // node.
    void update() override;

    // The rows bind the grid base's members.
};
