#pragma once
// Numbers written as fixed-width decimal digits into caller buffers (frame
// numbers in file names, counters in labels).
#include "base/types.h"

namespace strnum {
// Exactly n digits of a non-negative value, zero-filled on the left, no NUL.
// Only the n least significant digits are written; a value with two or more
// digits beyond n is reported as too big.
void make(PCHAR buffer, INT32 n, INT32 value);
// Three characters: the value right-aligned with blanks on the left
// (0 gives three blanks).
void make_with_blank(PCHAR buffer, INT32 value);
// The decimal digits and a NUL; returns the number of digits.
INT32 sprint(PCHAR buffer, INT32 value);
// Number of decimal digits of a non-negative value (at least 1).
INT32 digit_count(INT64 value);
}  // namespace strnum
