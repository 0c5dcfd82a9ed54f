// Direction frames and their 4-wide kernels (perpendicular.h). The scalar
// and the SSE paths use the same operations in the same order, so their
// results are equal bit for bit. Any thread.
#include "math/perpendicular.h"

#include <cmath>
#include <cstdint>

#include "base/vec.h"

namespace {

// The process-wide reference axes, as 4-lane vectors.
const __m128 AXIS_Y = _mm_setr_ps(0, 1, 0, 0);
const __m128 AXIS_Z = _mm_setr_ps(0, 0, 1, 0);

bool aligned16(const void* p)
{
    return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0;
}

__m128 load3(const FLOAT32* v, bool whole)
{
    // The whole load leaves the float that follows z in lane 3, the other path leaves 0 there; the
    // x, y and z results do not depend on it.
    if (whole)
        return _mm_load_ps(v);
    // x and y as one unaligned 64-bit load.
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)));
    return _mm_movelh_ps(xy, _mm_load_ss(v + 2));
}

void store3(FLOAT32* out, __m128 w)
{
    // The detour through four lanes keeps the float after out[2] untouched; a direct 4-lane store
    // would overwrite it.
    alignas(16) FLOAT32 lanes[4];
    _mm_store_ps(lanes, w);
    out[0] = lanes[0];
    out[1] = lanes[1];
    out[2] = lanes[2];
}

// (y1 z2 - z1 y2, z1 x2 - x1 z2, x1 y2 - y1 x2)
__m128 cross4(__m128 a, __m128 b)
{
    // _MM_SHUFFLE names the lanes from the top down: (3, 0, 2, 1) puts y, z, x into lanes 0 to 2
    // and leaves lane 3 in place. Lane 3 of the result is then w1 w2 - w1 w2, which is 0 for
    // finite input.
    const __m128 a_yzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b_zxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 a_zxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 b_yzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(a_yzx, b_zxy), _mm_mul_ps(a_zxy, b_yzx));
}

// q = (x x + y y) + z z; +inf gives NaNs, a zero root zeros, else w / root.
__m128 normalise4(__m128 w)
{
    const __m128 sq = _mm_mul_ps(w, w);
    const __m128 y = _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 2, 2, 2));
    // x and y are added first, then z, as in normalise3; another order could round differently and
    // the two paths would no longer agree.
    const __m128 q = _mm_add_ss(_mm_add_ss(sq, y), z);
    const float qs = _mm_cvtss_f32(q);
    // A component of 1e20 already squares past the float range. A NaN component passes both tests
    // and comes out of the division as NaN.
    if (std::isinf(qs))
        return _mm_set1_ps(NAN);
    const __m128 root = _mm_sqrt_ss(q);
    if (_mm_cvtss_f32(root) == 0.0f)
        return _mm_setzero_ps();
    return _mm_div_ps(w, _mm_shuffle_ps(root, root, 0));
}

// For v = (1, 0, 0) and the Y axis, b = (0, 0, 1) and a = (0, 1, 0). v need not have unit length,
// but along the axis the first cross product is zero and both results are zeros. v is loaded
// before anything is stored, so an output may overlap it.
__m128 pair_sse(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out, __m128 axis)
{
    const bool whole = aligned16(v) && aligned16(a_out) && aligned16(b_out);
    const __m128 d = load3(v, whole);
    const __m128 b = normalise4(cross4(d, axis));
    store3(b_out, b);
    const __m128 a = normalise4(cross4(b, d));
    store3(a_out, a);
    return a;
}

void cross3(FLOAT32* out, const FLOAT32* a, const FLOAT32* b)
{
    const FLOAT32 x = a[1] * b[2] - a[2] * b[1];
    const FLOAT32 y = a[2] * b[0] - a[0] * b[2];
    const FLOAT32 z = a[0] * b[1] - a[1] * b[0];
    // Stored only after x, y and z are complete, so out may be one of the inputs.
    out[0] = x, out[1] = y, out[2] = z;
}

void normalise3(FLOAT32* w)
{
    const FLOAT32 q = (w[0] * w[0] + w[1] * w[1]) + w[2] * w[2];
    if (std::isinf(q)) {
        w[0] = w[1] = w[2] = NAN;
        return;
    }
    const FLOAT32 root = std::sqrt(q);
    if (root == 0.0f) {
        w[0] = w[1] = w[2] = 0;
        return;
    }
    w[0] /= root, w[1] /= root, w[2] /= root;
}

// Mirrors pair_sse step by step, and a change to the arithmetic of one has to be made in the
// other. The copy d lets an output overlap v.
void pair_scalar(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out, const FLOAT32* axis)
{
    const FLOAT32 d[3] = {v[0], v[1], v[2]};
    FLOAT32 b[3], a[3];
    cross3(b, d, axis);
    normalise3(b);
    cross3(a, b, d);
    normalise3(a);
    for (int k = 0; k < 3; k++)
        b_out[k] = b[k], a_out[k] = a[k];
}

// Must hold the same values as AXIS_Y and AXIS_Z, or the scalar and 4-wide results differ.
const FLOAT32 Y3[3] = {0, 1, 0};
const FLOAT32 Z3[3] = {0, 0, 1};

}  // namespace

__m128 perpendicular_pair_y_sse(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out)
{
    return pair_sse(v, a_out, b_out, AXIS_Y);
}

__m128 perpendicular_pair_z_sse(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out)
{
    return pair_sse(v, a_out, b_out, AXIS_Z);
}

void perpendicular_pair_y(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out)
{
    pair_scalar(v, a_out, b_out, Y3);
}

void perpendicular_pair_z(const FLOAT32* v, FLOAT32* a_out, FLOAT32* b_out)
{
    pair_scalar(v, a_out, b_out, Z3);
}

void perpendicular_basis(const FLOAT32* direction, FLOAT32* u_out, FLOAT32* v_out)
{
    // The cross product with Y would be zero here, so a fixed frame is given instead; up, down and
    // the zero vector share it.
    if (direction[0] == 0 && direction[2] == 0) {
        u_out[0] = 0, u_out[1] = 0, u_out[2] = 1;
        v_out[0] = 1, v_out[1] = 0, v_out[2] = 0;
        return;
    }
    if (vector_lib == VECTOR_LIB_SIMD)
        perpendicular_pair_y_sse(direction, u_out, v_out);
    else
        perpendicular_pair_y(direction, u_out, v_out);
}

void perpendicular_basis_z(const FLOAT32* direction, FLOAT32* u_out, FLOAT32* v_out)
{
    // Same case for the Z axis: without the branch a direction along Z would give two zero
    // vectors.
    if (direction[0] == 0 && direction[1] == 0) {
        u_out[0] = 1, u_out[1] = 0, u_out[2] = 0;
        v_out[0] = 0, v_out[1] = 1, v_out[2] = 0;
        return;
    }
    if (vector_lib == VECTOR_LIB_SIMD)
        perpendicular_pair_z_sse(direction, u_out, v_out);
    else
        perpendicular_pair_z(direction, u_out, v_out);
}
