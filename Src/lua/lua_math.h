#pragma once
// The subtable `qvk.math`: noise sums, gain and bias shaping, Catmull-Rom and
// Bezier segments in 2D and 3D, Hilbert curve conversions. View thread (the
// script thread).
#include "base/types.h"

struct lua_State;

namespace qvklua::n_math {
// With `qvk` on top: makes `math` (20 functions); stack left as found.
void register_all(lua_State* L);

// The shaping curves as the table computes them (single precision).
FLOAT32 bias(FLOAT32 x, FLOAT32 b);
// g exactly 1 is not special here: the callers test it.
FLOAT32 gain(FLOAT32 x, FLOAT32 g);
}  // namespace qvklua::n_math

// Plugs the "math" registrar into the table builder.
void lua_math_plug();
