#pragma once
// Small pseudo-random generators: a 32-bit state advanced by `next`. Each
// owner holds its own generator, or draws from the view thread's shared
// one; no generator is shared between threads.
// A draw d becomes a unit value as d x 2.3283064370807974e-10 (double), so
// 4294967295 gives exactly 1.0.
#include "base/types.h"

constexpr double RAND_UNIT = 2.3283064370807974e-10;

class c_rand {
public:
    virtual UINT32 next() = 0;

protected:
    ~c_rand() = default;
};

// Linear step: state = (state + 1) x 69069 mod 2^32, counting the draws.
class c_rand_lin : public c_rand {
public:
    UINT32 state = 8;
    INT32 count = 0;
    c_rand_lin() = default;
    explicit c_rand_lin(UINT32 start) : state(start) {}
    UINT32 next() override
    {
        count = static_cast<INT32>(static_cast<UINT32>(count) + 1u);  // wraps after 2^32 draws
        state = (state + 1u) * 69069u;
        return state;
    }
};

// The one process-wide linear generator that colour, multiple-draw and
// module code draw from when they keep no generator of their own (from
// state 8). View thread only.
c_rand_lin& rand_lin_shared();

// The linear step computed from 16-bit halves (same draws, no counter).
class c_rand_lin_portable : public c_rand {
public:
    static constexpr UINT32 MUL_HIGH = 1;     // 69069 = 1 x 65536 + 3533
    static constexpr UINT32 MUL_LOW = 3533;
    UINT32 state = 8;
    c_rand_lin_portable() = default;
    explicit c_rand_lin_portable(UINT32 start) : state(start) {}
    UINT32 next() override
    {
        const UINT32 v = state + 1u;
        const UINT32 lo = v & 0xFFFFu;
        const UINT32 hi = static_cast<UINT32>(static_cast<INT32>(v) >> 16);
        state = ((hi * MUL_LOW) << 16) + ((lo * MUL_HIGH) << 16) + lo * MUL_LOW;
        return state;
    }
};

// The linear draws, with shaping values kept for owners (no draw reads them).
class c_rand_exp : public c_rand_lin {
public:
    FLOAT32 shape_a = 0.5f;
    FLOAT32 shape_b = 0.5f;
    INT32 shape_n = 0;
    c_rand_exp() = default;
    explicit c_rand_exp(UINT32 start) : c_rand_lin(start) {}
};

// The linear draws, with the coefficients of Schlick's bias and gain curves
// (kept for owners; no draw reads them).
class c_rand_gauss_slick : public c_rand_lin {
public:
    FLOAT32 bias_k = 0;
    FLOAT32 gain_k = 0;
    c_rand_gauss_slick(UINT32 start, FLOAT32 gain, FLOAT32 bias)
        : c_rand_lin(start), bias_k(1 / bias - 2), gain_k(1 / (1 - gain) - 2)
    {
    }
};

// Alternates 0, 4294967295, 0, ... (state kept, not used).
class c_rand_flip : public c_rand {
public:
    UINT32 state = 8;
    UINT8 flag = 0;
    UINT32 next() override
    {
        const UINT32 r = flag ? 0xFFFFFFFFu : 0u;
        flag = !flag;
        return r;
    }
};

// Always 4294967295 (state kept, not used).
class c_rand_max : public c_rand {
public:
    UINT32 state = 8;
    UINT32 next() override { return 0xFFFFFFFFu; }
};

// Bell-shaped draws: the sum of four linear steps, each shifted right by 2.
class c_rand_gauss : public c_rand {
public:
    UINT32 state = 8;
    c_rand_gauss() = default;
    explicit c_rand_gauss(UINT32 start) : state(start) {}
    UINT32 next() override;
};

// Integer hash step of a state; returns the new state.
UINT32 rand_hash_next(UINT32& state);

// The generators' period self-test: the linear period, the agreement of
// the linear and portable steps, the bell-shaped generator's period; prints
// its results (debug lines, error lines on divergence). Takes seconds: the
// test menu runs it on a thread of its own.
void rand_period_test();
