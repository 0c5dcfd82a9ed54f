#pragma once
// Direction frames: two unit vectors across a direction and across each
// other, from a fixed reference axis (Y or Z), with the 4-wide kernels that
// serve them while the vector switch (base/vec.h) is on. Vectors are three
// consecutive floats; nothing past the third is read or written. Any thread.
#include <xmmintrin.h>

#include "base/types.h"

// The 4-wide kernels, axis (0, 1, 0) and (0, 0, 1): b = normalise(v x axis),
// a = normalise(b x v); normalise gives NaNs for an infinite squared length
// and zeros for a zero one. v, a_out and b_out are read with one 16-byte load
// when all three are 16-byte aligned; the results are stored component by
// component. Returns the four lanes of a.
__m128 perpendicular_pair_y_sse(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out);
__m128 perpendicular_pair_z_sse(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out);

// The same two vectors by scalar arithmetic (results equal the kernels').
void perpendicular_pair_y(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out);
void perpendicular_pair_z(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out);

// U and V spanning the plane across the direction, from the Y axis: a
// direction with no x and no z part gives U = (0, 0, 1), V = (1, 0, 0);
// otherwise V = normalise(-d.z, 0, d.x) and U = normalise(V x d).
void perpendicular_basis(const FLOAT32* direction, FLOAT32* u_out, FLOAT32* v_out);
// The same from the Z axis: a direction with no x and no y part gives
// U = (1, 0, 0), V = (0, 1, 0); otherwise V = normalise(d.y, -d.x, 0) and
// U = normalise(V x d).
void perpendicular_basis_z(const FLOAT32* direction, FLOAT32* u_out, FLOAT32* v_out);
