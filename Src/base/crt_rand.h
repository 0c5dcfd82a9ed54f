#pragma once
// The C library generator of the Windows runtime, kept so that drawings
// seeded with a fixed value give the same sequence on every platform:
// state = state x 214013 + 2531011, result bits 16..30 (0 .. 32767).
// One process-wide state; view thread only.
#include "base/types.h"

void crt_srand(UINT32 seed);
// The next value, 0 .. 32767.
INT32 crt_rand();
