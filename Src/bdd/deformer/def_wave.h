#pragma once
// c_def_wave ("def_wave"): moves the points of a surface in the XZ plane (Y
// up) as water waves do: travelling waves of a length, height and direction,
// each point lifted by the cosine of its phase and swung along the direction
// of travel by a sine, so that crests sharpen into trochoids. Three layers
// make the sea irregular: a perturbation bending the crest lines, a
// regularity layer giving successive waves different lengths (with heights
// and swings following them, read from three tables), and a turbulence
// scaling each wave's height by 3D noise. update (view thread) alone
// recomputes the functions and tables; apply only reads them, on any thread
// over disjoint ranges.
#include <memory>

#include "bdd/deformer/deformer.h"
#include "math/fn1d.h"

class c_def_wave : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 42;
    explicit c_def_wave(c_factory_base* factory = get_factory());
    ~c_def_wave() override;
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 Len = 10, Height = 1, Shape = 0.5f, Wind = 0, Phase = 0;
    bool Pertub_State = true;
    FLOAT32 Pertub_X = 1, Pertub_Z = 0, Pertub_Strenght = 1;
    INT32 Pertub_resolution = 10;
    FLOAT32 Pertub_fractal_dim = 1.02f, Pertub_gain = 0.5f, Pertub_bias = 0.5f;
    INT32 Pertub_seed = 88888;
    bool Regul_State = true;
    FLOAT32 Regul_Max = 5, Regul_height_link = 1, Regul_shape_link = 1;
    bool Regul_smooth = false;
    INT32 Regul_wave_nb = 100;
    FLOAT32 Regul_gain = 0.5f, Regul_bias = 0.5f;
    INT32 Regul_seed = 88888;
    bool Turb_State = true;
    FLOAT32 turb_x = 1, turb_phase = 1, turb_change = 0, turb_strenght = 0.5f;
    INT32 turb_harm = 1;
    INT32 Turb_seed = 45646;  // stored and loaded; nothing reads it
    FLOAT32 Turb_gain = 0.5f, Turb_bias = 0.5f;
    FLOAT32 Period = 1, Angle = 0;
    bool Propagate = false;  // stored and loaded; nothing reads it

    // update
    FLOAT32 turb_x_per_len = 0, turb_phase_step = 0, turb_gain_k = 0, turb_bias_k = 0, noise_y = 0;
    FLOAT32 half_height = 0, swing = 0, wind_quarter = 0, time_phase = 0;
    FLOAT32 dir_cos = 1, dir_sin = 0, cos_per_len = 0, sin_per_len = 0, cos_pert = 0, sin_pert = 0;
    bool still = false;  // Len 0: the points stay where they are

    std::unique_ptr<c_fn1d_fm_add> perturbation;
    std::unique_ptr<c_fn1d_phase_pertub> regularity;
    // table_size + 1 entries each, blocks of the memory layer (null before
    // the first update); freed with the deformer.
    FLOAT32* phase_table = nullptr;
    FLOAT32* height_table = nullptr;
    FLOAT32* shape_table = nullptr;
    FLOAT32 inv_length_sum = 0, table_size_f = 0;
    INT32 table_size = 0;
    FLOAT32 cached_len = 0, cached_height = 0, cached_shape = 0, cached_height_link = 0, cached_shape_link = 0;
    bool cached_smooth = false;

private:
    void rebuild_tables();
};
