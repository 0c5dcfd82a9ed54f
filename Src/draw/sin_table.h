#pragma once
// The process-wide sine table: 262144 floats built once at program start,
// entry i = sin(i x 2 pi / 262144) computed in double and stored as float.
// The cosine of entry i is entry (i + 65536) modulo 262144; an angle in turns
// t indexes it as trunc(fraction(t) x 262144). Read-only after start-up, any
// thread.
#include "base/types.h"

constexpr INT32 SIN_TABLE_SIZE = 262144;
constexpr INT32 SIN_TABLE_QUARTER = 65536;

extern const FLOAT32* const sin_table;

// Sine of a fraction of a turn read from the table: sin(2 pi f) with f the
// fractional part of x (a negative fraction gets 1 added), at entry
// floor(f x 262144). The cosine is sin_turn(x + 0.25).
inline FLOAT32 sin_turn(double x)
{
    double f = x - static_cast<double>(static_cast<long long>(x));
    if (f < 0)
        f += 1.0;
    INT32 i = (f >= 0.0 && f < 1.0) ? static_cast<INT32>(f * SIN_TABLE_SIZE) : 0;
    if (i >= SIN_TABLE_SIZE)
        i = SIN_TABLE_SIZE - 1;
    return sin_table[i];
}
