#pragma once
// Whole-image converters: each converts request.height rows of
// request.width pixels from a source (first row, stride in bytes) into a
// destination (first row, stride in bytes; negative when the caller flips,
// the pointer then addressing the last row). Rows run through the row loops
// of image/convert/img_rows.h. Converters that answer a bool answer whether they
// wrote the destination alpha.
#include "base/types.h"
#include "image/convert/img_conv.h"

namespace imgcon {

// Strided copy: one block when the strides are equal and positive, else row
// by row (min(source stride, |destination stride|) bytes a row).
void memcpy_image(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                  INT32 rows);

// RGB 8-bit to RGBA 8-bit (bytes 0 and 2 exchanged with swap_rb); alpha from
// the table of luma when the request has a lookup table, else the request's.
bool rgb8_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   st_img_conv& request);
void rgb8_to_rgba8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                        const st_img_conv& request);
void rgb8_to_rgba8_ssse3_fast(const UINT8* source, INT32 source_stride, UINT8* destination,
                              INT32 destination_stride, const st_img_conv& request);

// 3-byte pixels with bytes 0 and 2 exchanged.
void bgr8_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                  const st_img_conv& request);
void bgr8_to_rgb8_fast(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                       const st_img_conv& request);
void bgr8_to_rgb8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                       const st_img_conv& request);

// 16-bit grey through the request's grey window: red, green and transparent
// codes outside it (the fast switch: black and white instead).
bool r16_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                  const st_img_conv& request);
// 16-bit disparity through the request's disparity window.
bool disp16_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                     const st_img_conv& request);
// 8-bit grey to RGBA: through the lookup table (alpha 255), else the request's alpha.
bool r8_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                 const st_img_conv& request);
// 8-bit grey to RGB (each value three times, through the table when given).
void r8_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                const st_img_conv& request);
void r8_to_rgb8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                     const st_img_conv& request);
// 1-bit pixels (bit 7 first) to 0x00 / 0xFF bytes.
void binary_to_r8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                  const st_img_conv& request);

// Four-byte copies between RGBA and BGRA orders: exchange with swap_rb,
// forced alpha, or alpha from the table entry of green.
bool bgra8_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                    st_img_conv& request);
// Grey from RGBA / BGRA (plain weights 54, 183, 19; with swap_rb the red and
// blue weights trade places); the fast form with 15-bit weights and a pixel
// step of 3 or 4 bytes.
void rgba8_to_r8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                 const st_img_conv& request);
void rgba8_to_r8_fast(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                      UINT32 bytes_per_pixel, const st_img_conv& request);
// RGBA 8-bit to RGB 8-bit (alpha dropped; bytes 0 and 2 exchanged with swap_rb).
void rgba8_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   const st_img_conv& request);

// Grey variants (same bytes as the fast form, 4 pixels a step) and the SSE3
// fast form with 7-bit weights 38, 75, 14 (white gives 253).
void rgba8_to_r8_sse2(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                      const st_img_conv& request);
void rgba8_to_r8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                      const st_img_conv& request);
void rgba8_to_r8_sse3_fast(const UINT8* source, INT32 source_stride, UINT8* destination,
                           INT32 destination_stride, const st_img_conv& request);
// Four-byte copies with exchange and/or forced alpha (byte shuffles; the
// fast form 32 bytes a step when the CPU flags allow AVX2), and the exchange
// only (alpha kept).
void rgba8_to_rgba8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                         const st_img_conv& request);
void rgba8_to_rgba8_sse3_fast(const UINT8* source, INT32 source_stride, UINT8* destination,
                              INT32 destination_stride, const st_img_conv& request);
void bgra8_to_rgba8_sse2(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                         const st_img_conv& request);
// RGBA to RGB, 16 pixels a step.
void rgba8_to_rgb8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                        const st_img_conv& request);
// v210 rows to BGRA.
bool v210_to_bgra8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   const st_img_conv& request);
// Planar I420 in one buffer (luma, then Cb, then Cr planes) to BGRA; rows
// in parallel blocks like the others. Every column is converted; the chroma
// planes are I420_chroma_size(width) x I420_chroma_size(height).
bool I420_to_bgra8(const UINT8* source, UINT8* destination, INT32 destination_stride, const st_img_conv& request);
// Chroma samples across a luma size of I420 (one for two pixels, rounded
// up), and the bytes of a whole frame of width x height.
inline INT32 I420_chroma_size(INT32 luma)
{
    return luma > 0 ? luma / 2 + luma % 2 : 0;
}
inline INT64 I420_frame_bytes(INT32 width, INT32 height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<INT64>(width) * height +
           2 * static_cast<INT64>(I420_chroma_size(width)) * I420_chroma_size(height);
}
// The byte orders of packed 4:2:2 groups.
enum class yuv422_order { yuyv, uyvy, yvyu };
// Packed 4:2:2 to BGRA / RGBA through the row converters (fast, keyed or
// table form by the switches and the request's threshold).
bool yuv422_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                     const st_img_conv& request, yuv422_order order, bool bgra);

// Half-float and float destinations (halves as their 16 bits). Four-channel
// routines: swap_rb exchanges channels 0 and 2, forced alpha writes
// alpha_value; they always set alpha (true). Three-channel routines always
// reverse the order. Flat routines convert n x width values a row.
bool rgba8_to_rgba32fp(const UINT8* source, INT32 source_stride, FLOAT32* destination, INT32 destination_stride,
                       const st_img_conv& request);
bool rgba16fp_to_rgba32fp(const UINT16* source, INT32 source_stride, FLOAT32* destination,
                          INT32 destination_stride, const st_img_conv& request);
bool rgba32fp_to_rgba16fp(const FLOAT32* source, INT32 source_stride, UINT16* destination,
                          INT32 destination_stride, const st_img_conv& request);
bool rgba8_to_rgba16fp(const UINT8* source, INT32 source_stride, UINT16* destination, INT32 destination_stride,
                       const st_img_conv& request);
void bgr8_to_rgb32fp(const UINT8* source, INT32 source_stride, FLOAT32* destination, INT32 destination_stride,
                     const st_img_conv& request);
void bgr16fp_to_rgb32fp(const UINT16* source, INT32 source_stride, FLOAT32* destination, INT32 destination_stride,
                        const st_img_conv& request);
void bgr32fp_to_rgb16fp(const FLOAT32* source, INT32 source_stride, UINT16* destination, INT32 destination_stride,
                        const st_img_conv& request);
void bgr8_to_rgb16fp(const UINT8* source, INT32 source_stride, UINT16* destination, INT32 destination_stride,
                     const st_img_conv& request);
void uint8_to_fp32(const UINT8* source, INT32 source_stride, FLOAT32* destination, INT32 destination_stride,
                   UINT32 n, const st_img_conv& request);
void uint8_to_fp16(const UINT8* source, INT32 source_stride, UINT16* destination, INT32 destination_stride,
                   UINT32 n, const st_img_conv& request);
void fp16_to_fp32(const UINT16* source, INT32 source_stride, FLOAT32* destination, INT32 destination_stride,
                  UINT32 n, const st_img_conv& request);
void fp32_to_fp16(const FLOAT32* source, INT32 source_stride, UINT16* destination, INT32 destination_stride,
                  UINT32 n, const st_img_conv& request);

// 8-bit destinations from 16-bit, half and float sources: q16(v) = v / 257,
// qf(x) = trunc(min(256 x, 255)) (0 for negative and NaN), qh = qf of the
// half's value. Grey sources go through the request's table when given.
// Source type by name: r16/rg16/rgb16/rgba16 unsigned 16-bit, *16fp half,
// *32fp float.
bool r16_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                 const st_img_conv& request);
bool rfp16_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   const st_img_conv& request);
bool rfp32_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   const st_img_conv& request);
bool rg8_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                 const st_img_conv& request);
bool rg16_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                  const st_img_conv& request);
bool rg16fp_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                    const st_img_conv& request);
bool rg32fp_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                    const st_img_conv& request);
bool rgb16_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   const st_img_conv& request);
bool rgb16fp_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                     const st_img_conv& request);
bool rgb32fp_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                     const st_img_conv& request);
bool rgba16_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                    const st_img_conv& request);
bool rgba16fp_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                      const st_img_conv& request);
bool rgba32fp_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                      const st_img_conv& request);
bool rgba16fp_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                       const st_img_conv& request);
bool rgba32fp_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                       const st_img_conv& request);
// n x width values a row to bytes; the float one takes blocks of 32 values
// with AVX2 when the CPU allows it (x 255, rounded to nearest even).
void fp16_to_uint8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   UINT32 n, const st_img_conv& request);
void fp32_to_uint8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   UINT32 n, const st_img_conv& request);
// The per-value rules.
UINT8 q16(UINT16 v);
UINT8 qf(FLOAT32 x);
UINT8 qh(UINT16 h);

}  // namespace imgcon
