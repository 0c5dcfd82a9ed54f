#pragma once
// The Kinect depth conversions: a raw depth frame (millimetres of the newer
// cameras, or the 11-bit values of the first generation's USB driver) into
// the picture of the capture's depth stream by its render type, and the
// blanking of erase rectangles. Pure: the caller copies the parameters from
// the Kinect settings object under its lock and owns every buffer.
#include "base/types.h"

// Render types of `depth_render_type`.
enum kinect_depth_render_type : INT32 {
    KINECT_DEPTH_RAW = 0,
    KINECT_DEPTH_RAW_CLAMPED = 1,
    KINECT_DEPTH_VORPEL = 2,
    KINECT_DEPTH_WUX = 3,
    KINECT_DEPTH_GREY = 4,
    KINECT_DEPTH_WHITE = 5,
    KINECT_DEPTH_Z_BLUE_RED = 6,
    KINECT_DEPTH_Z_BLUE_GREEN = 7,
    KINECT_DEPTH_Z_WHITE_GREEN = 8,
    KINECT_DEPTH_Z_GREY = 9,
    KINECT_DEPTH_VISU_AND_Z444 = 10,
    KINECT_DEPTH_Z_GREY8 = 11,
    KINECT_DEPTH_DISTANCE_R8G5 = 12,
    KINECT_DEPTH_DISTANCE_R5G8 = 13,
    KINECT_DEPTH_DISTANCE_FLOAT_32 = 14,
    KINECT_DEPTH_RANGE_FLOAT_32 = 15,
    KINECT_DEPTH_DISTANCE_INT16 = 16,
    KINECT_DEPTH_RANGE_INT16 = 17,
    KINECT_DEPTH_RENDER_TYPE_NB = 18
};

// The option labels of the render types, in type order.
extern const C_PCHAR kinect_depth_render_names[KINECT_DEPTH_RENDER_TYPE_NB];

// One erase rectangle, in fractions of the picture.
struct kinect_erase_rect {
    bool on = false;
    FLOAT32 x = 0, y = 0, sx = 0, sy = 0;
};

// The settings object's depth parameters a conversion reads.
struct kinect_depth_params {
    INT32 render_type = KINECT_DEPTH_RAW;
    FLOAT64 raw_min = 0, raw_max = 1;  // `depth_raw_min`, `depth_raw_max`: fractions of the depth span
    bool raw_clamp = false;            // `depth_raw_clamp`: out of range is the invalid colour
    bool clip_side = false;            // `depth_clip_side` and its four fractions
    FLOAT64 clip_left = 0, clip_right = 1, clip_bottom = 0, clip_top = 1;
    FLOAT64 skew_vert = 0;                         // `depth_skew_vert`
    FLOAT32 invalid[4] = {0, 0, 0, 0};             // `depth_invalid_red` .. `_alpha`
    FLOAT32 invalid_grey = 1;                      // `depth_invalid_grey`
    FLOAT64 meter_min = 0, meter_central = 0, meter_max = 0;  // `depth_meter_*`: limits x 0.01 of the metric distance
    kinect_erase_rect erase[3];                    // `depth_erase_1` .. `depth_erase_3`
    FLOAT32 near_colour[4] = {1, 1, 1, 1};         // `depth_near_red` .. `_alpha` (SDK converter)
    FLOAT32 near_grey = 1;                         // `depth_near_grey`
    FLOAT32 far_colour[4] = {1, 1, 1, 1};          // `depth_far_red` .. `_alpha`
    FLOAT32 far_grey = 1;                          // `depth_far_grey`
};

// Integer range over the closeness value: min and max from the fractions
// times span, scale = 2^30 / (max - min), 0 when max = min.
struct kinect_depth_range {
    INT32 min = 0, max = 0, scale = 0;
};
kinect_depth_range kinect_depth_range_of(FLOAT64 raw_min, FLOAT64 raw_max, FLOAT64 span);

// One colour channel byte: trunc(clamp(channel x grey x 256, 0, 255)).
UINT8 kinect_colour_byte(FLOAT32 channel, FLOAT32 grey);

// Bytes per pixel of the picture `k2_do_depth` writes for a render type
// (4 for RGBA and float, 2 for the 16-bit types).
INT32 k2_depth_pixel_bytes(INT32 render_type);

// Millimetre depth (width x height, rows top to bottom) into out (width x
// height x k2_depth_pixel_bytes, stored row 0 = bottom), then the erase
// rectangles.
void k2_do_depth(const kinect_depth_params& p, const UINT16* depth, INT32 width, INT32 height, UINT8* out);

// What the SDK converter learns of the players (index 1..7 at 0..6): the
// columns each covers (min, max; (10000, -1) when unseen) and whether seen.
struct k1_player_stats {
    INT32 range[7][2];
    bool seen[7];
};

// The first generation's SDK depth (width x height packed samples: depth
// in mm << 3 | player, rows top to bottom) into out (width x height x 4,
// "RGBA Int8", stored row 0 = bottom). extended, when not null, holds per
// pixel the player (low 16 bits) and the depth in mm (high 16 bits), used
// by types 3 and 11. stats are reset then filled.
void k1_do_depth(const kinect_depth_params& p, const UINT16* packed, const UINT32* extended, INT32 width,
                 INT32 height, UINT8* out, k1_player_stats* stats);

// The first generation's gamma table: entry i = (int)(x * x * (x * 9216)),
// x = i / 2048 in 32-bit float.
void kinect_usb_gamma(UINT16 gamma[2048]);

// The USB driver's 640 x 480 unpacked values into the 640 x 480 RGBA
// picture (stored row 0 = bottom). Only types 2 to 9 write; any other type
// leaves out as it was. True when it wrote.
bool kinect_usb_depth(const kinect_depth_params& p, const UINT16* raw, const UINT16* gamma, UINT8* out);

// Zeroes the 16-bit samples of the set erase rectangles (row 0 = bottom).
void depth_erase_rects(const kinect_depth_params& p, INT32 width, INT32 height, INT32 stride, UINT8* pixels);
