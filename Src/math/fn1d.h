#pragma once
// Periodic functions of one float, held as a table of samples filled once
// by `compute` and read with linear interpolation by `get`: random fractal
// signals, smoothed random phase factors, a distribution measured from
// noise. Plain objects without parameters: their owners copy settings in
// and call `refresh` before reading. One owner thread (the view thread).
#include "base/types.h"
#include "object/obj.h"

class c_fn1d : public c_obj {
public:
    UINT8 dirty = 1;  // set by every setter that changes a value, cleared by compute

    ~c_fn1d() override = default;
    // Fills the table; the base only prints an error.
    virtual void compute();
    // The value at x; the base prints an error and gives 0.
    virtual FLOAT32 get(FLOAT32 x);

    // compute when dirty.
    void refresh();
    // With k = floor(b), phi = b - k and S(j) = get(a + j c) + get(a + 2 j c):
    // (1 - phi) S(k) + phi S(k + 1).
    FLOAT32 get_stepped_blend(FLOAT32 a, FLOAT32 b, FLOAT32 c);
};

class c_fn1d_periodic : public c_fn1d {
public:
    FLOAT32 frequency = 1;  // periods per unit of x
    FLOAT32 range_min = 0;  // output range used by compute (the lower and
    FLOAT32 range_max = 0;  // upper bounds of a measured distribution)

    // Marks dirty when a bound really changes (NaN counts as unchanged).
    void set_range(FLOAT32 min, FLOAT32 max);
};

class c_fn1d_periodic_table : public c_fn1d_periodic {
public:
    FLOAT32* samples = nullptr;  // size + 1 entries, the last equal to the first
    FLOAT32 size_f = 0;          // size as a float
    INT32 size = 0;              // samples in one period

    ~c_fn1d_periodic_table() override;
    // Table lookup: 0 without samples or for a non-finite x.
    FLOAT32 get(FLOAT32 x) override;
    // Grows the samples to size + 1 floats (one float and an error line for
    // size 0); false when the memory layer gives nothing (samples null then).
    bool samples_alloc();
};

class c_fn1d_periodic_table_rand : public c_fn1d_periodic_table {
public:
    INT32 rand_state = 8;  // start state of the generator of compute
    FLOAT32 shape_a = 0.5f;
    FLOAT32 shape_b = 0.5f;
};

class c_fn1d_fm : public c_fn1d_periodic_table_rand {
public:
    FLOAT32 exponent = 0.98f;  // H of the fractal signal

    c_fn1d_fm();
    void set_exponent(FLOAT32 h);
};

// One period of fractional Brownian motion by midpoint displacement with
// successive random additions, spanning range_min / 2 .. range_max / 2.
class c_fn1d_fm_add : public c_fn1d_fm {
public:
    void compute() override;
};

// Smoothed random factors around 1: one key per unit of x, 16 samples a key.
class c_fn1d_phase_pertub : public c_fn1d_periodic_table_rand {
public:
    INT32 count = 0;      // keys per period
    FLOAT32 key_sum = 0;  // sum of the keys after compute

    explicit c_fn1d_phase_pertub(INT32 n);
    void set_phase_count(INT32 n);
    void compute() override;
};

// A distribution measured from noise (filled from outside: its compute is
// the base's error).
class c_fn1d_periodic_turb_dist : public c_fn1d_periodic_table_rand {
public:
    c_fn1d_periodic_turb_dist();
};
