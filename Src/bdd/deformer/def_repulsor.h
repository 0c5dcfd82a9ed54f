#pragma once
// c_def_repulsor ("def_repulsor"): acts on the points inside a region
// around an origin (a slab across its axis, an elliptic cylinder along it,
// or an ellipsoid). Inside, the point's normalised distance from the origin
// is shaped by gain and bias curves; then the point is pushed into a shell
// between an inner and an outer destination extent ("Repulsor") or pulled
// towards a helix around the axis ("Spiral"). Points outside are left.
// update on the view thread; apply on any thread over disjoint ranges.
#include "bdd/deformer/deformer.h"

class c_def_repulsor : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 30;
    explicit c_def_repulsor(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // The extents E, I, P, Q, R, the plane axes and the shaping constants.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    INT32 type = 0, effect = 0;
    FLOAT32 origin[3] = {0, 0, 0};
    INT32 Axe = 1;
    FLOAT32 src_ext_u = 1, src_ext_v = 1, src_ext_axe = 1, src_ext_factor = 1;
    FLOAT32 dst_ext_u = 1, dst_ext_v = 1, dst_ext_axe = 1, dst_ext_factor = 1;
    FLOAT32 dst_int_u = 1, dst_int_v = 1, dst_int_axe = 1, dst_int_factor = 0;
    FLOAT32 gain = 0.5f, bias = 0.5f;
    FLOAT32 spiral_frequency = 1, spiral_radius = 1, spiral_interpolate = 1;

    // update
    FLOAT32 E[3] = {0, 0, 0}, I[3] = {0, 0, 0}, P[3] = {0, 0, 0}, Q[3] = {0, 0, 0}, R[3] = {0, 0, 0};
    INT32 axis_a = 2, axis_b = 0;
    FLOAT32 gain_k = 0, bias_k = 0;
};
