#pragma once
// The process-wide sine table: 262144 floats filled once before main by
// fast_tables_init, entry i = float(sin(i x 2.3968449810713143e-05)) (1/262144
// of a turn a step). Angles are in turns; cosines are read a quarter turn
// (65536 entries) further on. Read-only after start-up, any thread.
#include <cmath>

#include "base/types.h"

constexpr INT32 SIN_TABLE_SIZE = 262144;
constexpr INT32 SIN_TABLE_QUARTER = 65536;
constexpr INT32 SIN_TABLE_MASK = SIN_TABLE_SIZE - 1;

extern const FLOAT32* const sin_table;

// Fills the table (done during static initialisation; calling it again
// rewrites the same values).
void fast_tables_init();

// The table index of an angle in turns: the fractional part (with the sign
// of t, plus 1 when negative) times 262144, truncated, modulo 262144. A
// float angle widens to double exactly, so float and double callers agree.
inline INT32 turn_index(double t)
{
    double whole = 0;
    double f = std::modf(t, &whole);
    if (f < 0)
        f += 1.0;
    // Not a number (or an infinite angle): entry 0.
    if (!(f >= 0.0 && f < 1.0))
        f = 0.0;
    return static_cast<INT32>(f * SIN_TABLE_SIZE) & SIN_TABLE_MASK;
}
inline FLOAT32 sin_index(INT32 i) { return sin_table[i & SIN_TABLE_MASK]; }
inline FLOAT32 cos_index(INT32 i) { return sin_table[(i + SIN_TABLE_QUARTER) & SIN_TABLE_MASK]; }
inline FLOAT32 sin_turn(double t) { return sin_index(turn_index(t)); }
inline FLOAT32 cos_turn(double t) { return cos_index(turn_index(t)); }
