#pragma once
// Colour arithmetic of the image code: the YUV and grey lookup tables of the
// row converters (8.8 fixed point, BT.601 studio range; grey weights 54, 183,
// 19 that sum to 256) and the RGB / HSV / grey conversions of scripts. The
// tables are built before main and only read afterwards (any thread).
#include "base/types.h"

namespace qvk::color {

extern INT32 tab_yuv_y[256];
extern INT32 tab_yuv_v_r[256];
extern INT32 tab_yuv_v_g[256];
extern INT32 tab_yuv_u_g[256];
extern INT32 tab_yuv_u_b[256];
extern UINT16 tab_grey8_r[256];
extern UINT16 tab_grey8_g[256];
extern UINT16 tab_grey8_b[256];

// Builds the eight tables again (they already exist from program start),
// printing its begin and end debug lines.
void c_init();

// h, s, v from r, g, b (hue 0 to 1, a full turn).
void rgb_to_hsv(FLOAT32 r, FLOAT32 g, FLOAT32 b, FLOAT32& h, FLOAT32& s, FLOAT32& v);
void hsv_to_rgb(FLOAT32 h, FLOAT32 s, FLOAT32 v, FLOAT32& r, FLOAT32& g, FLOAT32& b);
// (54 r + 183 g + 19 b) / 255: white gives about 1.0039.
FLOAT32 rgb_to_grey(FLOAT32 r, FLOAT32 g, FLOAT32 b);

}  // namespace qvk::color
