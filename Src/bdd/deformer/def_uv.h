#pragma once
// c_def_bdd_uv ("def_bdd_uv"): reads the x and y of each point as surface
// parameters and replaces the point by the point of a u,v surface module
// found by name at those parameters, wrapping a flat sheet onto the
// surface. In reveal mode, with an adjustable grid as the module, the
// inverse: a point becomes the grid coordinates (u, v, 0) of the cell of the
// grid's control points that holds it. update on the view thread; apply on
// any thread over disjoint ranges (the module's operations only read it).
#include "base/o_str.h"
#include "bdd/deformer/deformer.h"

class c_bdd_uv;
class c_bdd_grid_adjustable;

class c_def_bdd_uv : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 8;
    explicit c_def_bdd_uv(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // Finds the surface module (and the grid); ready when it holds u,v
    // samples.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src_points, FLOAT32* dst, INT32 count) override;
    c_bdd_uv* source();
    c_bdd_grid_adjustable* reveal_grid();

    o_str src_name;
    def_followed src;
    def_followed grid;
    bool reveal_uv = false;
    FLOAT32 left = 0, right = 1, bottom = 0, top = 1;
};
