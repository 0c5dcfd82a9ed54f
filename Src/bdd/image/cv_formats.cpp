// Pixel format <-> OpenCV matrix type. Pure functions: any thread.
#include "bdd/image/cv_formats.h"

#include <opencv2/core.hpp>

#include "gol/tex/pixel_format.h"

INT32 cv_type_from_pixel_format(INT32 pixel_format)
{
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    if (entry.channel_nb < 1 || entry.channel_nb > 4 || entry.is_yuv)
        return -1;
    INT32 depth = -1;
    switch (entry.channel_type) {
    case PIXEL_TYPE::UINT_8: depth = CV_8U; break;
    case PIXEL_TYPE::UINT_16:
    case PIXEL_TYPE::DEPTH_16: depth = pixel_format == qvk::RED_INT16_SIGNED || pixel_format == qvk::RGB_INT16_SIGNED
                                           ? CV_16S
                                           : CV_16U;
        break;
    case PIXEL_TYPE::FP_16: depth = CV_16F; break;
    case PIXEL_TYPE::FP_32:
    case PIXEL_TYPE::DEPTH_32: depth = CV_32F; break;
    default: return -1;
    }
    if (entry.bits_per_pixel != entry.channel_nb * static_cast<INT32>(CV_ELEM_SIZE1(depth)) * 8)
        return -1;
    return CV_MAKETYPE(depth, entry.channel_nb);
}

INT32 pixel_format_from_cv_type(INT32 cv_type, bool red_third)
{
    const INT32 depth = CV_MAT_DEPTH(cv_type);
    const INT32 channels = CV_MAT_CN(cv_type);
    // Per depth: one, two, three (RGB, BGR), four (RGBA, BGRA) channels.
    struct row {
        INT32 depth;
        qvk::PIXEL_FORMAT formats[6];
    };
    static const row table[] = {
        {CV_8U, {qvk::RED_INT8, qvk::RG_INT8, qvk::RGB_INT8, qvk::BGR_INT8, qvk::RGBA_INT8, qvk::BGRA_INT8}},
        {CV_16U, {qvk::RED_INT16, qvk::RG_INT16, qvk::RGB_INT16, qvk::BGR_INT16, qvk::RGBA_INT16, qvk::BGRA_INT16}},
        {CV_16F, {qvk::RED_FP16, qvk::RG_FP16, qvk::RGB_FP16, qvk::BGR_FP16, qvk::RGBA_FP16, qvk::BGRA_FP16}},
        {CV_32F, {qvk::RED_FP32, qvk::RG_FP32, qvk::RGB_FP32, qvk::BGR_FP32, qvk::RGBA_FP32, qvk::BGRA_FP32}},
    };
    for (const row& r : table) {
        if (r.depth != depth)
            continue;
        switch (channels) {
        case 1: return r.formats[0];
        case 2: return r.formats[1];
        case 3: return r.formats[red_third ? 3 : 2];
        case 4: return r.formats[red_third ? 5 : 4];
        default: return qvk::UNKNOWN;
        }
    }
    if (depth == CV_16S && channels == 1)
        return qvk::RED_INT16_SIGNED;
    if (depth == CV_16S && channels == 3 && !red_third)
        return qvk::RGB_INT16_SIGNED;
    return qvk::UNKNOWN;
}
