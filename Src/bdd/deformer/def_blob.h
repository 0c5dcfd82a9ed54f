#pragma once
// Two deformers that raise bumps along one axis of a point set.
// c_def_bdd_blob ("def_bdd_blob") reads the blobs of a blob module found by
// name and lifts every point that falls inside the ellipse inscribed in a
// blob's box, by how deep inside it lies (overlapping blobs averaged).
// c_def_blob ("def_blob") raises one circular bump of its own, a raised
// cosine bent by gain and bias, pulsing in time. In both `axe_src` is the
// axis across the plane of the bumps and `axe_dst` the axis moved. update on
// the view thread; apply on any thread over disjoint ranges.
#include "base/o_str.h"
#include "bdd/deformer/deformer.h"

class c_bdd_blob;

class c_def_bdd_blob : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 19;
    explicit c_def_bdd_blob(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // Finds the blob module, derives the scales and axes; ready with a
    // module and non-zero u and v scales.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src_points, FLOAT32* dst, INT32 count) override;
    c_bdd_blob* source();

    FLOAT32 origin_x = 0, origin_y = 0, origin_z = 0;
    INT32 axis_u = 1, axis_v = 2;
    INT32 axe_src = 0, axe_dst = 1;
    FLOAT32 offset = 0;
    FLOAT32 eff_scale_u = 1, eff_scale_v = 1, eff_scale_axe = 1;
    FLOAT32 scale_u = 1, scale_v = 1, scale_axe = 1, scale_factor = 1;
    FLOAT32 strenght = 0;
    bool Gradient = false, clamped = false, white_multiply = false;
    FLOAT32 Normal = 0;
    o_str src_name;
    def_followed src;
};

class c_def_blob : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 11;
    explicit c_def_blob(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // Reads the program time, derives the shape and the pulse; ready.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 bias_k = 0, gain_k = 0;
    FLOAT32 Position_U = 0, Position_V = 0, Radius = 0, Strength = 0, Freq_Time = 0;
    INT32 axe_src = 0, axe_dst = 1;
    FLOAT32 bias = 0.5f, gain = 0.5f;
    FLOAT64 time = 0;
    FLOAT32 pulse = 1;
    FLOAT32 pos_v = 0, pos_u = 0;
    INT32 axis_1 = 1, axis_2 = 2;
    FLOAT32 radius_sq = 0, half_inv_radius = 0;
};
