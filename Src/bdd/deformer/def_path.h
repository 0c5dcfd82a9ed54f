#pragma once
// c_def_path ("def_path"): bends a point set along a path held by another
// module found by name: one curve of a curve set (c_bdd_curve_3d) or one
// element track of a motion-capture module (c_bdd_mocap). A point's x,
// after an offset and a scale, is the position along the path (0 at its
// start, 1 at its end); its y and z are offsets across it. update on the
// view thread (it also brings a dirty followed curve up to date, so that
// apply only reads the module); apply on any thread over disjoint ranges.
#include "base/o_str.h"
#include "bdd/deformer/deformer.h"

class c_bdd;

class c_def_path : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 12;
    explicit c_def_path(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // Finds the module, derives the offsets and scales; ready with a module.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;
    // A curve changed since the update (a script's control point, a layer
    // that applies the node later in the frame) is computed here, once,
    // before the workers read it.
    void before_split() override;
    // The module in use (null when none or destroyed).
    c_bdd* module();

    o_str bdd_name_symbo;
    INT32 channel = 0;
    bool size_canonical = false;
    FLOAT32 offset_u = 0, offset_v = 0, offset_axe = 0;
    FLOAT32 scale_u = 1, scale_v = 1, scale_axe = 1, scale_factor = 1;

    // update
    def_followed followed;
    bool is_curve = false;
    bool has_offset = false, has_scale = false;
    FLOAT32 scale_x = 1, scale_y = 1, scale_z = 1;
};
