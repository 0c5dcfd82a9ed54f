#pragma once
// Small arithmetic helpers: three-float vectors with an optional SIMD path,
// safe reciprocals, a non-negative remainder, floors and a case-insensitive
// comparison of texts.
#include "base/types.h"

// Path of the vector operations: 0 ("None") the scalar path, 1 ("XNA Math")
// the SIMD path; any other value behaves as 0. A row of the preferences.
extern INT32 vector_lib;
constexpr INT32 VECTOR_LIB_NONE = 0;
constexpr INT32 VECTOR_LIB_SIMD = 1;

// A three-float vector is three consecutive floats x, y, z, with no alignment
// requirement. Nothing past the third float is read or written.
void vec3_add(FLOAT32* destination, const FLOAT32* a, const FLOAT32* b);
void vec3_sub(FLOAT32* destination, const FLOAT32* a, const FLOAT32* b);
void vec3_mul(FLOAT32* destination, const FLOAT32* a, const FLOAT32* b);
// destination = a + s * b, each component by one fused multiply-add.
void vec3_add_scaled(FLOAT32* destination, const FLOAT32* a, const FLOAT32* b, FLOAT32 s);
// a = a + s * b, by fused multiply-adds.
void vec3_add_scaled_to(FLOAT32* a, const FLOAT32* b, FLOAT32 s);

// The largest float, given where a reciprocal does not exist.
constexpr FLOAT32 FLOAT32_MAX_QVK = 3.4028235e38f;

// 1 / x when x is below or above 0, else the largest float (also for a NaN).
FLOAT32 inverse_or_max(FLOAT64 x);
// 1 / n when n is not 0, else the largest float.
FLOAT32 inverse_int_or_max(INT32 n);
// a - trunc(a / b) * b, plus b when that is negative.
FLOAT32 fmod_positive(FLOAT32 a, FLOAT64 b);
// Floor of x (x truncated to an integer, minus 1 when x is negative and not
// whole). Outside the 32-bit range the result saturates; a NaN gives 0.
FLOAT32 floor_to_float(FLOAT64 x);
INT32 floor_to_int(FLOAT64 x);

// True when each character of text equals the reference's, or is an ASCII
// capital whose lower-case form equals it, and both end together. The
// reference is meant to be in lower case. Two null pointers are equal; a null
// pointer equals an empty text.
bool text_equal_nocase(C_PCHAR text, C_PCHAR reference);
