// Small arithmetic helpers: three-float vectors with an optional SIMD path,
// reciprocals, remainders, floors, text compares. Any thread; vector_lib is a
// preference written on the view thread.
#include "base/vec.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QVK_VEC_SSE 1
#endif

INT32 vector_lib = VECTOR_LIB_NONE;

namespace {

#ifdef QVK_VEC_SSE
// Four lanes from a three-float vector: 8 bytes (x, y) and 4 bytes (z), so
// nothing past the vector is read, whatever its address.
inline __m128 load3(const FLOAT32* p)
{
    // x and y as one 8-byte value, copied: the floats need not be aligned
    // as a double.
    double xy_bits;
    std::memcpy(&xy_bits, p, sizeof xy_bits);
    const __m128 xy = _mm_castpd_ps(_mm_set_sd(xy_bits));
    const __m128 z = _mm_load_ss(p + 2);
    return _mm_movelh_ps(xy, z);
}

// x and y together, then z alone: the float after z is never touched.
inline void store3(FLOAT32* p, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

__attribute__((target("fma"))) __m128 fused_hw(__m128 a, __m128 b, __m128 s)
{
    return _mm_fmadd_ps(b, s, a);
}

// a + s * b per lane, each lane rounded once.
__m128 fused(__m128 a, __m128 b, FLOAT32 s)
{
    static const bool has_fma = __builtin_cpu_supports("fma");
    const __m128 sv = _mm_set1_ps(s);
    if (has_fma)
        return fused_hw(a, b, sv);
    alignas(16) FLOAT32 la[4], lb[4];
    _mm_store_ps(la, a);
    _mm_store_ps(lb, b);
    return _mm_setr_ps(std::fmaf(s, lb[0], la[0]), std::fmaf(s, lb[1], la[1]),
                       std::fmaf(s, lb[2], la[2]), std::fmaf(s, lb[3], la[3]));
}

inline bool simd_on()
{
    return vector_lib == VECTOR_LIB_SIMD;
}
#else
inline bool simd_on()
{
    return false;
}
#endif

// The 32-bit integer part of x, saturated outside the 32-bit range; 0 for a NaN.
INT32 trunc_to_int(FLOAT64 x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<INT32>(x);
}

}  // namespace

void vec3_add(FLOAT32* destination, const FLOAT32* a, const FLOAT32* b)
{
#ifdef QVK_VEC_SSE
    if (simd_on()) {
        store3(destination, _mm_add_ps(load3(a), load3(b)));
        return;
    }
#endif
    const FLOAT32 x = a[0] + b[0], y = a[1] + b[1], z = a[2] + b[2];
    destination[0] = x;
    destination[1] = y;
    destination[2] = z;
}

void vec3_sub(FLOAT32* destination, const FLOAT32* a, const FLOAT32* b)
{
#ifdef QVK_VEC_SSE
    if (simd_on()) {
        store3(destination, _mm_sub_ps(load3(a), load3(b)));
        return;
    }
#endif
    const FLOAT32 x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    destination[0] = x;
    destination[1] = y;
    destination[2] = z;
}

void vec3_mul(FLOAT32* destination, const FLOAT32* a, const FLOAT32* b)
{
#ifdef QVK_VEC_SSE
    if (simd_on()) {
        store3(destination, _mm_mul_ps(load3(a), load3(b)));
        return;
    }
#endif
    const FLOAT32 x = a[0] * b[0], y = a[1] * b[1], z = a[2] * b[2];
    destination[0] = x;
    destination[1] = y;
    destination[2] = z;
}

void vec3_add_scaled(FLOAT32* destination, const FLOAT32* a, const FLOAT32* b, FLOAT32 s)
{
#ifdef QVK_VEC_SSE
    if (simd_on()) {
        store3(destination, fused(load3(a), load3(b), s));
        return;
    }
#endif
    const FLOAT32 x = std::fmaf(s, b[0], a[0]);
    const FLOAT32 y = std::fmaf(s, b[1], a[1]);
    const FLOAT32 z = std::fmaf(s, b[2], a[2]);
    destination[0] = x;
    destination[1] = y;
    destination[2] = z;
}

void vec3_add_scaled_to(FLOAT32* a, const FLOAT32* b, FLOAT32 s)
{
    vec3_add_scaled(a, a, b, s);
}

FLOAT32 inverse_or_max(FLOAT64 x)
{
    if (x < 0.0 || x > 0.0)
        return static_cast<FLOAT32>(1.0 / x);
    return FLOAT32_MAX_QVK;
}

FLOAT32 inverse_int_or_max(INT32 n)
{
    if (n != 0)
        return static_cast<FLOAT32>(1.0 / n);
    return FLOAT32_MAX_QVK;
}

FLOAT32 fmod_positive(FLOAT32 a, FLOAT64 b)
{
    const FLOAT64 quotient = a / b;
    // Quotients beyond the 32-bit range are truncated in double precision.
    FLOAT64 whole;
    if (quotient > -2147483649.0 && quotient < 2147483648.0)
        whole = static_cast<FLOAT64>(static_cast<INT32>(quotient));
    else
        whole = std::trunc(quotient);
    FLOAT64 r = a - whole * b;
    if (r < 0.0)
        r += b;
    return static_cast<FLOAT32>(r);
}

INT32 floor_to_int(FLOAT64 x)
{
    const INT32 i = trunc_to_int(x);
    if (x < 0.0 && static_cast<FLOAT64>(i) != x && i != INT32_MIN)
        return i - 1;
    return i;
}

FLOAT32 floor_to_float(FLOAT64 x)
{
    return static_cast<FLOAT32>(floor_to_int(x));
}

bool text_equal_nocase(C_PCHAR text, C_PCHAR reference)
{
    if (text == nullptr || reference == nullptr) {
        if (text == reference)
            return true;
        const C_PCHAR other = text ? text : reference;
        return other[0] == 0;
    }
    for (;; ++text, ++reference) {
        const char c = *text;
        const char r = *reference;
        if (c != r && !(c >= 'A' && c <= 'Z' && c - 'A' + 'a' == r))
            return false;
        if (c == 0)
            return true;
    }
}
