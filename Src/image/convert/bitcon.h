#pragma once
// Row converters (one row of len pixels from a source row into a destination
// row). A member that works on groups of G pixels converts the first
// G x (len / G) pixels and, when len is not a multiple of G, first prints
// "in %s() the len %d should be a multiple of %d," and "\tskipping last
// pixels.": the rest of the destination row is left as it was.
#include "base/types.h"

struct st_img_threshold;

namespace bitcon {

// Packed 4:2:2 (UYVY: U Y0 V Y1; YUYV: Y0 U Y1 V; YVYU: Y0 V Y1 U) to BGRA / RGBA through the
// YUV tables (groups of 2). The table form, the fast form (one 32-bit store
// a pixel, same bytes) and the keyed form (pixels at or below the threshold
// become 0).
void uyvy_to_bgra8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void uyvy_to_rgba8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void yuyv_to_bgra8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void yuyv_to_rgba8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void uyvy_to_bgra8_fast(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void uyvy_to_rgba8_fast(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void yuyv_to_bgra8_fast(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void yuyv_to_rgba8_fast(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void uyvy_to_bgra8_fast_threshold(const UINT8* source, UINT8* destination, INT32 len,
                                  const st_img_threshold& threshold, UINT8 alpha);
void uyvy_to_rgba8_fast_threshold(const UINT8* source, UINT8* destination, INT32 len,
                                  const st_img_threshold& threshold, UINT8 alpha);
void yuyv_to_bgra8_fast_threshold(const UINT8* source, UINT8* destination, INT32 len,
                                  const st_img_threshold& threshold, UINT8 alpha);
void yuyv_to_rgba8_fast_threshold(const UINT8* source, UINT8* destination, INT32 len,
                                  const st_img_threshold& threshold, UINT8 alpha);
void yvyu_to_bgra8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void yvyu_to_rgba8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void yvyu_to_bgra8_fast(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void yvyu_to_rgba8_fast(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
void yvyu_to_bgra8_fast_threshold(const UINT8* source, UINT8* destination, INT32 len,
                                  const st_img_threshold& threshold, UINT8 alpha);
void yvyu_to_rgba8_fast_threshold(const UINT8* source, UINT8* destination, INT32 len,
                                  const st_img_threshold& threshold, UINT8 alpha);
// One pixel from a luma term and the three chroma terms, clamped.
void yuv_pair_to_bgra8(UINT8* destination, INT32 y, INT32 cb, INT32 cg, INT32 cr, UINT8 alpha);
void yuv_pair_to_rgba8(UINT8* destination, INT32 y, INT32 cb, INT32 cg, INT32 cr, UINT8 alpha);
// I420 rows (luma, U and V rows of (len + 1) / 2: the last chroma sample of
// an odd row serves its last pixel alone) to BGRA through the YUV tables,
// the pixels of the packed 4:2:2 forms for the same samples. Every pixel of
// the row is converted: groups of 8 for the fast forms, 2 for the slow, and
// the pixels past the last group one by one; the keyed form converts the
// pixels whose luma is above trunc(level x 255), the others are 0.
void I420_to_bgra8_fast(const UINT8* luma, const UINT8* u, const UINT8* v, UINT8* destination, INT32 len,
                        UINT8 alpha);
void I420_to_bgra8_fast_threshold(const UINT8* luma, const UINT8* u, const UINT8* v, UINT8* destination,
                                  INT32 len, const st_img_threshold& threshold, UINT8 alpha);
void I420_to_bgra8_slow(const UINT8* luma, const UINT8* u, const UINT8* v, UINT8* destination, INT32 len,
                        UINT8 alpha);
// v210 (6 pixels in 16 bytes, 10-bit samples) to BGRA, samples reduced to
// 8 bits then through the YUV tables.
void v210_to_bgra8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha);
// 16-bit grey window, colour-coded outside it.
void r16_to_rgba8_window(const UINT8* source, UINT8* destination, INT32 len, FLOAT32 low, FLOAT32 high,
                         UINT8 alpha);
// Alpha from the table entry of green / of luma.
void rgba8_alpha_from_green(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut);
void rgba8_swap_rb_alpha_from_green(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut);
void rgba8_luma_alpha_in_place(UINT8* pixels, INT32 len, const UINT8* lut);
void bgra8_luma_alpha_in_place(UINT8* pixels, INT32 len, const UINT8* lut);
UINT32 rgba8_pixel_luma_alpha(UINT32 pixel, const UINT8* lut);
UINT32 bgra8_pixel_from_rgb_luma_alpha(INT32 r, INT32 g, INT32 b, const UINT8* lut);
// Grey from 3- / 4-byte pixels through the grey tables.
void rgb8_to_r8_row(const UINT8* source, UINT8* destination, INT32 len);
void rgba8_to_r8_row(const UINT8* source, UINT8* destination, INT32 len);
// destination[i] = source[2 i].
void r8_from_even_bytes(const UINT8* source, UINT8* destination, INT32 len);

// The length rule for groups of 2^k pixels: the message when len is not a
// multiple, and len >> k. len_notice prints the message (its two lines).
void len_notice(C_PCHAR name, INT32 len, INT32 group);
inline INT32 check_len(C_PCHAR name, INT32 len, INT32 k)
{
    if ((len & ((1 << k) - 1)) != 0)
        len_notice(name, len, 1 << k);
    return len >> k;
}

// Grey through a table: destination[i] = lut[source[i]] (groups of 4).
void r8_to_r8_lut(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut);
// Opaque grey RGBA through the table, every pixel of the row.
void r8_to_rgba8_lut(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut);
// Grey RGBA (v, v, v, alpha): word stores / byte stores, every pixel of
// the row whatever its width.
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
