#pragma once
// The deformers of one axis: c_def_wrap ("def_wrap") brings the coordinate
// on its axis back into a window of size around origin by whole sizes (a
// modulo); c_def_fold ("def_fold") folds the points on one side of a hinge
// along its axis through an angle (turns), as a sheet is folded. The axis
// pair: X (Z, Y), Y (Z, X), Z (X, Y). update on the view thread; apply on
// any thread over disjoint ranges.
#include "bdd/deformer/deformer.h"

class c_def_wrap : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 5;
    explicit c_def_wrap(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 origin = 0, size = 1;
    INT32 axe = 1;
    FLOAT32 wrap_low = -0.5f, wrap_high = 0.5f;  // the window (update)
};

class c_def_fold : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 8;
    explicit c_def_fold(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 origin = 0;
    FLOAT32 rotation = 0;  // turns
    bool flip_rotation = false;
    INT32 side = 0;  // 0 "Less": at or before the hinge; 1 "More": beyond it
    FLOAT32 offset = 0;
    INT32 axe = 0;                          // direction of the hinge
    INT32 across_axis = 2, lift_axis = 1;   // the axis pair (update)
};
