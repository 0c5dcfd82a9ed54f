#pragma once
// The six pixel-value tables of the image code, built once by static
// initialisation at program start and only read afterwards (any thread):
//   u8_to_unit[v]  = v / 255 as float      u16_to_unit[v] = v / 65535 as float
//   u8_to_half[v]  = u8_to_unit[v] as half (mantissa truncated)
//   u16_to_half[v] = u16_to_unit[v] as half (mantissa truncated)
//   u8_to_u16[v]   = v x 257               u16_to_u8[v]   = (v x 255) / 65535
#include "base/types.h"

extern const FLOAT32* const u8_to_unit;
extern const UINT16* const u8_to_half;
extern const UINT16* const u8_to_u16;
extern const FLOAT32* const u16_to_unit;
extern const UINT16* const u16_to_half;
extern const UINT8* const u16_to_u8;
