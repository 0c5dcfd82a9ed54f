#pragma once
// c_def_interpolate ("def_interpolate"): morphs a point array towards the
// points of a module found by name. Point j goes towards the module's point
// j (its points reused cyclically) by an amount that follows the place of j
// in the array: a raised-cosine ramp from `start` over `size`, bent by gain
// and bias curves, optionally folded into a tent around the middle and
// reversed, scaled by `interpolate`. Its ramp spans the array it is given,
// so the node never splits it. update on the view thread; apply reads the
// module's points and writes only dst.
#include "base/o_str.h"
#include "bdd/deformer/deformer.h"

class c_bdd;

class c_def_interpolate : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 11;
    explicit c_def_interpolate(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // Finds the module, the gain and bias constants; ready with a module
    // holding points.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;
    // Each point's amount comes from its place in the whole array.
    bool splittable() const override { return false; }
    c_bdd* module();

    FLOAT32 start = 0, size = 0, gain = 0.5f, bias = 0.5f;
    o_str bdd_name_symbo;
    bool flip = false, middle = false;
    FLOAT32 middle_center = 0.5f, interpolate = 0;

    // update
    def_followed followed;
    FLOAT32 gain_k = 0, bias_k = 0;
};
