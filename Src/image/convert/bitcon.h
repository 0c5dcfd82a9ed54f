#pragma once
// Row converters (one row of len pixels from a source row into a destination
// row). A member that works on groups of G pixels converts the first
// G x (len / G) pixels and, when len is not a multiple of G, first prints
// "in %s() the len %d should be a multiple of %d," and "\tskipping last
// pixels.": the rest of the destination row is left as it was.
#include "base/types.h"

namespace bitcon {

// The length rule for groups of 2^k pixels: the message when len is not a
// multiple, and len >> k.
INT32 check_len(C_PCHAR name, INT32 len, INT32 k);

// Grey through a table: destination[i] = lut[source[i]] (groups of 4).
void r8_to_r8_lut(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut);
// Opaque grey RGBA through the table (groups of 4).
void r8_to_rgba8_lut(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut);
// Grey RGBA (v, v, v, alpha): word stores / byte stores (groups of 4).
void r8_to_rgba8_fast(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void r8_to_rgba8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
// 16-bit grey window to RGBA, saturating to black and white (groups of 2).
void r16_to_rgba8_fast(const UINT8* source, UINT8* destination, INT32 len, FLOAT32 low, FLOAT32 high, UINT8 alpha);
// Disparity window to RGBA, colour-coded.
bool r16_to_r8_range(const UINT8* source, UINT8* destination, INT32 len, FLOAT32 low, FLOAT32 high, UINT8 alpha);
// RGB 3 bytes to 4 bytes with the given alpha: same order (byte stores /
// 32-bit word moves), or bytes 0 and 2 exchanged.
void rgb8_to_rgba8_alpha(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void rgba8_set_alpha(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void bgr8_to_rgba8_alpha(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
// RGB 3 bytes to 4 bytes, alpha = lut[luma of the source bytes in stored
// order]; same order or bytes 0 and 2 exchanged.
void rgb8_to_rgba8_luma_alpha(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut);
void bgr8_to_rgba8_luma_alpha(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut);
// 4 bytes to 4 bytes with bytes 0 and 2 exchanged.
void rgba8_swap_rb(const UINT8* source, UINT8* destination, INT32 len);

}  // namespace bitcon
