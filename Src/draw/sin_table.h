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
