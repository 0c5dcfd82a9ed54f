// The pixel-format table and the helpers deriving a format from GL terms.
// Read-only data: any thread.
#include "gol/tex/pixel_format.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "base/print.h"

namespace {

// Describes each pixel format by one table row and picks a format from a channel count, a
// component type and a channel order. The rows stand in the order of the PIXEL_FORMAT values,
// because pixel_format_get uses the format directly as the index. get_type_from_gl_type first
// turns an internal type number into a PIXEL_TYPE, then hands over to
// make_format_from_channel_type, which looks the result up in channel_formats. Unusable input is
// reported there and ends in a fallback format, so callers always receive a value.
const UINT8 map_r[4] = {0, 0xFF, 0xFF, 0xFF};
const UINT8 map_rg[4] = {0, 1, 0xFF, 0xFF};
const UINT8 map_rgb[4] = {0, 1, 2, 0xFF};
// Blue-first order: the positions of the first and third channel are exchanged, and 0xFF marks the
// absent fourth.
const UINT8 map_bgr[4] = {2, 1, 0, 0xFF};
const UINT8 map_rgba[4] = {0, 1, 2, 3};
const UINT8 map_bgra[4] = {2, 1, 0, 3};
// For rows without a plain per-channel layout, such as the packed YUV and depth-stencil ones. A
// reader of a map has to test for 0xFF before using an entry as an index.
const UINT8 map_none[4] = {0xFF, 0xFF, 0xFF, 0xFF};

// An error code and not a data type, so GL rejects it if it is ever passed as a pixel type.
constexpr UINT32 NO_GL_TYPE = GL_INVALID_VALUE;

using qvk::PIXEL_FORMAT;
using T = PIXEL_TYPE;

// Builds one table entry from positional arguments. Many neighbours are plain integers, so two
// exchanged arguments still compile; check a new row against this parameter list.
constexpr pixel_format_entry row(C_PCHAR name, INT32 bpp, INT32 channels, const UINT8* map, UINT8 yuv,
                                 UINT8 u_first, INT32 preferred, UINT32 gl_internal, INT32 swapped, UINT8 r8,
                                 UINT8 r16, UINT8 rgba8, UINT8 bgra8, UINT32 rgb8, PIXEL_TYPE type, UINT32 gl_type)
{
    // preferred and swapped are written in the table as row numbers and cast here. 50 is the
    // Unknown row and stands for no such format. RGB Int8 is row 10 and names 15 as swapped; row
    // 15, BGR Int8, names 10 in return. Inserting a row in the middle shifts these numbers, so
    // each later reference would have to change too.
    return pixel_format_entry{name,
                              bpp,
                              channels,
                              map,
                              yuv,
                              u_first,
                              {0, 0},
                              static_cast<PIXEL_FORMAT>(preferred),
                              gl_internal,
                              static_cast<PIXEL_FORMAT>(swapped),
                              r8,
                              r16,
                              rgba8,
                              bgra8,
                              rgb8,
                              type,
                              gl_type};
}

// Indexed by component type, then channel order (0 RGB, 1 BGR), then channel count minus 1. The
// first index follows the first four PIXEL_TYPE values. One and two channels have no blue to
// exchange, so both orders hold the same formats there.
const qvk::PIXEL_FORMAT channel_formats[4][2][4] = {
    {{qvk::RED_INT8, qvk::RG_INT8, qvk::RGB_INT8, qvk::RGBA_INT8},
     {qvk::RED_INT8, qvk::RG_INT8, qvk::BGR_INT8, qvk::BGRA_INT8}},
    {{qvk::RED_INT16, qvk::RG_INT16, qvk::RGB_INT16, qvk::RGBA_INT16},
     {qvk::RED_INT16, qvk::RG_INT16, qvk::BGR_INT16, qvk::BGRA_INT16}},
    {{qvk::RED_FP16, qvk::RG_FP16, qvk::RGB_FP16, qvk::RGBA_FP16},
     {qvk::RED_FP16, qvk::RG_FP16, qvk::BGR_FP16, qvk::BGRA_FP16}},
    {{qvk::RED_FP32, qvk::RG_FP32, qvk::RGB_FP32, qvk::RGBA_FP32},
     {qvk::RED_FP32, qvk::RG_FP32, qvk::BGR_FP32, qvk::BGRA_FP32}},
};

// Indexed by the PIXEL_TYPE value; the bound in get_pixel_type_name has to change with the size of
// this array.
const C_PCHAR pixel_type_names[9] = {"Int8",    "Int16",   "Fp16",          "Fp32",     "Depth16",
                                     "Depth24", "Depth32", "Not supported", "Unknowned"};

// Indexed by the internal type number and used only in the error message of get_type_from_gl_type.
// Numbers 0 to 6 are accepted there, so only the names from Depth24_Stencil8 on are ever printed.
const C_PCHAR internal_type_names[12] = {"int8",    "int16",            "fp16",             "fp32",
                                         "Depth16", "Depth24",          "Depth32",          "Depth24_Stencil8",
                                         "Depth32_Stencil8", "None", "Invalid", "Unknown"};

}  // namespace

// clang-format off
const pixel_format_entry pixel_format_table[qvk::PIXEL_FORMAT_NB] = {
    row("Red Int8", 8, 1, map_r, 0, 0, 0, GL_R8, 50, 1, 0, 1, 1, 0, T::UINT_8, GL_UNSIGNED_BYTE),
    row("Red Fp16", 16, 1, map_r, 0, 0, 1, GL_R16F, 50, 1, 0, 0, 0, 0, T::FP_16, GL_HALF_FLOAT),
    row("Red Fp32", 32, 1, map_r, 0, 0, 2, GL_R32F, 50, 1, 0, 0, 0, 0, T::FP_32, GL_FLOAT),
    row("Red 12bit", 12, 1, map_r, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::NOT_SUPPORTED, NO_GL_TYPE),
    row("Red Int16", 16, 1, map_r, 0, 0, 4, GL_R16, 50, 0, 1, 1, 0, 0, T::UINT_16, GL_UNSIGNED_SHORT),
    row("Red Int16Signed", 16, 1, map_r, 0, 0, 50, GL_R16_SNORM, 50, 0, 0, 0, 0, 0, T::UINT_16, GL_SHORT),
    row("RG Int8", 16, 2, map_rg, 0, 0, 6, GL_RG8, 50, 0, 0, 0, 0, 0, T::UINT_8, GL_UNSIGNED_BYTE),
    row("RG Int16", 32, 2, map_rg, 0, 0, 7, GL_RG16, 50, 0, 0, 0, 0, 0, T::UINT_16, GL_UNSIGNED_SHORT),
    row("RG 16fp", 32, 2, map_rg, 0, 0, 8, GL_RG16F, 50, 0, 0, 0, 0, 0, T::FP_16, GL_HALF_FLOAT),
    row("RG 32fp", 64, 2, map_rg, 0, 0, 9, GL_RG32F, 50, 0, 0, 0, 0, 0, T::FP_32, GL_FLOAT),
    row("RGB Int8", 24, 3, map_rgb, 0, 0, 19, GL_RGB8, 15, 1, 0, 1, 0, 1, T::UINT_8, GL_UNSIGNED_BYTE),
    row("RGB Int16", 48, 3, map_rgb, 0, 0, 11, GL_RGB16, 16, 0, 0, 0, 0, 0, T::UINT_16, GL_UNSIGNED_SHORT),
    row("RGB Int16Signed", 48, 3, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::UINT_16, GL_SHORT),
    row("RGB Fp16", 48, 3, map_rgb, 0, 0, 13, GL_RGB16F, 17, 0, 0, 0, 0, 1, T::FP_16, GL_HALF_FLOAT),
    row("RGB Fp32", 96, 3, map_rgb, 0, 0, 14, GL_RGB32F, 18, 0, 0, 0, 0, 1, T::FP_32, GL_FLOAT),
    row("BGR Int8", 24, 3, map_bgr, 0, 0, 19, 0, 10, 1, 0, 1, 0, 1, T::UINT_8, GL_UNSIGNED_BYTE),
    row("BGR Int16", 48, 3, map_bgr, 0, 0, 16, 0, 11, 0, 0, 0, 0, 0, T::UINT_16, GL_UNSIGNED_SHORT),
    row("BGR Fp16", 48, 3, map_bgr, 0, 0, 17, 0, 13, 0, 0, 0, 0, 1, T::FP_16, GL_HALF_FLOAT),
    row("BGR Fp32", 96, 3, map_bgr, 0, 0, 18, 0, 14, 0, 0, 0, 0, 1, T::FP_32, GL_FLOAT),
    row("RGBA Int8", 32, 4, map_rgba, 0, 0, 19, GL_RGBA8, 23, 1, 0, 1, 1, 1, T::UINT_8, GL_UNSIGNED_BYTE),
    row("RGBA Int16", 64, 4, map_rgba, 0, 0, 20, GL_RGBA16, 24, 0, 0, 0, 0, 0, T::UINT_16, GL_UNSIGNED_SHORT),
    row("RGBA Fp16", 64, 4, map_rgba, 0, 0, 21, GL_RGBA16F, 25, 0, 0, 1, 1, 0, T::FP_16, GL_HALF_FLOAT),
    row("RGBA Fp32", 128, 4, map_rgba, 0, 0, 22, GL_RGBA32F, 26, 0, 0, 1, 1, 0, T::FP_32, GL_FLOAT),
    row("BGRA Int8", 32, 4, map_bgra, 0, 0, 19, 0, 19, 1, 0, 1, 1, 1, T::UINT_8, GL_UNSIGNED_BYTE),
    row("BGRA Int16", 64, 4, map_bgra, 0, 0, 24, 0, 20, 0, 0, 0, 0, 0, T::UINT_16, GL_UNSIGNED_SHORT),
    row("BGRA Fp16", 64, 4, map_bgra, 0, 0, 25, 0, 21, 0, 0, 1, 1, 0, T::FP_16, GL_HALF_FLOAT),
    row("BGRA Fp32", 128, 4, map_bgra, 0, 0, 26, 0, 22, 0, 0, 1, 1, 0, T::FP_32, GL_FLOAT),
    row("RGB 565", 16, 3, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::NOT_SUPPORTED, NO_GL_TYPE),
    row("RGB 555", 16, 3, map_none, 0, 0, 50, GL_RGB5, 50, 0, 0, 0, 0, 0, T::NOT_SUPPORTED, NO_GL_TYPE),
    row("YUV", 16, 3, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::UINT_8, NO_GL_TYPE),
    row("UYVY", 16, 3, map_none, 1, 1, 23, 0, 50, 0, 0, 0, 1, 0, T::UINT_8, NO_GL_TYPE),
    row("YUV 4:1:1", 12, 3, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::UINT_8, NO_GL_TYPE),
    row("YUV 4:2:2", 16, 3, map_none, 1, 0, 23, 0, 50, 1, 0, 0, 1, 0, T::UINT_8, NO_GL_TYPE),
    row("YUV 4:2:2 JPEG", 32, 3, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::UINT_8, NO_GL_TYPE),
    row("YUV 4:4:4", 24, 3, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::UINT_8, NO_GL_TYPE),
    row("I420", 12, 1, map_none, 1, 0, 23, 0, 50, 1, 0, 0, 1, 0, T::UINT_8, NO_GL_TYPE),
    row("HDYC YUV 4:2:2 8 bit", 16, 3, map_none, 1, 1, 23, 0, 50, 1, 0, 0, 1, 0, T::UINT_8, NO_GL_TYPE),
    row("IYUV", 16, 3, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::UINT_8, NO_GL_TYPE),
    row("YVU9", 9, 3, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::UINT_8, NO_GL_TYPE),
    row("Y41P", 12, 0, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::UINT_8, NO_GL_TYPE),
    row("YVYU", 16, 3, map_none, 1, 0, 23, 0, 50, 0, 0, 0, 1, 0, T::UINT_8, NO_GL_TYPE),
    row("Y211", 8, 0, map_none, 1, 1, 50, 0, 50, 0, 0, 0, 0, 0, T::UINT_8, NO_GL_TYPE),
    row("v210", 20, 3, map_none, 0, 0, 23, 0, 50, 1, 0, 0, 1, 0, T::UINT_8, NO_GL_TYPE),
    row("Depth 16", 16, 1, map_r, 0, 0, 43, GL_DEPTH_COMPONENT16, 50, 0, 0, 0, 0, 0, T::FP_32, GL_HALF_FLOAT),
    row("Depth 24", 24, 1, map_r, 0, 0, 44, GL_DEPTH_COMPONENT24, 50, 0, 0, 0, 0, 0, T::FP_32, GL_FLOAT),
    row("Depth 32", 32, 1, map_r, 0, 0, 45, GL_DEPTH_COMPONENT32F, 50, 0, 0, 0, 0, 0, T::FP_32, GL_FLOAT),
    row("Depth 24 Stencil 8", 32, 1, map_none, 0, 0, 46, GL_DEPTH24_STENCIL8, 50, 0, 0, 0, 0, 0, T::NOT_SUPPORTED,
        GL_UNSIGNED_INT_24_8),
    row("Depth 32 Stencil 8", 64, 1, map_none, 0, 0, 47, GL_DEPTH32F_STENCIL8, 50, 0, 0, 0, 0, 0, T::NOT_SUPPORTED,
        GL_FLOAT_32_UNSIGNED_INT_24_8_REV),
    row("Disparity 16 bits", 16, 1, map_r, 0, 0, 4, GL_R16, 50, 0, 1, 1, 0, 0, T::UINT_16, GL_UNSIGNED_SHORT),
    row("Binary", 1, 1, map_r, 0, 0, 0, 0, 50, 1, 0, 0, 0, 0, T::UINT_8, NO_GL_TYPE),
    row("Unknown", 0, 0, map_none, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0, T::NOT_SUPPORTED, NO_GL_TYPE),
};
// clang-format on

const pixel_format_entry& pixel_format_get(INT32 format)
{
    // Any number may be passed: -1 or PIXEL_FORMAT_NB gives the Unknown row. The returned
    // reference is to static data and stays valid for the whole run.
    if (format < 0 || format >= qvk::PIXEL_FORMAT_NB)
        return pixel_format_table[qvk::UNKNOWN];
    return pixel_format_table[format];
}

C_PCHAR get_pixel_type_name(PIXEL_TYPE type)
{
    // The cast makes a value outside the enumerators testable, so that it cannot index past the
    // nine names.
    INT32 t = static_cast<INT32>(type);
    if (t < 0 || t > 8)
        return "";
    return pixel_type_names[t];
}

namespace qvk {

PIXEL_FORMAT c_pixel_format::make_format_from_channel_type(INT32 channel_nb, PIXEL_TYPE type, INT32 bgr)
{
    // Tested before the type, so a depth type with 0 channels also gives UNKNOWN. The check keeps
    // channel_nb - 1 within 0..3 for the lookup at the end.
    if (channel_nb < 1 || channel_nb > 4) {
        debug_break("%s() channel_nb %d not supported", "qvk::c_pixel_format::make_format_from_channel_type",
                    channel_nb);
        return UNKNOWN;
    }
    // A depth format is fixed by its type alone; channel count and order have no influence once
    // the count has passed the check.
    switch (type) {
    case PIXEL_TYPE::DEPTH_16:
        return DEPTH_16;
    case PIXEL_TYPE::DEPTH_24:
        return DEPTH_24;
    case PIXEL_TYPE::DEPTH_32:
        return DEPTH_32;
    default:
        break;
    }
    INT32 t = static_cast<INT32>(type);
    // Only the four component types have a row in channel_formats. Another value is reported and
    // then treated as 8-bit, so 3 channels in RGB order give RGB_INT8.
    if (t < 0 || t > 3) {
        debug_break("%s() type %d not supported: PIXEL_TYPE::UINT_8 is used",
                    "qvk::c_pixel_format::make_format_from_channel_type", t);
        t = 0;
    }
    // Only the low byte of bgr counts: 1 selects the BGR order, 0x100 the RGB one. Three channels
    // of FP_32 with bgr 1 read [3][1][2], which is BGR_FP32.
    return channel_formats[t][(bgr & 0xFF) != 0 ? 1 : 0][channel_nb - 1];
}

// internal_type is a small index in the order of internal_type_names, not a GL enumerant such as
// GL_RGBA8. Index 2 with 4 channels and bgr 1 becomes FP_16 and then BGRA_FP16.
PIXEL_FORMAT c_pixel_format::get_type_from_gl_type(INT32 channel_nb, INT32 internal_type, INT32 bgr)
{
    PIXEL_TYPE type = PIXEL_TYPE::UINT_8;
    // Numbers 0 to 6 have the same meaning in both numberings, which is what allows the plain
    // cast. 4 to 6 are the depth types and take the early returns of
    // make_format_from_channel_type.
    if (internal_type >= 0 && internal_type <= 6) {
        type = static_cast<PIXEL_TYPE>(internal_type);
    } else {
        // The second range test protects the name lookup, as this branch also receives negative
        // numbers and those from 12 up. Number 7 is reported as Depth24_Stencil8 and goes on as
        // UINT_8, so one channel gives RED_INT8.
        C_PCHAR name = (internal_type >= 0 && internal_type < 12) ? internal_type_names[internal_type] : "Unknown";
        print_error("Unsupported internal type %s in %s() use UINT_8", name,
                    "qvk::c_pixel_format::get_type_from_gl_type");
    }
    return make_format_from_channel_type(channel_nb, type, bgr);
}

}  // namespace qvk
