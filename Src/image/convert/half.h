#pragma once
// IEEE 754 half-precision numbers (binary16). The conversion from float is
// the base-and-shift table method (a 512-entry base table and a 512-entry
// shift table indexed by sign and exponent): the mantissa is truncated,
// never rounded; magnitudes beyond the half range become infinity and
// magnitudes below the smallest half denormal become zero, both keeping the
// sign. The conversion to float is exact. Tables are built at program start;
// any thread.
#include "base/types.h"

namespace half_float {
// A binary16 value as it sits in pixel memory: exactly its 16 bits.
struct half {
    UINT16 bits;
};
static_assert(sizeof(half) == 2);
}  // namespace half_float

namespace half_conv {

// Float to half, rounding toward zero.
UINT16 float_to_half(FLOAT32 value);
// The exact value of a half.
FLOAT32 half_to_float(UINT16 value);

}  // namespace half_conv
