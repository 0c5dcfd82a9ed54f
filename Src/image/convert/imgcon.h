#pragma once
// Whole-image converters: each converts request.height rows of
// request.width pixels from a source (first row, stride in bytes) into a
// destination (first row, stride in bytes; negative when the caller flips,
// the pointer then addressing the last row). Rows run through the row loops
// of image/img_rows.h. Converters that answer a bool answer whether they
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

}  // namespace imgcon
