#pragma once
// Small pseudo-random generators: a 32-bit state advanced by `next`. Each
// owner holds its own generator; no generator is shared between threads.
#include "base/types.h"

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
        count++;
        state = (state + 1u) * 69069u;
        return state;
    }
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
