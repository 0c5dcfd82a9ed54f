#pragma once
// c_fn_3d: the 3D mixing function's settings object ("fn_3d", "Mix function
// 3D", extension "fn3d"): one block of settings for each of the coordinates
// u, v and the axis, a field kind, a gain-and-bias stage and an output curve.
// The owner calls update after changing settings, then compute_at as often
// as it likes (it writes nothing, so several threads may evaluate at once
// between two updates). Updates on the view thread.
#include "base/types.h"
#include "object/obj_ui.h"

class c_fn_3d : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 37;

    explicit c_fn_3d(c_factory_base* factory = get_factory());
    ~c_fn_3d() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    // The derived state from the settings.
    void update() override;
    // The field at p (x, y, z).
    FLOAT32 compute_at(const FLOAT32* p) const;

    // The settings of one coordinate (u, v or the axis).
    struct coordinate {
        FLOAT32 offset = 0;
        FLOAT32 freq = 1;
        bool abs = false;
        bool squared = false;
        FLOAT32 mod = 0;
        FLOAT32 mod_offset = 0;
    };

    // Rows, in table order.
    INT32 type = 0;  // "Fractal sum", "Turbulence", "Ramp", "Grid", "Checker", "Ramp", "Norm", "Unused ?", "Huh"
    INT32 dim = 2;   // "0D" .. "3D"
    INT32 axe = 2;   // "X", "Y", "Z"
    FLOAT32 freq_factor = 1;
    INT32 harm = 1;
    INT32 method = 0;  // "norm_sphere", "norm_cube", "norm_diamond"
    coordinate u, v, axis;
    bool do_clamp_gain_bias = false;
    FLOAT32 gain = 0.5f;
    FLOAT32 bias = 0.5f;
    INT32 output_curve = 0;  // "raw", "inverse", "cos", "sin", "modulo", "modulo_inverse"
    FLOAT32 output_freq = 1;
    FLOAT32 output_phase = 0;
    FLOAT32 output_min = 0;
    FLOAT32 output_max = 1;

    // Derived by update: per coordinate (x from u, y from v, z from the
    // axis) frequency, offset and wrap offset; the axes read from the point;
    // the norm of the field kind 5; the octave weight; the gain and bias
    // constants; the output base and span.
    using norm_fn = FLOAT32 (*)(FLOAT32 x, FLOAT32 y, FLOAT32 z);
    FLOAT32 freq_eff[3] = {1, 1, 1};
    FLOAT32 offset_eff[3] = {0, 0, 0};
    FLOAT32 wrap_eff[3] = {0, 0, 0};
    INT32 axes[3] = {2, 0, 1};
    INT32 dim_eff = 2;
    INT32 method_eff = 0;
    norm_fn norm = nullptr;
    FLOAT32 octave_weight = 1;
    FLOAT32 gain_k = 0;
    FLOAT32 bias_k = 0;
    FLOAT32 out_base = 0;
    FLOAT32 out_span = 1;
};
