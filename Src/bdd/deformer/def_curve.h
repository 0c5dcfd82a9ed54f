#pragma once
// c_def_curve ("def_curve"): moves points by a periodic function of their
// distance to a plane, a line or a centre, and of time: a wave that runs
// through the point set. One period is a sine, a triangle with a movable
// peak, a square with a movable edge, or "Banana" (a sine weighted by the
// point's height), bent by gain and bias. The move goes along an axis,
// radially from a line or radially from a point. update on the view thread;
// apply on any thread over disjoint ranges.
#include "bdd/deformer/deformer.h"

class c_def_curve : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 24;
    explicit c_def_curve(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // The phase from the clock and the shaping constants; ready.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;
    // The shaped value of one period at h (periods), before Strength.
    FLOAT32 shape(FLOAT32 h, FLOAT32 y) const;

    INT32 Curve = 0;
    FLOAT32 Flip_point = 0.5f, Time_Factor = 0, Space_Frequency = 0, Strength = 0, offset = 0;
    INT32 src_mode = 0, src_axe = 0;
    FLOAT32 src_center[3] = {0, 0, 0};
    INT32 dst_mode = 0, dst_axe = 1;
    FLOAT32 dst_center[3] = {0, 0, 0};
    bool ABS = false;
    FLOAT32 Phase_Offset = 0, Min_XYZ = -3.4028234663852886e+38f, Max_XYZ = 3.4028234663852886e+38f;
    FLOAT32 gain = 0.5f, bias = 0.5f;

    FLOAT32 phase = 0, gain_k = 0, bias_k = 0;  // update
};
