#pragma once
// Pixel access helpers shared by the sampling and fill operations: float
// readings of stored channels, the quantisation of floats into channels, and
// the per-type component readers.
#include "base/types.h"
#include "image/img_2d.h"

// A float into a channel of each type (8-bit: f x 256 limited to 255,
// truncated, 0 when not positive; 16-bit: f x 65535.9999999 limited to
// 65535; half: truncating conversion).
UINT8 img_quantise_u8(FLOAT32 f);
UINT16 img_quantise_u16(FLOAT32 f);
UINT16 img_quantise_fp16(FLOAT32 f);

// One component of the pixel at an element offset (bytes, 16-bit elements or
// floats) of the data.
FLOAT32 pixel_value_from_i8(const UINT8* data, INT64 offset, const qvk::PIXEL_FORMAT* format, img_component c);
FLOAT32 pixel_value_from_i16(const UINT16* data, INT64 offset, const qvk::PIXEL_FORMAT* format, img_component c);
FLOAT32 pixel_value_from_fp16(const UINT16* data, INT64 offset, const qvk::PIXEL_FORMAT* format, img_component c);
FLOAT32 pixel_value_from_fp32(const FLOAT32* data, INT64 offset, const qvk::PIXEL_FORMAT* format, img_component c);

// Column of u (row of v) by nearest sampling, clamped or wrapped.
INT32 img_nearest_clamp(FLOAT32 u, INT32 size);
INT32 img_nearest_wrap(FLOAT32 u, INT32 size);
