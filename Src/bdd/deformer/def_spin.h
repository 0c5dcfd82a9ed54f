#pragma once
// The deformers whose move depends on the point's place along an axis:
// c_def_spin ("def_spin") pushes every point along axe_dst by a wave read
// from its axe_src coordinate, the wave's frequency growing with the
// program clock and shaped by gain and bias curves; c_def_spiral
// ("def_spiral") turns each slice across its axis by an angle that grows
// with the slice's distance from the origin. Angles are in turns. update on
// the view thread; apply on any thread over disjoint ranges.
#include "bdd/deformer/deformer.h"

class c_def_spin : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 8;
    explicit c_def_spin(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // The curve constants and turns_per_unit = Speed x the frame's clock.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 bias_k = 0, gain_k = 0;  // 1 / bias - 2, 1 / (1 - gain) - 2 (update)
    FLOAT32 Speed = 0, Strength = 0;
    INT32 axe_src = 1, axe_dst = 1;
    FLOAT32 bias = 0.5f, gain = 0.5f;
    FLOAT32 turns_per_unit = 0;  // update
};

class c_def_spiral : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 12;
    explicit c_def_spiral(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 origin_u = 0, origin_v = 0, origin_axe = 0;
    INT32 axe = 1;
    INT32 u_axis = 2, v_axis = 0;  // the cyclic pair (update)
    FLOAT32 frequency = 1, phase_offset = 1;
    bool clamp = false;
    FLOAT32 limit_min = 0, limit_max = 1;
};
