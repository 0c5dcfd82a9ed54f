#pragma once
// The keying-levels record of a video texture with its table builder; the
// conversion request and the variant switches are in img_conv_request.h.
#include "image/convert/img_conv_request.h"

// Keying levels of a video texture and the 256-entry keying table built from
// them (the table is passed to conversions as the request's lut).
struct incrust_levels {
    FLOAT32 low = 0.0f;
    FLOAT32 high = 1.0f;
    FLOAT32 gain = 0.5f;
    FLOAT32 bias = 0.5f;
    UINT8 enabled = 0;
    UINT8 invert = 0;
    // Inputs of the last build; NaN so that the first call always builds.
    FLOAT32 cache_low = __builtin_nanf("");
    FLOAT32 cache_high = __builtin_nanf("");
    FLOAT32 cache_gain = __builtin_nanf("");
    FLOAT32 cache_bias = __builtin_nanf("");
    UINT8 cache_invert = 0;
    UINT8 table[256] = {};

    // Rebuilds the table when an input changed since the last build.
    void update_lut();
};
