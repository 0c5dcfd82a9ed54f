#pragma once
// c_fn_3d: the 3D mixing function's settings object ("fn_3d", "Mix function
// 3D", extension "fn3d"): one block of settings for each of the coordinates
// u, v and the axis, a gain-and-bias stage and an output curve. Here: its
// factory, its 37-row table and the members the rows bind; its evaluation
// comes with the geometry modules' own code. View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

class c_fn_3d : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 37;

    explicit c_fn_3d(c_factory_base* factory = get_factory());
    ~c_fn_3d() override;
    static c_factory_base* get_factory();
    void param_bind() override;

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
};
