#pragma once
// Pixel formats of images: one number per layout (qvk::PIXEL_FORMAT), the
// constant table behind it (display name, size, channels and their order,
// GL equivalents, conversion capabilities) and the helpers that derive a
// format from a channel count and a channel type. Read-only data: any thread.
#include "base/types.h"

namespace qvk {

enum PIXEL_FORMAT : INT32 {
    RED_INT8 = 0,
    RED_FP16 = 1,
    RED_FP32 = 2,
    RED_12BIT = 3,
    RED_INT16 = 4,
    RED_INT16_SIGNED = 5,
    RG_INT8 = 6,
    RG_INT16 = 7,
    RG_FP16 = 8,
    RG_FP32 = 9,
    RGB_INT8 = 10,
    RGB_INT16 = 11,
    RGB_INT16_SIGNED = 12,
    RGB_FP16 = 13,
    RGB_FP32 = 14,
    BGR_INT8 = 15,
    BGR_INT16 = 16,
    BGR_FP16 = 17,
    BGR_FP32 = 18,
    RGBA_INT8 = 19,
    RGBA_INT16 = 20,
    RGBA_FP16 = 21,
    RGBA_FP32 = 22,
    BGRA_INT8 = 23,
    BGRA_INT16 = 24,
    BGRA_FP16 = 25,
    BGRA_FP32 = 26,
    RGB_565 = 27,
    RGB_555 = 28,
    YUV = 29,
    UYVY = 30,
    YUV_411 = 31,
    YUV_422 = 32,
    YUV_422_JPEG = 33,
    YUV_444 = 34,
    I420 = 35,
    HDYC = 36,
    IYUV = 37,
    YVU9 = 38,
    Y41P = 39,
    YVYU = 40,
    Y211 = 41,
    V210 = 42,
    DEPTH_16 = 43,
    DEPTH_24 = 44,
    DEPTH_32 = 45,
    DEPTH_24_STENCIL_8 = 46,
    DEPTH_32_STENCIL_8 = 47,
    DISPARITY_16 = 48,
    BINARY = 49,
    UNKNOWN = 50,
};
constexpr INT32 PIXEL_FORMAT_NB = 51;

}  // namespace qvk

// Type of one channel.
enum class PIXEL_TYPE : INT32 {
    UINT_8 = 0,
    UINT_16 = 1,
    FP_16 = 2,
    FP_32 = 3,
    DEPTH_16 = 4,
    DEPTH_24 = 5,
    DEPTH_32 = 6,
    NOT_SUPPORTED = 7,
    UNKNOWN = 8,
};
// "Int8", "Int16", "Fp16", "Fp32", "Depth16", "Depth24", "Depth32",
// "Not supported", "Unknowned"; "" outside 0..8.
C_PCHAR get_pixel_type_name(PIXEL_TYPE type);

// One row of the format table.
struct pixel_format_entry {
    C_PCHAR name;
    INT32 bits_per_pixel;
    INT32 channel_nb;
    // Position of red, green, blue and alpha inside a pixel (in channels),
    // 0xFF when absent.
    const UINT8* channel_map;
    UINT8 is_yuv;
    UINT8 yuv_u_first;
    UINT8 reserved[2];
    qvk::PIXEL_FORMAT preferred_format;  // UNKNOWN: cannot be held in an image buffer
    UINT32 gl_internal_format;           // 0 when none
    qvk::PIXEL_FORMAT swapped_format;    // red and blue exchanged, UNKNOWN when none
    UINT8 to_r8;
    UINT8 to_r16;
    UINT8 to_rgba8;
    UINT8 to_bgra8;
    UINT32 to_rgb8;
    PIXEL_TYPE channel_type;
    UINT32 gl_type;  // GL pixel type; GL_INVALID_VALUE (0x0501): never uploaded

    // Blue first (the first byte of the channel map is 2).
    bool is_bgr() const { return channel_map[0] == 2; }
    // The format has a channel map.
    bool has_channel_map() const { return channel_map[0] != 0xFF; }
    INT32 bytes_per_pixel() const { return bits_per_pixel / 8; }
};

// The table, indexed by format (0..50).
extern const pixel_format_entry pixel_format_table[qvk::PIXEL_FORMAT_NB];
// The row of a format; the "Unknown" row for a value outside 0..50.
const pixel_format_entry& pixel_format_get(INT32 format);

namespace qvk {

class c_pixel_format {
public:
    // The format of a channel count (1..4) and a channel type; the bgr flag
    // (low byte) chooses the blue-first column. 50 with a message for another
    // count; an unknown type is taken as UINT_8 after its message.
    static PIXEL_FORMAT make_format_from_channel_type(INT32 channel_nb, PIXEL_TYPE type, INT32 bgr);
    // The same from an internal type code of the GL layer (0..6 map to the
    // channel types of the same number; any other is taken as UINT_8 after
    // its error line).
    static PIXEL_FORMAT get_type_from_gl_type(INT32 channel_nb, INT32 internal_type, INT32 bgr);
};

}  // namespace qvk
