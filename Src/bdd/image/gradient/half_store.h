#pragma once
// The half-float channel writers of the gradient kernels: every half channel
// they write goes through the one float-to-half conversion (truncation toward
// zero) of the image code.
#include "image/convert/half.h"

// Writes value as a half at out; gives out back.
half_float::half* half_from_float(half_float::half* out, FLOAT32 value);
// Converts colour[0..k-1] into channels 0..k-1 in order; the bytes after the
// last channel are not touched.
void store_half_rg(half_float::half* pixel, const FLOAT32* colour);
void store_half_rgb(half_float::half* pixel, const FLOAT32* colour);
void store_half_rgba(half_float::half* pixel, const FLOAT32* colour);
