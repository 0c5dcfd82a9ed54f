#pragma once
// The two "Special" deformers. c_def_panoscope ("def_panoscope") unrolls the
// space around an origin into a flat disc as a dome projection does: a
// point's direction becomes a place on the disc, its distance the depth.
// c_def_nib ("def_nib") works inside a box around an origin: it maps the
// shell between an inner and an outer source box onto the shell between an
// inner and an outer destination box ("Repulsor"), or pulls points towards a
// helix around its axis ("Spiral"), with a weight that falls from the inner
// box to the outer one, shaped by gain and bias curves. update on the view
// thread; apply on any thread over disjoint ranges.
#include "bdd/deformer/deformer.h"

class c_def_panoscope : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 6;
    explicit c_def_panoscope(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    INT32 axe = 0;
    INT32 u_axis = 2, v_axis = 1;  // the mapping pair of axe (update)
    FLOAT32 origin[3] = {0, 0, 0};
};

class c_def_nib : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 33;
    explicit c_def_nib(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // The boxes, their spans and the shaping constants.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    INT32 effect = 0;
    FLOAT32 spiral_frequency = 1, spiral_radius = 1, spiral_interpolate = 1;
    FLOAT32 origin[3] = {0, 0, 0};
    INT32 Axe = 1;
    INT32 axis_1 = 2, axis_2 = 0;  // the cyclic pair of Axe (update)
    FLOAT32 src_ext_u = 1, src_ext_v = 1, src_ext_axe = 1, src_ext_factor = 1;
    FLOAT32 src_int_u = 1, src_int_v = 1, src_int_axe = 1, src_int_factor = 0;
    FLOAT32 dst_ext_u = 1, dst_ext_v = 1, dst_ext_axe = 1, dst_ext_factor = 1;
    FLOAT32 dst_int_u = 1, dst_int_v = 1, dst_int_axe = 1, dst_int_factor = 0;
    FLOAT32 gain = 0.5f, bias = 0.5f;

    // update
    FLOAT32 src_outer[3] = {0, 0, 0}, src_inner[3] = {0, 0, 0}, src_inv_span[3] = {0, 0, 0};
    FLOAT32 dst_outer[3] = {0, 0, 0}, dst_inner[3] = {0, 0, 0}, dst_span[3] = {0, 0, 0};
    FLOAT32 bias_k = 0, gain_k = 0;
};
