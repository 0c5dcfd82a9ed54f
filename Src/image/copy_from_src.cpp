// The conversion entry of 2D images: the dispatch by destination format and
// the destination routines with their choice of converter per source format.
#include "base/mem.h"
#include "base/print.h"
#include "image/convert/bitcon.h"
#include "image/convert/half.h"
#include "image/convert/imgcon.h"
#include "image/convert/img_conv.h"
#include "image/convert/pixfc.h"
#include "image/img_master.h"
#include "image/img_2d.h"
#include "image/convert/conv_rows.h"
#include "image/convert/img_rows.h"
#include "image/convert/img_tables.h"

namespace {

using namespace qvk;

// What a converter pick gives back.
enum pick_result : INT32 {
    // Both failures are negative and both successes are not; swapped_when_asked relies on this to
    // tell them apart with one comparison.
    PICK_FAILED = -2,  // reported by the converter itself
    PICK_UNSUPPORTED = -1,
    PICK_ALPHA_NOT_WRITTEN = 0,
    PICK_ALPHA_WRITTEN = 1,
};

// Rows and pointers of one destination routine.
struct rows_ctx {
    const UINT8* source;
    INT32 source_stride;
    UINT8* destination;
    // In bytes, and negative when the request flips the image, so row addresses must be computed
    // with signed arithmetic.
    INT32 destination_stride;
    INT32 rows;
};

inline INT32 written(bool alpha)
{
    // Turns a converter's answer about alpha into a pick result, which decides whether run_routine
    // may still fill alpha.
    return alpha ? PICK_ALPHA_WRITTEN : PICK_ALPHA_NOT_WRITTEN;
}

void uint8_to_fp16(const rows_ctx& c, INT32 n)
{
    // Here n counts channel values, not pixels: the row is treated as one wide single-channel row,
    // so the same call serves one, two or three channels. The converter gets a fresh request built
    // from the counts, so the caller's own options do not reach it.
    imgcon::uint8_to_fp16(c.source, c.source_stride, reinterpret_cast<UINT16*>(c.destination), c.destination_stride,
                          1, st_img_conv(n, c.rows, false));
}

void uint8_to_fp32(const rows_ctx& c, INT32 n)
{
    imgcon::uint8_to_fp32(c.source, c.source_stride, reinterpret_cast<FLOAT32*>(c.destination),
                          c.destination_stride, 1, st_img_conv(n, c.rows, false));
}

void fp32_to_fp16(const rows_ctx& c, INT32 n)
{
    imgcon::fp32_to_fp16(reinterpret_cast<const FLOAT32*>(c.source), c.source_stride,
                         reinterpret_cast<UINT16*>(c.destination), c.destination_stride, 1,
                         st_img_conv(n, c.rows, false));
}

void fp16_to_fp32(const rows_ctx& c, INT32 n)
{
    imgcon::fp16_to_fp32(reinterpret_cast<const UINT16*>(c.source), c.source_stride,
                         reinterpret_cast<FLOAT32*>(c.destination), c.destination_stride, 1,
                         st_img_conv(n, c.rows, false));
}

// The part that every destination routine shares: resize to the request,
// row pointers with field and flip, the pick, the stamp and the alpha fill.
template <class PICK>
bool run_routine(c_img_2d& image, C_PCHAR name, PIXEL_FORMAT own_format, const UINT8* source, INT32 source_stride,
                 st_img_conv& request, C_PCHAR caller, bool alpha_fill, bool int16, const PICK& pick)
{
    // The pixel buffer is kept when size and format already match. Because the format is compared
    // too, copy_from_src has to relabel a blue-first image before it calls the routine of its
    // twin.
    if (image.width != request.width || image.height != request.height || image.format != own_format) {
        if (image.set_format_and_alloc(request.width, request.height, own_format, caller) != 0) {
            print_error("Error redefining image to %d x %d (%s) in method %s()", request.width, request.height,
                        pixel_format_get(own_format).name, caller);
            return false;
        }
    }
    img_range range(name);
    // Taken only after the resize above, since a new allocation can change the data pointer and
    // the stride.
    rows_ctx c{source, source_stride, image.data, image.stride, image.height};
    // A field is every second source row, and request.height counts the rows of that field. With a
    // stride of 3840 the odd field starts at byte 3840 and steps by 7680, reading rows 1, 3, 5 and
    // so on.
    if (request.one_field) {
        if (request.odd_field)
            c.source += source_stride;
        c.source_stride = source_stride * 2;
    }
    // Flipping is done on the destination alone: writing starts at the last row and moves up. With
    // 4 rows of 100 bytes it starts at offset 300 and steps by -100. The product is formed in 64
    // bits so that large images do not overflow.
    if (request.flip) {
        c.destination += static_cast<INT64>(c.destination_stride) * (c.rows - 1);
        c.destination_stride = -c.destination_stride;
    }
    const INT32 result = pick(c);
    // The converter has already printed its error, so nothing is added here. The image may have
    // been resized by now, but it is not stamped.
    if (result == PICK_FAILED)
        return false;
    // No converter exists for this pair of formats. The 16-bit integer routines raise a debug
    // break before the common report.
    if (result == PICK_UNSUPPORTED) {
        if (int16)
            debug_break("Unsupported source format in %s", name);
        image.report_format(name);
        return false;
    }
    image.stamp();
    image.no_data = 0;
    // Alpha is filled last, over the finished rows, and only if the routine allows it, the request
    // forces it and the converter has not produced alpha of its own. Filling without the last test
    // would wipe out keyed alpha.
    if (alpha_fill && request.force_alpha && result == PICK_ALPHA_NOT_WRITTEN)
        image.fill_alpha(request.alpha_value);
    return true;
}

// A request's lookup table ignored, with its notice.
void lut_notice(const st_img_conv& request, C_PCHAR name, C_PCHAR what)
{
    // Only prints; the caller goes on and converts without the table.
    if (request.lut)
        print_error("%s(): Quorvel don't know yet how to move frame from src to %s with lut, doing with no Lut", name,
                    what);
}

}  // namespace

bool c_img_2d::copy_from_src(const void* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                             st_img_conv& request, C_PCHAR caller)
{
    const UINT8* s = static_cast<const UINT8*>(source);
    // Moves to the first requested row. The 64-bit product keeps a large offset from overflowing.
    s += static_cast<INT64>(request.y) * source_stride;
    // Bits per pixel are rounded up to whole bytes: 24 bits give 3, so x = 10 skips 30 bytes of
    // the row.
    if (request.x != 0)
        s += static_cast<INT64>(request.x) * ((pixel_format_get(source_format).bits_per_pixel + 7) / 8);
    img_range range("c_img_2d::copy_from_src");
    img_range format_range(pixel_format_get(format).name);
    bool done;
    // A blue-first destination is served by the routine of its red-first
    // twin with red and blue exchanged; the image keeps the label of the
    // order its bytes are in.
    const PIXEL_FORMAT own = format;
    const PIXEL_FORMAT twin = pixel_format_get(own).swapped_format;
    // The exchange is a toggle, so it combines with the toggles inside the routines. For a
    // BGR_INT8 source and destination, this one sets the flag, copy_src_to_rgb8 clears it again
    // for the blue-first source, and the rows are simply copied.
    auto as_twin = [&](auto&& routine) {
        request.swap_rb = !request.swap_rb;
        // The label must be the twin's while the routine runs, or run_routine would find a
        // different format and reallocate the image as red-first. The true label is put back
        // whether or not the conversion succeeded.
        format = twin;
        const bool result = routine();
        format = own;
        return result;
    };
    // Switches on the saved format, because the image's own label changes while a twin routine
    // runs.
    switch (own) {
    case RED_INT8: done = copy_src_to_r8(s, source_stride, source_format, request, caller); break;
    case RED_INT16: done = copy_src_to_r16(s, source_stride, source_format, request, caller); break;
    case RG_INT8: done = copy_src_to_rg8(s, source_stride, source_format, request, caller); break;
    case RG_INT16: done = copy_src_to_rg16(s, source_stride, source_format, request, caller); break;
    case RGB_INT8: done = copy_src_to_rgb8(s, source_stride, source_format, request, caller); break;
    case BGR_INT8:
        done = as_twin([&] { return copy_src_to_rgb8(s, source_stride, source_format, request, caller); });
        break;
    case RGB_INT16: done = copy_src_to_rgb16(s, source_stride, source_format, request, caller); break;
    case BGR_INT16:
        done = as_twin([&] { return copy_src_to_rgb16(s, source_stride, source_format, request, caller); });
        break;
    case RGBA_INT8: done = copy_src_to_rgba8(s, source_stride, source_format, request, caller); break;
    // Has a routine of its own rather than going through as_twin, since several converters, the
    // kit among them, write blue first directly.
    case BGRA_INT8: done = copy_src_to_bgra8(s, source_stride, source_format, request, caller); break;
    case RGBA_INT16: done = copy_src_to_rgba16(s, source_stride, source_format, request, caller); break;
    case BGRA_INT16:
        done = as_twin([&] { return copy_src_to_rgba16(s, source_stride, source_format, request, caller); });
        break;
    // Depth shares the single-channel float routine of the same width.
    case RED_FP16:
    case DEPTH_16: done = copy_src_to_fp(RED_FP16, s, source_stride, source_format, request, caller); break;
    case RED_FP32:
    case DEPTH_32: done = copy_src_to_fp(RED_FP32, s, source_stride, source_format, request, caller); break;
    case RG_FP16:
    case RG_FP32:
    case RGB_FP16:
    case RGB_FP32:
    case RGBA_FP16:
    case RGBA_FP32: done = copy_src_to_fp(own, s, source_stride, source_format, request, caller); break;
    case BGR_FP16:
    case BGR_FP32:
    case BGRA_FP16:
    case BGRA_FP32:
        // The twin is passed as the destination, so that the routine derives its channel count and
        // type from a red-first format.
        done = as_twin([&] { return copy_src_to_fp(twin, s, source_stride, source_format, request, caller); });
        break;
    // Returns before any routine is called, so the image and its stamp stay as they were.
    default:
        debug_break("%s(): copy to %s not supported", "c_img_2d::copy_from_src", pixel_format_get(own).name);
        return false;
    }
    if (done) {
        stamp();
        no_data = 0;
    }
    return done;
}

bool c_img_2d::copy_src_to_r8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                              st_img_conv& request, C_PCHAR caller)
{
    static const C_PCHAR name = "c_img_2d::copy_src_to_r8";
    return run_routine(*this, name, RED_INT8, source, source_stride, request, caller, false, false,
                       [&](const rows_ctx& c) -> INT32 {
        switch (source_format) {
        case RED_INT8:
            // With a table each byte is mapped through it; without one the rows are copied
            // unchanged.
            if (request.lut) {
                const UINT8* lut = request.lut;
                const INT32 w = request.width;
                // Every row address is derived from the row index, so no row depends on another
                // having been done first. The 64-bit products also work with the negative stride
                // of a flipped destination.
                conv_rows_for(c.rows, conv_row_bytes(c.source_stride, c.destination_stride), [&](INT32 r) {
                    bitcon::r8_to_r8_lut(c.source + static_cast<INT64>(r) * c.source_stride,
                                         c.destination + static_cast<INT64>(r) * c.destination_stride, w, lut);
                });
            } else {
                imgcon::memcpy_image(c.source, c.source_stride, c.destination, c.destination_stride, c.rows);
            }
            return PICK_ALPHA_NOT_WRITTEN;
        case RGB_INT8:
        case BGR_INT8: {
            // The fast converter takes the channel order from the request, so a blue-first source
            // toggles the flag. The 3 is the number of bytes in a source pixel.
            if (img_conv_switch::fast()) {
                if (source_format == BGR_INT8)
                    request.swap_rb = !request.swap_rb;
                imgcon::rgba8_to_r8_fast(c.source, c.source_stride, c.destination, c.destination_stride, 3,
                                         request);
                return PICK_ALPHA_NOT_WRITTEN;
            }
            // This path picks red and blue by position itself and therefore leaves the request
            // alone.
            const bool bgr = source_format == BGR_INT8;
            const INT32 w = request.width;
            img_range grey_range(name);
            conv_rows_for(c.rows, conv_row_bytes(c.source_stride, c.destination_stride), [&](INT32 r) {
                const UINT8* s = c.source + static_cast<INT64>(r) * c.source_stride;
                UINT8* d = c.destination + static_cast<INT64>(r) * c.destination_stride;
                for (INT32 i = 0; i < w; i++) {
                    const UINT32 red = bgr ? s[3 * i + 2] : s[3 * i];
                    const UINT32 blue = bgr ? s[3 * i] : s[3 * i + 2];
                    // The weights add up to 256, so white stays white: 255 * 256 >> 8 = 255. Pure
                    // red gives 54 * 255 = 13770, which becomes 53.
                    d[i] = static_cast<UINT8>((54 * red + 183 * s[3 * i + 1] + 19 * blue) >> 8);
                }
            });
            return PICK_ALPHA_NOT_WRITTEN;
        }
        case RGBA_INT8:
        case BGRA_INT8:
            if (source_format == BGRA_INT8)
                request.swap_rb = !request.swap_rb;
            imgcon::rgba8_to_r8(c.source, c.source_stride, c.destination, c.destination_stride, request);
            return PICK_ALPHA_NOT_WRITTEN;
        case YUV_422:
        case YVYU:
        case HDYC: {
            // Luma is every second byte. HDYC starts with chroma and has it at the odd bytes, the
            // two others at the even ones: pixel 3 is byte 7 in HDYC and byte 6 in YUV_422.
            const INT32 offset = source_format == HDYC ? 1 : 0;
            const INT32 w = request.width;
            img_range luma_range(name);
            conv_rows_for(c.rows, conv_row_bytes(c.source_stride, c.destination_stride), [&](INT32 r) {
                const UINT8* s = c.source + static_cast<INT64>(r) * c.source_stride;
                UINT8* d = c.destination + static_cast<INT64>(r) * c.destination_stride;
                for (INT32 i = 0; i < w; i++)
                    d[i] = s[2 * i + offset];
            });
            return PICK_ALPHA_NOT_WRITTEN;
        }
        case I420: {
            // The luma plane: one byte a pixel.
            const INT32 luma_stride = c.source_stride * 2 / 3;
            imgcon::memcpy_image(c.source, luma_stride > 0 ? luma_stride : request.width, c.destination,
                                 c.destination_stride, c.rows);
            return PICK_ALPHA_NOT_WRITTEN;
        }
        case BINARY:
            imgcon::binary_to_r8(c.source, c.source_stride, c.destination, c.destination_stride, request);
            return PICK_ALPHA_NOT_WRITTEN;
        // Depth values are treated as a single red channel, here and in the half-float case below.
        case RED_FP32:
        case DEPTH_32:
            imgcon::fp32_to_uint8(c.source, c.source_stride, c.destination, c.destination_stride, 1, request);
            return PICK_ALPHA_NOT_WRITTEN;
        case RED_FP16:
        case DEPTH_16:
            imgcon::fp16_to_uint8(c.source, c.source_stride, c.destination, c.destination_stride, 1, request);
            return PICK_ALPHA_NOT_WRITTEN;
        default: return PICK_UNSUPPORTED;
        }
    });
}

bool c_img_2d::copy_src_to_r16(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                               st_img_conv& request, C_PCHAR caller)
{
    static const C_PCHAR name = "c_img_2d::copy_src_to_r16";
    lut_notice(request, name, "Red 16");
    // The last flag marks a 16-bit integer routine, which makes an unsupported source raise a
    // debug break.
    return run_routine(*this, name, RED_INT16, source, source_stride, request, caller, false, true,
                       [&](const rows_ctx& c) -> INT32 {
        // Only a plain copy exists for this destination; no source is scaled to 16 bits.
        if (source_format != RED_INT16)
            return PICK_UNSUPPORTED;
        imgcon::memcpy_image(c.source, c.source_stride, c.destination, c.destination_stride, c.rows);
        return PICK_ALPHA_NOT_WRITTEN;
    });
}

bool c_img_2d::copy_src_to_rg8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                               st_img_conv& request, C_PCHAR caller)
{
    static const C_PCHAR name = "c_img_2d::copy_src_to_rg8";
    lut_notice(request, name, "Red Green 8");
    return run_routine(*this, name, RG_INT8, source, source_stride, request, caller, false, false,
                       [&](const rows_ctx& c) -> INT32 {
        // The float converters are shared with the single-channel routine; the 2 tells them how
        // many channels each pixel has.
        if (source_format == RG_FP32) {
            imgcon::fp32_to_uint8(c.source, c.source_stride, c.destination, c.destination_stride, 2, request);
            return PICK_ALPHA_NOT_WRITTEN;
        }
        if (source_format == RG_FP16) {
            imgcon::fp16_to_uint8(c.source, c.source_stride, c.destination, c.destination_stride, 2, request);
            return PICK_ALPHA_NOT_WRITTEN;
        }
        if (source_format != RG_INT8)
            return PICK_UNSUPPORTED;
        imgcon::memcpy_image(c.source, c.source_stride, c.destination, c.destination_stride, c.rows);
        return PICK_ALPHA_NOT_WRITTEN;
    });
}

bool c_img_2d::copy_src_to_rg16(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                                st_img_conv& request, C_PCHAR caller)
{
    static const C_PCHAR name = "c_img_2d::copy_src_to_rg16";
    lut_notice(request, name, "red Green 16");
    return run_routine(*this, name, RG_INT16, source, source_stride, request, caller, false, true,
                       [&](const rows_ctx& c) -> INT32 {
        // As with the single-channel 16-bit routine, only the same format is taken.
        if (source_format != RG_INT16)
            return PICK_UNSUPPORTED;
        imgcon::memcpy_image(c.source, c.source_stride, c.destination, c.destination_stride, c.rows);
        return PICK_ALPHA_NOT_WRITTEN;
    });
}

bool c_img_2d::copy_src_to_rgb8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                                st_img_conv& request, C_PCHAR caller)
{
    static const C_PCHAR name = "c_img_2d::copy_src_to_rgb8";
    return run_routine(*this, name, RGB_INT8, source, source_stride, request, caller, false, false,
                       [&](const rows_ctx& c) -> INT32 {
        switch (source_format) {
        case RED_INT8:
            // Both branches do the same job; the settings alone decide which code runs.
            if (img_conv_switch::sse3())
                imgcon::r8_to_rgb8_sse3(c.source, c.source_stride, c.destination, c.destination_stride, request);
            else
                imgcon::r8_to_rgb8(c.source, c.source_stride, c.destination, c.destination_stride, request);
            return PICK_ALPHA_NOT_WRITTEN;
        case RGB_INT8:
        case BGR_INT8:
            // After this toggle the flag says whether red and blue really have to change places,
            // whatever mix of source order, destination order and request led to it. A clear flag
            // means a plain copy, so the converters below run only when an exchange is due.
            if (source_format == BGR_INT8)
                request.swap_rb = !request.swap_rb;
            if (!request.swap_rb)
                imgcon::memcpy_image(c.source, c.source_stride, c.destination, c.destination_stride, c.rows);
            else if (img_conv_switch::sse3())
                imgcon::bgr8_to_rgb8_sse3(c.source, c.source_stride, c.destination, c.destination_stride, request);
            else if (img_conv_switch::fast())
                imgcon::bgr8_to_rgb8_fast(c.source, c.source_stride, c.destination, c.destination_stride, request);
            else
                imgcon::bgr8_to_rgb8(c.source, c.source_stride, c.destination, c.destination_stride, request);
            return PICK_ALPHA_NOT_WRITTEN;
        case RGBA_INT8:
        case BGRA_INT8:
            // The same toggle as for three-byte sources, but there is no copy shortcut, because
            // the alpha byte has to be dropped from each pixel.
            if (source_format == BGRA_INT8)
                request.swap_rb = !request.swap_rb;
            if (img_conv_switch::sse3())
                imgcon::rgba8_to_rgb8_sse3(c.source, c.source_stride, c.destination, c.destination_stride, request);
            else
                imgcon::rgba8_to_rgb8(c.source, c.source_stride, c.destination, c.destination_stride, request);
            return PICK_ALPHA_NOT_WRITTEN;
        default: break;
        }
        // The remaining sources share one signature, so the switch below only chooses a function
        // and the call is written once.
        typedef bool (*to_rgb8_fn)(const UINT8*, INT32, UINT8*, INT32, const st_img_conv&);
        to_rgb8_fn fn = nullptr;
        // Kept apart from the request until a converter has been found, so an unsupported source
        // leaves the request's flag untouched.
        bool swapped = false;
        switch (source_format) {
        case RED_INT16: fn = imgcon::r16_to_rgb8; break;
        case RED_FP16: fn = imgcon::rfp16_to_rgb8; break;
        case RED_FP32: fn = imgcon::rfp32_to_rgb8; break;
        case RG_INT8: fn = imgcon::rg8_to_rgb8; break;
        case RG_INT16: fn = imgcon::rg16_to_rgb8; break;
        case RG_FP16: fn = imgcon::rg16fp_to_rgb8; break;
        case RG_FP32: fn = imgcon::rg32fp_to_rgb8; break;
        // A blue-first source notes the exchange and falls through to the converter of its
        // red-first twin; the same pattern serves the pairs below.
        case BGR_INT16: swapped = true; [[fallthrough]];
        case RGB_INT16: fn = imgcon::rgb16_to_rgb8; break;
        case BGR_FP16: swapped = true; [[fallthrough]];
        case RGB_FP16: fn = imgcon::rgb16fp_to_rgb8; break;
        case BGR_FP32: swapped = true; [[fallthrough]];
        case RGB_FP32: fn = imgcon::rgb32fp_to_rgb8; break;
        case BGRA_INT16: swapped = true; [[fallthrough]];
        case RGBA_INT16: fn = imgcon::rgba16_to_rgb8; break;
        case BGRA_FP16: swapped = true; [[fallthrough]];
        case RGBA_FP16: fn = imgcon::rgba16fp_to_rgb8; break;
        case BGRA_FP32: swapped = true; [[fallthrough]];
        case RGBA_FP32: fn = imgcon::rgba32fp_to_rgb8; break;
        default: return PICK_UNSUPPORTED;
        }
        if (swapped)
            request.swap_rb = !request.swap_rb;
        // The returned flag is dropped, since a three-channel destination has no alpha to fill.
        fn(c.source, c.source_stride, c.destination, c.destination_stride, request);
        return PICK_ALPHA_NOT_WRITTEN;
    });
}

bool c_img_2d::copy_src_to_rgb16(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                                 st_img_conv& request, C_PCHAR caller)
{
    static const C_PCHAR name = "c_img_2d::copy_src_to_rgb16";
    return run_routine(*this, name, RGB_INT16, source, source_stride, request, caller, false, true,
                       [&](const rows_ctx& c) -> INT32 {
        // Both orders are accepted, but the rows are copied byte for byte in either case.
        if (source_format != RGB_INT16 && source_format != BGR_INT16)
            return PICK_UNSUPPORTED;
        if (source_format == BGR_INT16)
            print_error("%s(): Quorvel don't know yet how to flip red and blue, skipping it", name);
        imgcon::memcpy_image(c.source, c.source_stride, c.destination, c.destination_stride, c.rows);
        return PICK_ALPHA_NOT_WRITTEN;
    });
}

// RGBA and BGRA 8-bit destinations: the same choices, the source order
// compared with the destination's.
namespace {

// The kit path of packed 4:2:2 sources into BGRA: a fresh converter for the
// frame's width (one row), run row by row on this thread. The kit writes
// alpha 255; a failed creation is a failed conversion (nothing stamped).
// The keying step after a packed 4:2:2 conversion: every pixel's alpha
// from the request's table at its luma, the colours read where they were
// written (blue first or red first). Rows as the conversions run them,
// inside a profiling range named by the routine.
void key_alpha_rows(const rows_ctx& c, INT32 width, const UINT8* lut, bool blue_first, C_PCHAR name)
{
    img_range range(name);
    conv_rows_for(c.rows, conv_row_bytes(4 * width, 4 * width), [&](INT32 r) {
        UINT8* d = c.destination + static_cast<INT64>(r) * c.destination_stride;
        // The order must be the one the bytes have in memory now, as red and blue do not weigh the
        // same in luma.
        if (blue_first)
            bitcon::bgra8_luma_alpha_in_place(d, width, lut);
        else
            bitcon::rgba8_luma_alpha_in_place(d, width, lut);
    });
}

INT32 pick_kit(c_img_2d& image, const rows_ctx& c, bool u_first, const st_img_conv& request, C_PCHAR name)
{
    // The settings are read for each frame, so a changed switch takes effect with the next
    // conversion.
    const INT32 flags = c_img_2d::pixfc_flags_from_settings();
    // The old converter goes first. If creation then fails, the image holds no converter rather
    // than a stale one.
    image.release_pixfc();
    pixfc_conv* converter = nullptr;
    // One row high, because the kit packs destination rows tightly while the image has its own
    // stride, which may be negative. The source stride is passed as the row size, and pixfc_create
    // accepts only exactly twice the width: 3840 for 1920 pixels.
    const INT32 status = pixfc_create(&converter, u_first ? PIXFC_UYVY : PIXFC_YUYV, PIXFC_BGRA,
                                      static_cast<UINT32>(request.width), 1, static_cast<UINT32>(c.source_stride),
                                      flags);
    if (status != PIXFC_OK) {
        print_error("Error (%d) creating struct pixfc for conversion %ux%u\n", status,
                    static_cast<UINT32>(request.width), 1u);
        return PICK_FAILED;
    }
    // From here the image owns the converter, and release_pixfc frees it.
    image.pixfc = converter;
    image.pixfc_flags = flags;
    for (INT32 r = 0; r < c.rows; r++)
        converter->convert(converter, c.source + static_cast<INT64>(r) * c.source_stride,
                           c.destination + static_cast<INT64>(r) * c.destination_stride);
    // The kit has just written blue first, hence the true. Keying has to come before the exchange
    // that swapped_when_asked may do on these rows, or it would read red as blue.
    if (request.lut) {
        key_alpha_rows(c, request.width, request.lut, true, name);
        return PICK_ALPHA_WRITTEN;
    }
    // The kit did set alpha to 255, but reporting it as not written lets run_routine still put the
    // request's forced value there.
    return PICK_ALPHA_NOT_WRITTEN;
}

// Red and blue exchanged in place in the rows just written, for the
// converters that write one order only.
void swap_written_rows(const rows_ctx& c, INT32 width)
{
    // The amount of work per row is given from the pixels, 4 bytes each, since only those are
    // touched and not the padding.
    conv_rows_for(c.rows, conv_row_bytes(4 * width, 4 * width), [&](INT32 r) {
        UINT8* d = c.destination + static_cast<INT64>(r) * c.destination_stride;
        // Source and destination are the same row, so no second buffer is needed.
        bitcon::rgba8_swap_rb(d, d, width);
    });
}

// A converter's pick whose rows were written blue first, exchanged after
// when the request asks for red and blue exchanged.
INT32 swapped_when_asked(INT32 result, const rows_ctx& c, const st_img_conv& request)
{
    // A negative result means there is no converted row to exchange, so it is passed on as it is.
    if (request.swap_rb && result >= PICK_ALPHA_NOT_WRITTEN)
        swap_written_rows(c, request.width);
    return result;
}

INT32 pick_four_byte(c_img_2d& image, const rows_ctx& c, PIXEL_FORMAT source_format, st_img_conv& request,
                     bool bgra, C_PCHAR name)
{
    // A source whose red/blue order differs from the destination's is
    // exchanged.
    auto order_differs = [&](PIXEL_FORMAT rgb_order, PIXEL_FORMAT bgr_order) {
        // For a BGRA destination a red-first source differs; for an RGBA destination a blue-first
        // one does. The callers toggle the flag on a difference, so an exchange the request
        // already asked for cancels out.
        return bgra ? source_format == rgb_order : source_format == bgr_order;
    };
    switch (source_format) {
    case RED_INT8:
        // Converters that report on alpha go through written; their answer decides whether a
        // forced alpha value is filled in later.
        return written(imgcon::r8_to_rgba8(c.source, c.source_stride, c.destination, c.destination_stride, request));
    case RED_INT16:
        return written(imgcon::r16_to_rgba8(c.source, c.source_stride, c.destination, c.destination_stride, request));
    case RGB_INT8:
    case BGR_INT8:
        // The toggle must come before the call, as the converter reads the order from the request.
        if (order_differs(RGB_INT8, BGR_INT8))
            request.swap_rb = !request.swap_rb;
        return written(imgcon::rgb8_to_rgba8(c.source, c.source_stride, c.destination, c.destination_stride, request));
    case RGBA_INT8:
    case BGRA_INT8:
        if (order_differs(RGBA_INT8, BGRA_INT8))
            request.swap_rb = !request.swap_rb;
        return written(
            imgcon::bgra8_to_rgba8(c.source, c.source_stride, c.destination, c.destination_stride, request));
    case DISPARITY_16:
        return written(
            imgcon::disp16_to_rgba8(c.source, c.source_stride, c.destination, c.destination_stride, request));
    // The YUV sources: the colours come out in the destination's order,
    // red and blue exchanged when the request asks.
    case UYVY:
    case YUV_422:
    case HDYC:
    case YVYU: {
        // YVYU's chroma comes V first; the kit knows the two other orders.
        const bool u_first = pixel_format_get(source_format).yuv_u_first != 0;
        // The U-first property of the format decides first, so YVYU is told from YUYV only among
        // the formats without it.
        const imgcon::yuv422_order order = u_first                   ? imgcon::yuv422_order::uyvy
                                           : source_format == YVYU ? imgcon::yuv422_order::yvyu
                                                                     : imgcon::yuv422_order::yuyv;
        // The kit is used for BGRA only, never for YVYU, and only with the SSE switch on. A
        // request with a threshold under the fast setting also goes to the converter below. So
        // UYVY to BGRA normally takes the kit, and UYVY to RGBA never does.
        if (bgra && order != imgcon::yuv422_order::yvyu && img_conv_switch::sse() &&
            !(img_conv_switch::fast() && request.threshold))
            return swapped_when_asked(pick_kit(image, c, u_first, request, name), c, request);
        // An exclusive or of destination order and requested exchange: BGRA without exchange and
        // RGBA with it are both written blue first. The rows come out in their final order, so no
        // exchange follows on this path.
        const bool blue_first = bgra != (request.swap_rb != 0);
        {
            // The block ends this profiling range before key_alpha_rows opens its own under the
            // same name; otherwise the two would nest.
            img_range rows_range(name);
            imgcon::yuv422_to_rgba8(c.source, c.source_stride, c.destination, c.destination_stride, request, order,
                                    blue_first);
        }
        // Passes on the order just used for writing, so keying reads red and blue from the right
        // bytes.
        if (request.lut)
            key_alpha_rows(c, request.width, request.lut, blue_first, name);
        // Alpha counts as written even without a table, so a forced alpha value is not filled in
        // on this path.
        return PICK_ALPHA_WRITTEN;
    }
    // The converter writes blue first only, so an RGBA destination is refused and a requested
    // exchange is done on the finished rows.
    case I420:
        if (!bgra)
            return PICK_UNSUPPORTED;
        return swapped_when_asked(
            written(imgcon::I420_to_bgra8(c.source, c.destination, c.destination_stride, request)), c, request);
    // Handled like I420: BGRA only, with any exchange afterwards.
    case V210:
        if (!bgra)
            return PICK_UNSUPPORTED;
        return swapped_when_asked(
            written(imgcon::v210_to_bgra8(c.source, c.source_stride, c.destination, c.destination_stride, request)),
            c, request);
    // The converter is named for red-first input, so for a BGRA destination it is the RGBA source
    // that needs the toggle.
    case RGBA_FP16:
    case BGRA_FP16:
        if (order_differs(RGBA_FP16, BGRA_FP16))
            request.swap_rb = !request.swap_rb;
        return written(
            imgcon::rgba16fp_to_rgba8(c.source, c.source_stride, c.destination, c.destination_stride, request));
    case RGBA_FP32:
    case BGRA_FP32:
        if (order_differs(RGBA_FP32, BGRA_FP32))
            request.swap_rb = !request.swap_rb;
        return written(
            imgcon::rgba32fp_to_rgba8(c.source, c.source_stride, c.destination, c.destination_stride, request));
    default: return PICK_UNSUPPORTED;
    }
}

}  // namespace

bool c_img_2d::copy_src_to_rgba8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                                 st_img_conv& request, C_PCHAR caller)
{
    static const C_PCHAR name = "c_img_2d::copy_src_to_rgba8";
    // Unlike the routines above, the two four-byte ones allow the alpha fill. The false further
    // down selects red-first output in pick_four_byte.
    return run_routine(*this, name, RGBA_INT8, source, source_stride, request, caller, true, false,
                       [&](const rows_ctx& c) -> INT32 {
                           return pick_four_byte(*this, c, source_format, request, false, name);
                       });
}

bool c_img_2d::copy_src_to_bgra8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                                 st_img_conv& request, C_PCHAR caller)
{
    static const C_PCHAR name = "c_img_2d::copy_src_to_bgra8";
    // Differs from the RGBA routine only in the label given to the image and in the true that
    // selects blue-first output, which also opens the kit, I420 and V210 paths.
    return run_routine(*this, name, BGRA_INT8, source, source_stride, request, caller, true, false,
                       [&](const rows_ctx& c) -> INT32 {
                           return pick_four_byte(*this, c, source_format, request, true, name);
                       });
}

bool c_img_2d::copy_src_to_rgba16(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                                  st_img_conv& request, C_PCHAR caller)
{
    static const C_PCHAR name = "c_img_2d::copy_src_to_rgba16";
    lut_notice(request, name, "rgba 16");
    // The alpha fill is off here, so a forced alpha value has no effect on 16-bit images; they
    // keep the alpha copied from the source.
    return run_routine(*this, name, RGBA_INT16, source, source_stride, request, caller, false, true,
                       [&](const rows_ctx& c) -> INT32 {
        if (source_format != RGBA_INT16 && source_format != BGRA_INT16)
            return PICK_UNSUPPORTED;
        if (source_format == BGRA_INT16)
            print_error("%s(): Quorvel don't know yet how to flip red and blue, skipping it", name);
        imgcon::memcpy_image(c.source, c.source_stride, c.destination, c.destination_stride, c.rows);
        return PICK_ALPHA_NOT_WRITTEN;
    });
}

// Half and float destinations: same-format copies and the value
// conversions between 8-bit, half and float channels in the same order.
bool c_img_2d::copy_src_to_fp(qvk::PIXEL_FORMAT destination_format, const UINT8* source, INT32 source_stride,
                              qvk::PIXEL_FORMAT source_format, st_img_conv& request, C_PCHAR caller)
{
    // This starting value is the name for RGBA_FP32, which has no case of its own below.
    C_PCHAR name = "c_img_2d::copy_src_to_rgba32fp";
    PIXEL_FORMAT from_u8 = UNKNOWN, from_fp16 = UNKNOWN, from_fp32 = UNKNOWN;
    switch (destination_format) {
    case RED_FP16: name = "c_img_2d::copy_src_to_r16fp"; break;
    case RED_FP32: name = "c_img_2d::copy_src_to_r32fp"; break;
    case RG_FP16: name = "c_img_2d::copy_src_to_rg16fp"; break;
    case RG_FP32: name = "c_img_2d::copy_src_to_rg32fp"; break;
    case RGB_FP16: name = "c_img_2d::copy_src_to_rgb16fp"; break;
    case RGB_FP32: name = "c_img_2d::copy_src_to_rgb32fp"; break;
    case RGBA_FP16: name = "c_img_2d::copy_src_to_rgba16fp"; break;
    default: break;
    }
    const INT32 n = pixel_format_get(destination_format).channel_nb;
    const bool half = pixel_format_get(destination_format).channel_type == PIXEL_TYPE::FP_16;
    // These are the formats with the destination's channel count in 8-bit, half and float. The
    // generic conversions at the end compare the source with them, so one test covers several
    // channel counts.
    from_u8 = c_pixel_format::make_format_from_channel_type(n, PIXEL_TYPE::UINT_8, 0);
    from_fp16 = c_pixel_format::make_format_from_channel_type(n, PIXEL_TYPE::FP_16, 0);
    from_fp32 = c_pixel_format::make_format_from_channel_type(n, PIXEL_TYPE::FP_32, 0);
    const bool one = n == 1;
    const bool four = n == 4;
    // The alpha fill is allowed only with four channels, the only case here that has an alpha.
    return run_routine(*this, name, destination_format, source, source_stride, request, caller, four, false,
                       [&](const rows_ctx& c) -> INT32 {
        // Values in a row, not pixels: 640 pixels of three channels make 1920.
        const INT32 values = request.width * n;
        PIXEL_FORMAT src = source_format;
        // A depth source counts as red, so the copy and the value conversions below need no depth
        // cases of their own.
        if (one && src == DEPTH_16)
            src = RED_FP16;
        if (one && src == DEPTH_32)
            src = RED_FP32;
        if (src == destination_format) {
            imgcon::memcpy_image(c.source, c.source_stride, c.destination, c.destination_stride, c.rows);
            return PICK_ALPHA_NOT_WRITTEN;
        }
        // Two views of the same rows; half says which one is valid for this destination.
        FLOAT32* d32 = reinterpret_cast<FLOAT32*>(c.destination);
        UINT16* d16 = reinterpret_cast<UINT16*>(c.destination);
        const INT32 ss = c.source_stride, ds = c.destination_stride;
        if (four) {
            const bool blue_first = src == BGRA_INT8 || src == BGRA_FP16 || src == BGRA_FP32;
            // The toggle is made before a converter is known, because all four calls below read
            // the order from the request.
            if (blue_first)
                request.swap_rb = !request.swap_rb;
            if (!half && (src == RGBA_INT8 || src == BGRA_INT8))
                return written(imgcon::rgba8_to_rgba32fp(c.source, ss, d32, ds, request));
            if (!half && (src == RGBA_FP16 || src == BGRA_FP16))
                return written(imgcon::rgba16fp_to_rgba32fp(reinterpret_cast<const UINT16*>(c.source), ss, d32, ds,
                                                            request));
            if (half && (src == RGBA_FP32 || src == BGRA_FP32))
                return written(imgcon::rgba32fp_to_rgba16fp(reinterpret_cast<const FLOAT32*>(c.source), ss, d16, ds,
                                                            request));
            if (half && (src == RGBA_INT8 || src == BGRA_INT8))
                return written(imgcon::rgba8_to_rgba16fp(c.source, ss, d16, ds, request));
            // No converter matched, so the toggle is taken back and the request leaves as it came.
            // A BGRA_FP16 source for an RGBA_FP16 destination ends up here.
            if (blue_first)
                request.swap_rb = !request.swap_rb;
        }
        // For three channels the source order is expressed by choosing a converter for blue-first
        // input, so the request's flag is not toggled.
        if (n == 3) {
            if (!half && src == BGR_INT8) {
                imgcon::bgr8_to_rgb32fp(c.source, ss, d32, ds, request);
                return PICK_ALPHA_NOT_WRITTEN;
            }
            if (!half && src == BGR_FP16) {
                imgcon::bgr16fp_to_rgb32fp(reinterpret_cast<const UINT16*>(c.source), ss, d32, ds, request);
                return PICK_ALPHA_NOT_WRITTEN;
            }
            if (half && src == BGR_FP32) {
                imgcon::bgr32fp_to_rgb16fp(reinterpret_cast<const FLOAT32*>(c.source), ss, d16, ds, request);
                return PICK_ALPHA_NOT_WRITTEN;
            }
            if (half && src == BGR_INT8) {
                imgcon::bgr8_to_rgb16fp(c.source, ss, d16, ds, request);
                return PICK_ALPHA_NOT_WRITTEN;
            }
        }
        // From here on the source has the destination's channel order and only the type of each
        // value changes, which is why the helpers can work on a flat count of values.
        if (src == from_u8) {
            if (half)
                uint8_to_fp16(c, values);
            else
                uint8_to_fp32(c, values);
            return PICK_ALPHA_NOT_WRITTEN;
        }
        if (src == from_fp32 && half) {
            fp32_to_fp16(c, values);
            return PICK_ALPHA_NOT_WRITTEN;
        }
        if (src == from_fp16 && !half) {
            fp16_to_fp32(c, values);
            return PICK_ALPHA_NOT_WRITTEN;
        }
        // Sources of another channel count or with 16-bit integer channels end here.
        return PICK_UNSUPPORTED;
    });
}

INT32 c_img_2d::pixfc_flags_from_settings()
{
    // The highest enabled level wins. A named level binds pixfc_create, which reports an unfit CPU
    // instead of stepping down; with every switch off the 0 lets it choose by the CPU itself.
    INT32 flags = img_conv_switch::sse3() ? PIXFC_SSE2_SSSE3_ONLY
                  : img_conv_switch::sse2() ? PIXFC_SSE2_ONLY
                  : img_conv_switch::sse()  ? PIXFC_NONSSE_ONLY
                                            : 0;
    // Averaged chroma belongs to the fast setting; without it each pixel pair shares one chroma
    // sample.
    if (!img_conv_switch::fast())
        flags |= PIXFC_NNB_RESAMPLING;
    // Any other value sets no matrix flag, which selects full range. With SSE3, fast and 1 the
    // flags are 0x84, and a UYVY source gets uyvy_to_bgra_bt601_avg_ssse3.
    if (img_conv_switch::yuv_bt_conv() == 1)
        flags |= PIXFC_BT601;
    else if (img_conv_switch::yuv_bt_conv() == 2)
        flags |= PIXFC_BT709;
    return flags;
}

void c_img_2d::release_pixfc()
{
    if (pixfc) {
        pixfc_destroy(static_cast<pixfc_conv*>(pixfc));
        // Clearing the pointer makes a second call do nothing and keeps a freed converter from
        // being used.
        pixfc = nullptr;
    }
}

bool c_img_2d::init_pixfc(qvk::PIXEL_FORMAT source_format, INT32 row_width, INT32 row_bytes)
{
    INT32 code;
    // The kit reads only these three layouts, so each is mapped to its own code and the rest are
    // refused.
    switch (source_format) {
    case UYVY: code = PIXFC_UYVY; break;
    case YUV_422: code = PIXFC_YUYV; break;
    case V210: code = PIXFC_V210; break;
    default:
        if (img_unimplemented_verbose()) {
            debug_break("%s() not implemented with this format %s", "c_img_2d::init_pixfc",
                        pixel_format_get(format).name);
            print();
        }
        // The converter the image already had is still in place, since it is released only after
        // the format has been accepted.
        return false;
    }
    release_pixfc();
    const INT32 flags = pixfc_flags_from_settings();
    pixfc_conv* converter = nullptr;
    // One row high, like the converter in pick_kit. The row size has to match the format exactly:
    // for 1920 pixels that is 3840 bytes for the packed formats and 5120 for V210.
    const INT32 status = pixfc_create(&converter, code, PIXFC_BGRA, static_cast<UINT32>(row_width), 1,
                                      static_cast<UINT32>(row_bytes), flags);
    // The former converter is already gone at this point, so after a failure the image has none.
    if (status != PIXFC_OK) {
        print_error("Error (%d) creating struct pixfc for conversion %ux%u\n", status, static_cast<UINT32>(row_width),
                    1u);
        return false;
    }
    pixfc = converter;
    pixfc_flags = flags;
    return true;
}
