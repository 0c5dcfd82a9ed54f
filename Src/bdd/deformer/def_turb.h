#pragma once
// c_def_turb ("def_turb"): moves every point along one axis by a shaped
// noise value sampled at the point. The sample position is the point offset
// and scaled per axis, shifted along phase_axe by a phase that travels with
// the program clock, and divided by the spatial period; the noise (one of six
// octave sums) is shaped by gain and bias curves, offset and scaled. update
// on the view thread; apply on any thread over disjoint ranges.
#include "base/clock.h"
#include "bdd/deformer/deformer.h"

class c_def_turb : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 19;
    explicit c_def_turb(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // The inverse period, the shaping constants, and the phase advanced by
    // phase_speed x the clock step (restarted at 0 when the clock goes back).
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    INT32 fn = 0, harmonique_nb = 1, axe = 1;
    FLOAT32 offset_x = 0, offset_y = 0, offset_z = 0;
    FLOAT32 factor_x = 1, factor_y = 1, factor_z = 1;
    FLOAT32 space_period = 1, strenght = 0, offset = 0;
    FLOAT32 gain = 0.5f, bias = 0.5f;
    FLOAT64 phase = 0;
    FLOAT32 phase_speed = 0;
    INT32 phase_axe = 0;

    FLOAT32 inv_period = 1;         // update
    FLOAT32 gain_k = 0, bias_k = 0; // update
    timer_stamp clock_stamp{3.4028234663852886e38, 0};
};
