#pragma once
// The conversion request handed to every pixel-format conversion, the
// threshold record of keyed conversions, and the variant switches as the
// converters and the image fills read them (at every call, without a lock).
#include "base/types.h"

// Threshold of the keyed packed-YUV and I420 row converters.
struct st_img_threshold {
    FLOAT32 level;
    FLOAT32 gain;
    FLOAT32 offset;
};

// A conversion request: region size and origin, flip, interlaced field,
// red/blue exchange, forced alpha, the grey and disparity windows of 16-bit
// sources, an optional 256-byte lookup table and an optional threshold. A
// conversion may change swap_rb: build a fresh request for every call.
struct st_img_conv {
    INT32 width = 0;
    INT32 height = 0;
    UINT8 user_flag = 0;
    UINT8 flip = 0;
    UINT8 one_field = 0;
    const st_img_threshold* threshold = nullptr;
    UINT8 swap_rb = 0;
    UINT8 odd_field = 0;
    UINT8 force_alpha = 0;
    UINT8 alpha = 255;
    FLOAT32 alpha_value = 1.0f;
    FLOAT32 grey_low = 0.0f;
    FLOAT32 grey_high = 1.0f;
    FLOAT32 disp_low = 0.0f;
    FLOAT32 disp_high = 1.0f;
    const UINT8* lut = nullptr;
    INT32 x = 0;
    INT32 y = 0;

    st_img_conv() = default;
    // A request with nothing special: that size and flip, the rest default.
    st_img_conv(INT32 w, INT32 h, bool flip_rows) : width(w), height(h), flip(flip_rows ? 1 : 0) {}
};

// The variant switches (texture flux master AND the CPU's usable flags; the
// fast switch has no CPU condition).
namespace img_conv_switch {
bool fast();
bool sse();
bool sse2();
bool sse3();
// The colour matrix asked of the kit: 0 none, 1 BT.601, 2 BT.709.
UINT32 yuv_bt_conv();
// The widest vector kernels the processor's use flags allow for the row
// converters that have them (every width gives the same bytes): AVX2, else
// SSE4.1 with SSSE3 (16-byte kernels), else the scalar rows.
enum class simd_width { scalar, sse4, avx2 };
simd_width simd();
// Beside the AVX2 width: the processor has byte-wide AVX-512 (BW and VBMI)
// and its AVX-512 use flag is on; the converters that have 64-byte kernels
// run them first.
bool avx512_bytes();
// The same with AVX-512 BW alone (no byte permutations across lanes): the
// packed 4:2:2 converters have 64-byte kernels for it too.
bool avx512_words();
}  // namespace img_conv_switch
