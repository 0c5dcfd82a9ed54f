#pragma once
// Small maths of the shared maths module: Hilbert curve conversions, vector
// normalisation and cross-product normals, the integral of a step function,
// the bias and gain comparison curves, and the math self-test. Pure
// functions run on any thread; the curves draw on the view thread with the
// GL context current.
#include "base/types.h"

// The largest side of the square the conversions take: its distances (up
// to n * n - 1) and the loops' steps fit 32 bits. Above it the steps would
// overflow (and the doubling loop never end), so a larger side gives 0.
constexpr INT32 HILBERT_SIDE_MAX = 32768;
// Distance d along the Hilbert curve of an n x n square (n a power of two)
// to cell coordinates; (0, 0) for n <= 1 and n above HILBERT_SIDE_MAX.
void hilbert_d_to_xy(INT32 n, INT32 d, INT32* x, INT32* y);
// Cell coordinates to the distance along the curve; 0 for n < 2 and n above
// HILBERT_SIDE_MAX; -1 for a point outside the square (x or y outside
// 0 .. n - 1), which has no distance.
INT32 hilbert_xy_to_d(INT32 n, INT32 x, INT32 y);
// Rotates or flips a quadrant in place (nothing when ry is not 0).
void hilbert_rotate(INT32 n, INT32* x, INT32* y, INT32 rx, INT32 ry);

// (x, y, z) of the given squared length made unit; zero for a zero length.
void vec3_normalize(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 length2, FLOAT32 out[3]);
// The same vector scaled to a new length; zero for a zero length.
void vec3_set_length(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 length2, FLOAT32 length, FLOAT32 out[3]);
// Unit normal of (b - a) x (c - a); zero for a degenerate triangle.
void triangle_normal(const FLOAT32 a[3], const FLOAT32 b[3], const FLOAT32 c[3], FLOAT32 out[3]);
// Unit vector of a x b; zero for parallel vectors.
void cross_normal(const FLOAT32 a[3], const FLOAT32 b[3], FLOAT32 out[3]);

// Integral over [a, b] (a <= b) of the function equal to p[i] on [i, i + 1);
// a whole b does not read p[b].
FLOAT32 step_integral(const FLOAT32* p, FLOAT32 a, FLOAT32 b);

// Floor of a float (truncation, minus 1 for a negative non-whole value), as
// a float and as an integer; fractional part in [0, 1); integer remainder
// taken into 0 .. m - 1.
FLOAT32 f_floor(FLOAT32 f);
INT32 i_floor(FLOAT32 f);
FLOAT32 f_mod1(FLOAT32 f);
INT32 i_mod(INT32 i, INT32 m);

// Six comparison curves of Schlick's and Perlin's bias and gain in the
// current 2D view. View thread, GL context current.
void draw_bias_gain_curves();

// Prints the self-test of the float and integer conversions (good-news
// lines).
void math_module_test();
