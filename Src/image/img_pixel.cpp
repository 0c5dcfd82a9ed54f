// Pixel access and sampling of 2D images.
#include "image/img_pixel.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/print.h"
#include "draw/sin_table.h"
#include "gol/core/color_cache.h"
#include "image/convert/half.h"
#include "image/convert/img_tables.h"

using namespace qvk;

// Reads, samples and writes pixels of 2D images in CPU memory. A sampling call turns u and v into
// one pixel or a cell of four, finds the byte address from the stride, and converts the stored
// elements to floats by channel type; colours, gradients, ellipse means and value measures build
// on those reads. Members ending in _low, and those with "valid" in their name, leave some or all
// checks of bounds and data to the caller. Plotting takes its image and colour from the two
// globals here, which must be set before img_plot_point runs.
c_img_2d* plot_target_image = nullptr;
// Four values because set_xy_color4r_low reads one for each channel of the target. They are stored
// in the order given, so for a BGR target the first value lands in the blue byte.
FLOAT32 plot_target_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Scaling by 256 and truncating gives each of the 256 codes an equal share of 0..1: 0.5 becomes
// 128, and 1.0 becomes 256, which the cap brings to 255. Without the cap the cast of 256 would not
// fit a byte.
UINT8 img_quantise_u8(FLOAT32 f)
{
    FLOAT32 p = f * 256.0f;
    // The test is false for NaN as well as for zero and negatives, so all of them store 0 and none
    // reaches the cast.
    if (p > 0.0f)
        return static_cast<UINT8>(p < 255.0f ? p : 255.0f);
    return 0;
}

UINT16 img_quantise_u16(FLOAT32 f)
{
    // Worked in double because a float would round the factor to 65536. As it stands 0.5 gives
    // 32767.99999995 and truncates to 32767, where 65536 would give 32768. 1.0 passes 65535
    // slightly and is capped.
    double p = f * 65535.9999999;
    if (p > 0.0)
        return static_cast<UINT16>(p < 65535.0 ? p : 65535.0);
    return 0;
}

// No clamp to 0..1 here, unlike the two integer versions: values above 1 or below 0 go to the half
// conversion as they are.
UINT16 img_quantise_fp16(FLOAT32 f)
{
    return half_conv::float_to_half(f);
}

namespace {

// Float reading of one stored element, by element type.
inline FLOAT32 unit_of(UINT8 v)
{
    return u8_to_unit[v];
}
inline FLOAT32 unit_of(FLOAT32 v)
{
    return v;
}

// The four tags let component_of be written once for every element type. `read` turns a stored
// element into a float, `integer` selects integer arithmetic at compile time, and `top` is the
// highest stored value, used only in the integer branches; that is why the float tags can leave it
// 0.
struct u16_tag {
    static FLOAT32 read(UINT16 v) { return u16_to_unit[v]; }
    static constexpr bool integer = true;
    static constexpr INT32 top = 65535;
};
struct fp16_tag {
    static FLOAT32 read(UINT16 v) { return half_conv::half_to_float(v); }
    static constexpr bool integer = false;
    static constexpr INT32 top = 0;
};
struct u8_tag {
    static FLOAT32 read(UINT8 v) { return u8_to_unit[v]; }
    static constexpr bool integer = true;
    static constexpr INT32 top = 255;
};
struct fp32_tag {
    static FLOAT32 read(FLOAT32 v) { return v; }
    static constexpr bool integer = false;
    static constexpr INT32 top = 0;
};

bool is_one_channel(PIXEL_FORMAT f)
{
    // Depth formats count as one channel, so asking one for luminance, max or min gives its single
    // element.
    switch (f) {
    case RED_INT8:
    case RED_FP16:
    case RED_FP32:
    case RED_INT16:
    case DEPTH_16:
    case DEPTH_24:
    case DEPTH_32: return true;
    default: return false;
    }
}

bool is_two_channel(PIXEL_FORMAT f)
{
    return f == RG_INT8 || f == RG_INT16 || f == RG_FP16 || f == RG_FP32;
}

bool is_colour(PIXEL_FORMAT f)
{
    // Covers three and four channel formats in both orders. For luminance, max and min
    // component_of reads only the first three elements of these, so alpha has no part in them.
    switch (f) {
    case RGB_INT8:
    case RGB_INT16:
    case RGB_FP16:
    case RGB_FP32:
    case BGR_INT8:
    case BGR_INT16:
    case BGR_FP16:
    case BGR_FP32:
    case RGBA_INT8:
    case RGBA_INT16:
    case RGBA_FP16:
    case RGBA_FP32:
    case BGRA_INT8:
    case BGRA_INT16:
    case BGRA_FP16:
    case BGRA_FP32: return true;
    default: return false;
    }
}

// The value used for comparisons (max, min): integers as stored, halves by
// their value.
template <class TAG, class T>
FLOAT32 order_of(T v)
{
    // Half floats can't be compared by their bits, since the sign is the top bit: -1.0 is 0xBC00
    // and 1.0 is 0x3C00, so the raw numbers would order them the wrong way round.
    if constexpr (TAG::integer)
        return static_cast<FLOAT32>(v);
    else
        return TAG::read(v);
}

template <class TAG, class T>
FLOAT32 component_of(const T* data, INT64 offset, PIXEL_FORMAT format, img_component c)
{
    // `offset` counts elements of T, not bytes. The map gives where each logical channel sits in
    // the stored pixel, with 0xFF for one the format lacks; the format must have a map, which
    // component_at checks before it comes here.
    const UINT8* map = pixel_format_get(format).channel_map;
    const T* p = data + offset;
    if (c >= 0 && c <= 3) {
        const UINT8 pos = map[c];
        // A channel the format lacks reads as 1, so the alpha of an RGB pixel is opaque.
        return pos == 0xFF ? 1.0f : TAG::read(p[pos]);
    }
    if (c >= 4 && c <= 6) {
        if (is_one_channel(format))
            return TAG::read(p[0]);
        if (is_two_channel(format)) {
            if (c == COMPO_LUMINANCE)
                return 1.0f;
            // One comparison serves both cases. For {10, 20} the first is not the larger: max
            // compares false with true and takes p[1] = 20, min compares false with false and
            // takes p[0] = 10.
            const bool first = (order_of<TAG>(p[0]) >= order_of<TAG>(p[1])) == (c == COMPO_MAX);
            return TAG::read(first ? p[0] : p[1]);
        }
        if (is_colour(format)) {
            if (c == COMPO_LUMINANCE) {
                if constexpr (TAG::integer) {
                    // The weights add up to 256, so the shift by 8 brings the sum back into the
                    // table's range: white in bytes is 255 * 256 >> 8 = 255, pure red is 54 * 255
                    // >> 8 = 53. With 16-bit elements the sum stays under 2^24 and fits. Green is
                    // at index 1 in both RGB and BGR order, so only red and blue go through the
                    // map.
                    const UINT32 s = 54u * p[map[0]] + 183u * p[1] + 19u * p[map[2]];
                    return TAG::integer && TAG::top == 255 ? u8_to_unit[s >> 8] : u16_to_unit[s >> 8];
                } else {
                    return (54.0f * TAG::read(p[map[0]]) + 183.0f * TAG::read(p[1]) + 19.0f * TAG::read(p[map[2]])) /
                           256.0f;
                }
            }
            // The largest or smallest of three doesn't depend on their order, so the stored
            // elements are compared without the map. The winner is remembered by index and
            // converted once at the end.
            INT32 best = 0;
            for (INT32 k = 1; k < 3; k++) {
                const bool better = c == COMPO_MAX ? order_of<TAG>(p[k]) > order_of<TAG>(p[best])
                                                   : order_of<TAG>(p[k]) < order_of<TAG>(p[best]);
                if (better)
                    best = k;
            }
            return TAG::read(p[best]);
        }
        return 1.0f;
    }
    if (c >= 7 && c <= 12) {
        // Components 7 to 12 are differences of two channels, first minus second: 7 is channel 0
        // minus channel 1, 12 is channel 2 minus channel 1. If either channel is absent the answer
        // is 1.
        static const INT32 pairs[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
        const UINT8 pa = map[pairs[c - 7][0]];
        const UINT8 pb = map[pairs[c - 7][1]];
        if (pa == 0xFF || pb == 0xFF)
            return 1.0f;
        if constexpr (TAG::integer) {
            // Subtracted as signed integers so that a negative result can be seen and floored: 10
            // - 30 gives -20, then 0. The float branch below keeps the sign instead.
            INT32 d = static_cast<INT32>(p[pa]) - static_cast<INT32>(p[pb]);
            if (d < 0)
                d = 0;
            if (d > TAG::top)
                d = TAG::top;
            return static_cast<FLOAT32>(d);
        } else {
            return TAG::read(p[pa]) - TAG::read(p[pb]);
        }
    }
    return 1.0f;
}

// Nearest index of an axis; bilinear cell of an axis.
void linear_axis(FLOAT32 u, INT32 size, bool clamp, INT32& i0, INT32& i1, FLOAT32& f)
{
    // The outputs are two neighbouring indices and the weight of the second. An axis without
    // pixels still yields index 0, so callers must not read an image of zero size with it.
    if (size <= 0) {
        i0 = i1 = 0;
        f = 0.0f;
        return;
    }
    if (clamp) {
        // Written as a negation so that NaN also takes this branch and lands on the first pixel.
        if (!(u > 0.0f)) {
            i0 = i1 = 0;
            f = 0.0f;
            return;
        }
        if (u >= 1.0f) {
            i0 = i1 = size - 1;
            f = 0.0f;
            return;
        }
        // Pixel k sits at u = k / size, with no half-pixel shift. For size 4 and u = 0.4, x is
        // 1.6: i0 = 1, i1 = 2, and f = 0.6 leans towards pixel 2.
        const FLOAT32 x = static_cast<FLOAT32>(size) * u;
        i0 = static_cast<INT32>(x);
        // A u just under 1 can round up to `size` in the float product; the cap keeps the index
        // inside the image.
        if (i0 > size - 1)
            i0 = size - 1;
        f = x - static_cast<FLOAT32>(i0);
        i1 = i0 == size - 1 ? i0 : i0 + 1;
        return;
    }
    const FLOAT32 x = static_cast<FLOAT32>(size) * u;
    if (u == 1.0f || !std::isfinite(x)) {
        // Exactly 1 lies on the last column, no fraction (so does a place
        // that is no number or infinite, which wraps to no cell).
        i0 = i1 = size - 1;
        f = 0.0f;
        return;
    }
    // Floor, not truncation, keeps the fraction in 0..1 for negative places. For size 4 and u =
    // -0.1, x is -0.4 and its floor -1; the remainder -1 is lifted by 4 to pixel 3, and f is 0.6.
    // Doubles keep the floor and the remainder exact for large x.
    const FLOAT64 fl = std::floor(static_cast<FLOAT64>(x));
    INT64 k = static_cast<INT64>(std::fmod(fl, static_cast<FLOAT64>(size)));
    if (k < 0)
        k += size;
    i0 = static_cast<INT32>(k);
    f = static_cast<FLOAT32>(x - fl);
    // The neighbour stops at the last pixel, so a cell starting there blends with itself and not
    // with pixel 0. Wrapping applies to the cell's start only.
    i1 = i0 + 1 < size - 1 ? i0 + 1 : size - 1;
}

inline FLOAT32 lerp(FLOAT32 a, FLOAT32 b, FLOAT32 t)
{
    // The fused form rounds once, and with finite inputs a weight of 0 returns exactly `a`, so a
    // place right on a pixel gives that pixel's value unchanged.
    return std::fmaf(t, b - a, a);
}

}  // namespace

// In these four readers `offset` is an index into `data` in its own element type, and `format` is
// dereferenced unchecked. The format must have a channel map; a caller with a byte offset has to
// divide it first, as component_at does.
FLOAT32 pixel_value_from_i8(const UINT8* data, INT64 offset, const PIXEL_FORMAT* format, img_component c)
{
    return component_of<u8_tag>(data, offset, *format, c);
}

FLOAT32 pixel_value_from_i16(const UINT16* data, INT64 offset, const PIXEL_FORMAT* format, img_component c)
{
    return component_of<u16_tag>(data, offset, *format, c);
}

FLOAT32 pixel_value_from_fp16(const UINT16* data, INT64 offset, const PIXEL_FORMAT* format, img_component c)
{
    return component_of<fp16_tag>(data, offset, *format, c);
}

FLOAT32 pixel_value_from_fp32(const FLOAT32* data, INT64 offset, const PIXEL_FORMAT* format, img_component c)
{
    return component_of<fp32_tag>(data, offset, *format, c);
}

INT32 img_nearest_clamp(FLOAT32 u, INT32 size)
{
    // For size 4, u = 0.99 gives 3.96 and so pixel 3. NaN fails both comparisons below and ends at
    // pixel 0, whereas img_nearest_wrap sends it to the last pixel.
    if (size <= 0)
        return 0;
    if (u >= 1.0f)
        return size - 1;
    if (u > 0.0f) {
        const INT32 x = static_cast<INT32>(static_cast<FLOAT32>(size) * u);
        // Guards against the float product rounding up to `size` when u is just below 1.
        return x < size ? x : size - 1;
    }
    return 0;
}

INT32 img_nearest_wrap(FLOAT32 u, INT32 size)
{
    // Exactly 1, or no number: the last pixel.
    if (u == 1.0f || std::isnan(u))
        return size > 0 ? size - 1 : 0;
    // An empty axis must leave before the remainder below, which has no value for a divisor of 0.
    if (size <= 0)
        return 0;
    const FLOAT32 x = static_cast<FLOAT32>(size) * u;
    // No wrapped place for an infinite one (its remainder is no number):
    // the first pixel.
    if (!std::isfinite(x))
        return 0;
    // Truncates towards zero, where linear_axis floors. For size 4, u = -0.3 gives -1.2, then -1,
    // then pixel 3 after adding the size; u = -0.1 gives -0.4, then 0, pixel 0. A u of 2 gives 8,
    // remainder 0, so only exactly 1 is held on the last pixel.
    const FLOAT64 t = std::trunc(static_cast<FLOAT64>(x));
    INT64 k = static_cast<INT64>(std::fmod(t, static_cast<FLOAT64>(size)));
    if (k < 0)
        k += size;
    return static_cast<INT32>(k);
}

namespace {

// One component at a pixel with the failure messages of the readers.
FLOAT32 component_at(c_img_2d& image, INT32 x, INT32 y, img_component c)
{
    static const C_PCHAR name = "c_img_2d::get_valid_value_from_xy";
    // Must come before any read, because component_of indexes the map without a check. Coordinates
    // and the data pointer are not tested here; callers answer for both.
    if (!pixel_format_get(image.format).has_channel_map()) {
        image.report_no_data(name, "rgb");
        return 1.0f;
    }
    // The offset is in bytes. The 16-bit readers take it halved and the float reader quartered,
    // since they index whole elements; this relies on the stride being a multiple of the element
    // size.
    const INT64 offset = img_pixel_offset(x, y, image.stride, image.bytes_per_pixel);
    switch (image.channel_type) {
    case PIXEL_TYPE::UINT_8: return pixel_value_from_i8(image.data, offset, &image.format, c);
    case PIXEL_TYPE::UINT_16:
        return pixel_value_from_i16(reinterpret_cast<const UINT16*>(image.data), offset >> 1, &image.format, c);
    case PIXEL_TYPE::FP_16:
        return pixel_value_from_fp16(reinterpret_cast<const UINT16*>(image.data), offset >> 1, &image.format, c);
    case PIXEL_TYPE::FP_32:
        return pixel_value_from_fp32(reinterpret_cast<const FLOAT32*>(image.data), offset >> 2, &image.format, c);
    default: image.report_no_data(name, "i8, i16, fp16, fp32"); return 1.0f;
    }
}

// Element k of a pixel as a float by the image's channel type.
FLOAT32 element(const c_img_2d& image, const UINT8* pixel, INT32 k)
{
    // k is the stored position, not a logical channel: element 0 of a BGR pixel is blue. Wider
    // elements are copied out with memcpy, so the pixel's address needs no alignment. An unknown
    // type gives 0 in silence, hence the known_type checks made by several callers.
    switch (image.channel_type) {
    case PIXEL_TYPE::UINT_8: return u8_to_unit[pixel[k]];
    case PIXEL_TYPE::UINT_16: {
        UINT16 v;
        std::memcpy(&v, pixel + 2 * k, 2);
        return u16_to_unit[v];
    }
    case PIXEL_TYPE::FP_16: {
        UINT16 v;
        std::memcpy(&v, pixel + 2 * k, 2);
        return half_conv::half_to_float(v);
    }
    case PIXEL_TYPE::FP_32: {
        FLOAT32 v;
        std::memcpy(&v, pixel + 4 * k, 4);
        return v;
    }
    default: return 0.0f;
    }
}

// Quantised store of element k.
void store(const c_img_2d& image, UINT8* pixel, INT32 k, FLOAT32 f)
{
    // The mirror of `element`, with k again the stored position. Integer types are clamped by
    // their quantisers, while halves and floats keep values outside 0..1. An unknown type writes
    // nothing.
    switch (image.channel_type) {
    case PIXEL_TYPE::UINT_8: pixel[k] = img_quantise_u8(f); break;
    case PIXEL_TYPE::UINT_16: {
        const UINT16 v = img_quantise_u16(f);
        std::memcpy(pixel + 2 * k, &v, 2);
        break;
    }
    case PIXEL_TYPE::FP_16: {
        const UINT16 v = img_quantise_fp16(f);
        std::memcpy(pixel + 2 * k, &v, 2);
        break;
    }
    case PIXEL_TYPE::FP_32: std::memcpy(pixel + 4 * k, &f, 4); break;
    default: break;
    }
}

inline const UINT8* pixel_at(const c_img_2d& image, INT32 x, INT32 y)
{
    // Plain address arithmetic with no bounds test: x and y must already lie inside the image. The
    // setters cast the const away to write through it.
    return image.data + img_pixel_offset(x, y, image.stride, image.bytes_per_pixel);
}

bool known_type(PIXEL_TYPE t)
{
    return t == PIXEL_TYPE::UINT_8 || t == PIXEL_TYPE::UINT_16 || t == PIXEL_TYPE::FP_16 || t == PIXEL_TYPE::FP_32;
}

// Null image pointers: any value below 129.
inline bool is_null_image(const c_img_2d* image)
{
    return reinterpret_cast<uintptr_t>(image) < 129;
}

}  // namespace

FLOAT32 c_img_2d::get_valid_value_from_xy(INT32 x, INT32 y, img_component c)
{
    // Outside the image the value is 1, while the checked colour readers give 0 there. The data
    // pointer is not tested, so an image with no pixels in memory must be kept out by the caller.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 1.0f;
    cpu_keep = 1;
    return component_at(*this, x, y, c);
}

FLOAT32 c_img_2d::get_valid_value_from_uv(FLOAT32 u, FLOAT32 v, bool clamp, img_component c, bool linear)
{
    // No bounds test is needed on x and y, as both index helpers stay in range for a positive
    // size. Width, height and data must be valid on entry.
    if (!linear) {
        const INT32 x = clamp ? img_nearest_clamp(u, width) : img_nearest_wrap(u, width);
        const INT32 y = clamp ? img_nearest_clamp(v, height) : img_nearest_wrap(v, height);
        return component_at(*this, x, y, c);
    }
    INT32 x0, x1, y0, y1;
    FLOAT32 f, g;
    linear_axis(u, width, clamp, x0, x1, f);
    linear_axis(v, height, clamp, y0, y1, g);
    // The component is worked out at each corner and then blended, which differs from blending the
    // colours first: halfway between pure red and pure green COMPO_MAX gives 1, where the max of
    // the blended colour would be 0.5.
    const FLOAT32 s00 = component_at(*this, x0, y0, c);
    const FLOAT32 s10 = component_at(*this, x1, y0, c);
    const FLOAT32 s01 = component_at(*this, x0, y1, c);
    const FLOAT32 s11 = component_at(*this, x1, y1, c);
    const FLOAT32 top = lerp(s00, s10, f);
    const FLOAT32 bottom = lerp(s01, s11, f);
    return lerp(top, bottom, g);
}

namespace {

// The colour of pixel (x, y) by the image's format; zeros, said under the
// caller's name, and false for a format it does not handle.
bool color4r_at(c_img_2d& image, FLOAT32 out[4], INT32 x, INT32 y, C_PCHAR caller)
{
    const UINT8* p = pixel_at(image, x, y);
    FLOAT32 e[4] = {0, 0, 0, 0};
    // Capped to the four slots of `e`. Slots the pixel doesn't fill stay 0.
    const INT32 n = image.channel_nb < 4 ? image.channel_nb : 4;
    for (INT32 k = 0; k < n; k++)
        e[k] = element(image, p, k);
    switch (image.format) {
    case RED_INT8:
    case RED_INT16:
    case RED_FP16:
    case RED_FP32:
    case DEPTH_16:
    case DEPTH_32:
        // The depth formats are read by what the format says, replacing whatever `element` made of
        // them by channel type: 16-bit depth is taken as a half, 32-bit depth as a float. DEPTH_24
        // has no case and falls to the default.
        if (image.format == DEPTH_16) {
            UINT16 h;
            std::memcpy(&h, p, 2);
            e[0] = half_conv::half_to_float(h);
        } else if (image.format == DEPTH_32) {
            std::memcpy(&e[0], p, 4);
        }
        out[0] = out[1] = out[2] = e[0];
        out[3] = 1.0f;
        break;
    case RG_INT8:
    case RG_INT16:
    case RG_FP16:
    case RG_FP32: out[0] = e[0], out[1] = e[1], out[2] = 0.0f, out[3] = 1.0f; break;
    case RGB_INT8:
    case RGB_INT16:
    case RGB_FP16:
    case RGB_FP32: out[0] = e[0], out[1] = e[1], out[2] = e[2], out[3] = 1.0f; break;
    // Red and blue change places, so callers get RGB order whichever way the pixel is stored.
    case BGR_INT8:
    case BGR_INT16:
    case BGR_FP16:
    case BGR_FP32: out[0] = e[2], out[1] = e[1], out[2] = e[0], out[3] = 1.0f; break;
    case RGBA_INT8:
    case RGBA_INT16:
    case RGBA_FP16:
    case RGBA_FP32: out[0] = e[0], out[1] = e[1], out[2] = e[2], out[3] = e[3]; break;
    case BGRA_INT8:
    case BGRA_INT16:
    case BGRA_FP16:
    case BGRA_FP32: out[0] = e[2], out[1] = e[1], out[2] = e[0], out[3] = e[3]; break;
    default:
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        image.report_format(caller);
        return false;
    }
    return true;
}

}  // namespace

void c_img_2d::get_color4r_from_xy_low(FLOAT32 out[4], INT32 x, INT32 y)
{
    // The success flag is dropped: a format that isn't handled has been reported and has left
    // zeros in `out`. Bounds and data are for the caller to check.
    color4r_at(*this, out, x, y, "c_img_2d::get_color4r_from_xy_low");
}

void c_img_2d::get_color3r_from_xy_low(FLOAT32 out[3], INT32 x, INT32 y)
{
    // Cleared first so that each early return, and the missing third channel of a two-channel
    // pixel, leaves defined values. linear_colour and the ellipse mean rely on all three being
    // written.
    out[0] = out[1] = out[2] = 0.0f;
    if (!pixel_format_get(format).has_channel_map()) {
        report_format("c_img_2d::get_color3r_from_xy_low");
        return;
    }
    // An image with channels but no pixels in memory reads as white, not black, and without a
    // message. The test has to stand before pixel_at, whose result is read through.
    if (data == nullptr) {
        out[0] = out[1] = out[2] = 1.0f;
        return;
    }
    if (!known_type(channel_type)) {
        report_type("c_img_2d::get_color3r_from_xy_low");
        return;
    }
    const UINT8* p = pixel_at(*this, x, y);
    switch (channel_nb) {
    case 1: out[0] = out[1] = out[2] = element(*this, p, 0); break;
    case 2: out[0] = element(*this, p, 0), out[1] = element(*this, p, 1); break;
    case 3:
    case 4:
        // Elements are returned in stored order, the same order set_xy_color3r_low writes them in;
        // color4r_at is the reader that swaps BGR.
        for (INT32 k = 0; k < 3; k++)
            out[k] = element(*this, p, k);
        break;
    default:
        print_error("%s() not implemented with a channel nb of %d", "get_color3r_from_pt", channel_nb);
        break;
    }
}

void c_img_2d::get_color4r_from_xy(FLOAT32 out[4], INT32 x, INT32 y)
{
    // These tests supply what the _low reader takes for granted. A failure of any of them gives
    // transparent black.
    if (!is_valid("c_img_2d::get_color4r_from_xy") || data == nullptr || x < 0 || y < 0 || x >= width ||
        y >= height) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    get_color4r_from_xy_low(out, x, y);
}

void c_img_2d::get_color3r_from_xy(FLOAT32 out[3], INT32 x, INT32 y)
{
    // Only the coordinates are tested here. Format, data and type are left to the _low reader, so
    // a place inside an image without data comes back white.
    if (x < 0 || y < 0 || x >= width || y >= height) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    get_color3r_from_xy_low(out, x, y);
}

void c_img_2d::set_xy_color4r_low(INT32 x, INT32 y, const FLOAT32 c[4])
{
    static const C_PCHAR name = "c_img_2d::set_xy_color4r_low";
    // All three checks come before the first store, so a refused pixel is left whole. Coordinates
    // and data are not checked, and `c` must hold a value for each channel.
    if (!pixel_format_get(format).has_channel_map()) {
        report_format(name);
        return;
    }
    if (channel_nb < 1 || channel_nb > 4) {
        report_channel_nb(name, channel_nb);
        return;
    }
    if (!known_type(channel_type)) {
        report_type(name);
        return;
    }
    UINT8* p = const_cast<UINT8*>(pixel_at(*this, x, y));
    for (INT32 k = 0; k < channel_nb; k++)
        store(*this, p, k, c[k]);
    // Reached only after a real write. Clearing no_data matters to the static nearest readers,
    // which refuse an image while it is set.
    stamp();
    no_data = 0;
}

void c_img_2d::set_xy_color3r_low(INT32 x, INT32 y, const FLOAT32 c[3])
{
    static const C_PCHAR name = "c_img_2d::set_xy_color3r_low";
    if (!pixel_format_get(format).has_channel_map()) {
        report_format(name);
        return;
    }
    if (channel_nb < 1 || channel_nb > 4) {
        report_channel_nb(name, channel_nb);
        return;
    }
    if (!known_type(channel_type)) {
        report_type(name);
        return;
    }
    UINT8* p = const_cast<UINT8*>(pixel_at(*this, x, y));
    // At most three elements are written, so the fourth of a four-channel pixel, its alpha, keeps
    // its old value.
    const INT32 n = channel_nb < 3 ? channel_nb : 3;
    for (INT32 k = 0; k < n; k++)
        store(*this, p, k, c[k]);
    stamp();
    no_data = 0;
}

void c_img_2d::set_xy_color3r(INT32 x, INT32 y, const FLOAT32 c[3])
{
    // Points outside are dropped silently, so a caller may draw across the edge. Data is not
    // tested, so it must be present.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    set_xy_color3r_low(x, y, c);
}

void img_plot_point(void* ignored, INT32 x, INT32 y)
{
    (void)ignored;
    c_img_2d* image = plot_target_image;
    // A shape being plotted may run past the image; its outside points are skipped here because
    // the _low setter would write beyond the buffer. The null data test is needed for the same
    // reason.
    if (image == nullptr || x < 0 || y < 0 || x >= image->width || y >= image->height || image->data == nullptr)
        return;
    image->set_xy_color4r_low(x, y, plot_target_colour);
}

bool c_img_2d::get_valid_color4r_from_uv_nearest(FLOAT32 out[4], FLOAT32 u, FLOAT32 v, bool clamp)
{
    const INT32 x = clamp ? img_nearest_clamp(u, width) : img_nearest_wrap(u, width);
    const INT32 y = clamp ? img_nearest_clamp(v, height) : img_nearest_wrap(v, height);
    // False means the format isn't handled, with zeros in `out`. The caller must make sure that
    // the image has data and a positive size.
    return color4r_at(*this, out, x, y, "c_img_2d::get_valid_color4r_from_uv_nearest");
}

void c_img_2d::get_valid_color3r_from_uv_nearest(FLOAT32 out[3], FLOAT32 u, FLOAT32 v, bool clamp)
{
    const INT32 x = clamp ? img_nearest_clamp(u, width) : img_nearest_wrap(u, width);
    const INT32 y = clamp ? img_nearest_clamp(v, height) : img_nearest_wrap(v, height);
    get_color3r_from_xy_low(out, x, y);
}

namespace {

bool nearest_usable(c_img_2d* image, C_PCHAR name)
{
    // The null test has to come first, since all that follows reads the image's fields.
    if (is_null_image(image) || image->no_data)
        return false;
    const UINT64 expected = img_bytes(image->stride, image->height);
    // A data_size of 0 skips this comparison. Otherwise a buffer shorter than stride and height
    // call for is refused, because a sample near the bottom would read past its end.
    if (image->data_size != 0 && image->data_size < expected) {
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %llu",
                    name, image->data_size, static_cast<unsigned long long>(expected));
        return false;
    }
    if (image->data == nullptr)
        return false;
    // Set only once every check has passed, so a refused image is left unmarked.
    image->cpu_keep = 1;
    return true;
}

}  // namespace

void c_img_2d::get_color4r_from_uv_nearest(c_img_2d* image, FLOAT32 out[4], FLOAT32 u, FLOAT32 v, bool clamp)
{
    // When the image is refused `out` is not written, so the caller must give it a default
    // beforehand. Being static, the call may be made with a null image.
    if (nearest_usable(image, "c_img_2d::get_color4r_from_uv_nearest"))
        image->get_valid_color4r_from_uv_nearest(out, u, v, clamp);
}

void c_img_2d::get_color3r_from_uv_nearest(c_img_2d* image, FLOAT32 out[3], FLOAT32 u, FLOAT32 v, bool clamp)
{
    // As in the four-channel version, a refused image leaves `out` as the caller had it.
    if (nearest_usable(image, "c_img_2d::get_color3r_from_uv_nearest"))
        image->get_valid_color3r_from_uv_nearest(out, u, v, clamp);
}

namespace {

// Bilinear colour of n channels through a reader of one pixel.
template <INT32 N, class R>
void linear_colour(c_img_2d& image, FLOAT32 out[N], FLOAT32 u, FLOAT32 v, bool clamp, const R& read)
{
    INT32 x0, x1, y0, y1;
    FLOAT32 f, g;
    linear_axis(u, image.width, clamp, x0, x1, f);
    linear_axis(v, image.height, clamp, y0, y1, g);
    // Four slots whatever N is, so a reader of three or four values fits; only the first N are
    // blended. Each reader must fill N values on all its paths, as these arrays start out
    // uninitialised.
    FLOAT32 s00[4], s10[4], s01[4], s11[4];
    read(s00, x0, y0);
    read(s10, x1, y0);
    read(s01, x0, y1);
    read(s11, x1, y1);
    for (INT32 k = 0; k < N; k++)
        out[k] = lerp(lerp(s00[k], s10[k], f), lerp(s01[k], s11[k], f), g);
}

}  // namespace

void c_img_2d::get_valid_color4r_from_uv_linear(FLOAT32 out[4], FLOAT32 u, FLOAT32 v)
{
    // This one has no clamp parameter and always wraps; the three-channel version lets its caller
    // choose.
    linear_colour<4>(*this, out, u, v, false,
                     [&](FLOAT32* s, INT32 x, INT32 y) { get_color4r_from_xy_low(s, x, y); });
}

void c_img_2d::get_valid_color3r_from_uv_linear(FLOAT32 out[3], FLOAT32 u, FLOAT32 v, bool clamp)
{
    linear_colour<3>(*this, out, u, v, clamp,
                     [&](FLOAT32* s, INT32 x, INT32 y) { get_color3r_from_xy_low(s, x, y); });
}

void c_img_2d::get_color4r_from_uv_linear(FLOAT32 out[4], FLOAT32 u, FLOAT32 v)
{
    // A failed check writes zeros here, in contrast to the static nearest readers, which leave
    // `out` alone.
    if (!is_valid("c_img_2d::get_color4r_from_uv_linear") || data == nullptr) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    get_valid_color4r_from_uv_linear(out, u, v);
}

void c_img_2d::get_color3r_from_uv_linear(FLOAT32 out[3], FLOAT32 u, FLOAT32 v, bool clamp)
{
    if (!is_valid("c_img_2d::get_color3r_from_uv_linear") || data == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    get_valid_color3r_from_uv_linear(out, u, v, clamp);
}

void c_img_2d::get_gradient_from_uv_linear(FLOAT32 out[2], FLOAT32 u, FLOAT32 v, bool clamp, img_component c)
{
    // The two samples of each axis lie half a pixel either side of the place, given inv_width = 1
    // / width, so their difference is the change over one pixel and not per unit of u. On a ramp
    // rising 0.1 a pixel the result is 0.1.
    const FLOAT32 du = 0.5f * inv_width;
    const FLOAT32 dv = 0.5f * inv_height;
    out[0] = get_valid_value_from_uv(u + du, v, clamp, c, true) - get_valid_value_from_uv(u - du, v, clamp, c, true);
    out[1] = get_valid_value_from_uv(u, v + dv, clamp, c, true) - get_valid_value_from_uv(u, v - dv, clamp, c, true);
}

void c_img_2d::get_gradient_from_uv_nearest(FLOAT32 out[2], FLOAT32 u, FLOAT32 v, bool clamp, img_component c)
{
    INT32 x0, x1, y0, y1;
    FLOAT32 f, g;
    // Only the corner indices are used; the fractions are ignored, so every place within a cell
    // has the same gradient.
    linear_axis(u, width, clamp, x0, x1, f);
    linear_axis(v, height, clamp, y0, y1, g);
    // Wrapped, exactly 1 (or no finite place): the last two columns.
    if (!clamp && (u == 1.0f || !std::isfinite(static_cast<FLOAT32>(width) * u))) {
        x1 = width - 1;
        // Without this both indices would be the last column and the horizontal difference would
        // be 0. For width 100 the pair becomes 98 and 99; a single column has no pair and keeps 0
        // and 0.
        x0 = width > 1 ? width - 2 : 0;
        if (width <= 1)
            x1 = 0;
    }
    if (!clamp && (v == 1.0f || !std::isfinite(static_cast<FLOAT32>(height) * v))) {
        y1 = height - 1;
        y0 = height > 1 ? height - 2 : 0;
        if (height <= 1)
            y1 = 0;
    }
    const FLOAT32 s00 = component_at(*this, x0, y0, c);
    const FLOAT32 s10 = component_at(*this, x1, y0, c);
    const FLOAT32 s01 = component_at(*this, x0, y1, c);
    const FLOAT32 s11 = component_at(*this, x1, y1, c);
    // Each axis averages the differences along the cell's two opposite edges. With 0.2 and 0.4
    // above 0.3 and 0.5, the first result is (0.2 + 0.2) / 2 = 0.2 and the second (0.1 + 0.1) / 2
    // = 0.1.
    out[0] = ((s10 - s00) + (s11 - s01)) * 0.5f;
    out[1] = ((s01 - s00) + (s11 - s10)) * 0.5f;
}

namespace {

// The points of an ellipse: count points from angle 0, even steps.
template <class F>
FLOAT32 ellipse_points(FLOAT32 u, FLOAT32 v, FLOAT32 ru, FLOAT32 rv, INT32 count, const F& at)
{
    // The angles are those of the sine table: more points than it has
    // angles sample none it does not give already, and the mean is taken
    // over its angles, each once (a count of 2^31 took minutes a call).
    if (count > SIN_TABLE_SIZE)
        count = SIN_TABLE_SIZE;
    // The step is both the part of a turn between points and the weight of one sample. It is
    // returned so that callers scale their sums by the count really used, which may be lower than
    // the one they passed.
    const FLOAT32 step = count != 0 ? static_cast<FLOAT32>(1.0 / count) : FLT_MAX;
    FLOAT32 t = 0.0f;
    for (INT32 n = 0; n < count; n++) {
        // t is in turns, and only its fraction picks the table entry. With count 4 it runs 0,
        // 0.25, 0.5, 0.75, giving the points at +ru, +rv, -ru and -rv from the centre.
        FLOAT64 fr = static_cast<FLOAT64>(t) - std::trunc(static_cast<FLOAT64>(t));
        if (fr < 0.0)
            fr += 1.0;
        INT32 i = static_cast<INT32>(fr * SIN_TABLE_SIZE);
        if (i >= SIN_TABLE_SIZE)
            i = SIN_TABLE_SIZE - 1;
        // The cosine is the sine a quarter turn further on; the modulo brings the last quarter
        // back to the table's start.
        const FLOAT32 cu = sin_table[(i + SIN_TABLE_QUARTER) % SIN_TABLE_SIZE];
        const FLOAT32 sv = sin_table[i];
        at(u + ru * cu, v + rv * sv);
        t += step;
    }
    return step;
}

}  // namespace

FLOAT32 c_img_2d::get_mean_value_on_ellipse(FLOAT32 u, FLOAT32 v, FLOAT32 ru, FLOAT32 rv, INT32 count, bool clamp,
                                            img_component c, bool linear)
{
    if (count <= 0)
        return 0.0f;
    FLOAT32 sum = 0.0f;
    // A format without channels gives every sample 1 and its report: the
    // report once, not once a sample.
    if (!pixel_format_get(format).has_channel_map()) {
        report_no_data("c_img_2d::get_valid_value_from_xy", "rgb");
        // Still goes through ellipse_points so that the sum, the capped count and the rounding
        // match what real samples of 1 would give.
        const FLOAT32 step = ellipse_points(u, v, ru, rv, count, [&](FLOAT32, FLOAT32) { sum += 1.0f; });
        return sum * step;
    }
    const FLOAT32 step = ellipse_points(u, v, ru, rv, count, [&](FLOAT32 pu, FLOAT32 pv) {
        sum += get_valid_value_from_uv(pu, pv, clamp, c, linear);
    });
    return sum * step;
}

void c_img_2d::get_mean_color3r_on_ellipse(FLOAT32 out[3], FLOAT32 u, FLOAT32 v, FLOAT32 ru, FLOAT32 rv,
                                           INT32 count, bool clamp, bool linear)
{
    // Zeroed both as the answer for a count of 0 or less and as the start of the sums gathered in
    // the lambda.
    out[0] = out[1] = out[2] = 0.0f;
    if (count <= 0)
        return;
    const FLOAT32 step = ellipse_points(u, v, ru, rv, count, [&](FLOAT32 pu, FLOAT32 pv) {
        FLOAT32 s[3];
        if (linear)
            get_valid_color3r_from_uv_linear(s, pu, pv, clamp);
        else
            get_valid_color3r_from_uv_nearest(s, pu, pv, clamp);
        for (INT32 k = 0; k < 3; k++)
            out[k] += s[k];
    });
    // The returned step must be used here and not 1 / count, since a count above the sine table's
    // size was reduced.
    for (INT32 k = 0; k < 3; k++)
        out[k] *= step;
}

void c_img_2d::get_mean_gradient_on_ellipse(FLOAT32 out[2], FLOAT32 u, FLOAT32 v, FLOAT32 ru, FLOAT32 rv,
                                            INT32 count, bool clamp, img_component c, bool linear)
{
    out[0] = out[1] = 0.0f;
    if (count <= 0)
        return;
    // A format without channels gives every sample 1, so no gradient, and
    // its report: the report once, not once a sample.
    if (!pixel_format_get(format).has_channel_map()) {
        report_no_data("c_img_2d::get_valid_value_from_xy", "rgb");
        return;
    }
    const FLOAT32 step = ellipse_points(u, v, ru, rv, count, [&](FLOAT32 pu, FLOAT32 pv) {
        FLOAT32 s[2];
        // The linear gradient takes 16 pixel reads a point, four bilinear samples of four corners
        // each; the nearest one takes 4.
        if (linear)
            get_gradient_from_uv_linear(s, pu, pv, clamp, c);
        else
            get_gradient_from_uv_nearest(s, pu, pv, clamp, c);
        out[0] += s[0];
        out[1] += s[1];
    });
    out[0] *= step;
    out[1] *= step;
}

namespace {

// The checks of the rectangle finder; false after their message.
bool measure_usable(c_img_2d* image, C_PCHAR name)
{
    // Null is tested before is_valid is called on the image. The byte type is required because
    // find_rect_with_value reads its rows as plain bytes.
    if (image == nullptr) {
        print_error("%s() img NULL pointer passed,", name);
        return false;
    }
    if (!image->is_valid(name)) {
        print_error("%s() data invalid", name);
        return false;
    }
    if (image->data == nullptr) {
        print_error("%s() data invalid", name);
        return false;
    }
    const pixel_format_entry& entry = pixel_format_get(image->format);
    if (!entry.has_channel_map()) {
        image->report_format(name);
        return false;
    }
    if (image->channel_type != PIXEL_TYPE::UINT_8) {
        print_error("%s() no data uint8.", name);
        return false;
    }
    return true;
}

}  // namespace

bool c_img_2d::find_rect_with_value(c_img_2d* image, FLOAT32 out[4], FLOAT32 low, FLOAT32 high, bool outside,
                                    img_component c)
{
    static const C_PCHAR name = "c_img_2d::find_rect_with_value";
    if (!measure_usable(image, name))
        return false;
    const INT32 n = image->channel_nb;
    // Two-channel pixels must be refused, because the measures below read b[2], which would belong
    // to the next pixel or lie past the end of the last row.
    if (n != 1 && n != 3 && n != 4) {
        print_error("%s() : implemented only for RGBA, RGB and R", name);
        return false;
    }
    const INT32 w = image->width;
    const INT32 h = image->height;
    // The minimums start past the last pixel and the maximums at 0, so the first match sets the
    // minimums. With no match they stay crossed, and the final comparison gives false.
    FLOAT32 xmin = static_cast<FLOAT32>(w), ymin = static_cast<FLOAT32>(h), xmax = 0.0f, ymax = 0.0f;
    for (INT32 y = 0; y < h; y++) {
        const UINT8* row = image->data + static_cast<INT64>(y) * image->stride;
        for (INT32 x = 0; x < w; x++) {
            const UINT8* b = row + x * n;
            FLOAT32 m;
            if (n == 1) {
                // A one-channel image is compared by its single byte whatever component was asked
                // for.
                m = u8_to_unit[b[0]];
            } else {
                switch (c) {
                case COMPO_RED:
                case COMPO_GREEN:
                case COMPO_BLUE: m = u8_to_unit[b[c]]; break;
                case COMPO_ALPHA: m = n == 4 ? u8_to_unit[b[3]] : 1.0f; break;
                case COMPO_LUMINANCE: m = u8_to_unit[(54 * b[0] + 183 * b[1] + 19 * b[2]) >> 8]; break;
                case COMPO_MAX: {
                    UINT8 v = b[0] > b[1] ? b[0] : b[1];
                    m = u8_to_unit[v > b[2] ? v : b[2]];
                    break;
                }
                case COMPO_MIN: {
                    UINT8 v = b[0] < b[1] ? b[0] : b[1];
                    m = u8_to_unit[v < b[2] ? v : b[2]];
                    break;
                }
                default: m = 1.0f; break;
                }
            }
            const bool inside = low <= m && m <= high;
            // With `outside` false this keeps pixels within low..high, both ends included; with it
            // true, the others. A NaN bound makes `inside` false for every pixel.
            if (inside != outside) {
                const FLOAT32 fx = static_cast<FLOAT32>(x);
                const FLOAT32 fy = static_cast<FLOAT32>(y);
                if (fx < xmin)
                    xmin = fx;
                if (fy < ymin)
                    ymin = fy;
                if (fx > xmax)
                    xmax = fx;
                if (fy > ymax)
                    ymax = fy;
            }
        }
    }
    // One pixel wide or high: the single column (row) is at 0.
    const FLOAT32 sx = w > 1 ? 1.0f / static_cast<FLOAT32>(w - 1) : 0.0f;
    // Coordinates are scaled so that the last column or row is exactly 1: in an image 101 wide,
    // matches from column 25 to 75 give 0.25 and 0.75.
    const FLOAT32 sy = h > 1 ? 1.0f / static_cast<FLOAT32>(h - 1) : 0.0f;
    out[0] = xmin * sx;
    out[1] = ymin * sy;
    out[2] = xmax * sx;
    out[3] = ymax * sy;
    // True needs matches in at least two different columns. `out` is written either way, so its
    // values mean a rectangle only when the result is true.
    return out[2] > out[0];
}

UINT8 c_img_2d::get_value_max_from_line_low(INT32 y, INT32 x0, INT32 x1, img_component c) const
{
    // x1 is included, and a range with x0 above x1 gives 0. Nothing is checked: data must hold
    // bytes, and y, x0 and x1 must lie inside the image, as get_value_max_from_rect makes sure.
    const INT32 n = channel_nb;
    const UINT8* row = data + static_cast<INT64>(y) * stride;
    UINT32 best = 0;
    for (INT32 x = x0; x <= x1; x++) {
        const UINT8* b = row + static_cast<INT64>(x) * n;
        UINT32 v;
        if (n == 1) {
            v = (c >= 0 && c <= 6) ? b[0] : 0;
        } else {
            switch (c) {
            case COMPO_RED:
            case COMPO_GREEN:
            // Blue of a two-channel pixel counts as 0, which keeps the read within the pixel.
            case COMPO_BLUE: v = c < n ? b[c] : 0; break;
            case COMPO_ALPHA: v = n == 4 ? b[3] : 255; break;
            case COMPO_LUMINANCE: {
                // Two-channel pixels weigh their two bytes only.
                const UINT32 b2 = n > 2 ? b[2] : 0;
                const UINT32 s = 183 * b[1] + 19 * b2 + 54 * b[0];
                v = s > 0xFF00 ? 255 : s >> 8;
                break;
            }
            case COMPO_MAX:
            case COMPO_MIN: {
                v = b[0];
                // Two-channel pixels compare two bytes; four-channel ones compare three and leave
                // alpha out. COMPO_MIN takes the smallest byte of each pixel, and the line's
                // result is then the largest of those.
                const INT32 m = n == 2 ? 2 : 3;
                for (INT32 k = 1; k < m; k++)
                    v = c == COMPO_MAX ? (b[k] > v ? b[k] : v) : (b[k] < v ? b[k] : v);
                break;
            }
            default: v = 0; break;
            }
        }
        if (v > best)
            best = v;
    }
    return static_cast<UINT8>(best);
}

FLOAT32 c_img_2d::get_value_max_from_rect(c_img_2d* image, INT32 x0, INT32 x1, INT32 y0, INT32 y1,
                                          img_component c)
{
    static const C_PCHAR name = "c_img_2d::get_value_max_from_rect";
    if (image == nullptr) {
        print_error("%s() img NULL pointer passed,", name);
        return 0.0f;
    }
    // Bytes only: a format without channels, or whose channels are wider
    // than a byte, is one the measure does not read (said when the image
    // settings ask for it). An 8-bit image without its CPU copy has no bytes
    // to measure.
    const pixel_format_entry& entry = pixel_format_get(image->format);
    // Both the format's own channel type and the type the image now holds must be bytes, because
    // the line reader steps through the data by channel_nb bytes a pixel.
    if (!entry.has_channel_map() || entry.channel_type != PIXEL_TYPE::UINT_8 ||
        image->channel_type != PIXEL_TYPE::UINT_8) {
        image->report_format(name);
        return 0.0f;
    }
    if (image->data == nullptr) {
        print_error("%s() no data uint8.", name);
        return 0.0f;
    }
    if (!image->is_valid(name)) {
        print_error("%s() data invalid", name);
        return 0.0f;
    }
    // Each end is moved into the image on its own. For width 100, the range 150..200 becomes
    // 99..99, so a rectangle wholly outside measures the nearest edge. Ends given in reverse order
    // are not swapped: the loops don't run and the result is 0.
    auto limit = [](INT32 v, INT32 top) { return v < 0 ? 0 : (v > top ? top : v); };
    x0 = limit(x0, image->width - 1);
    x1 = limit(x1, image->width - 1);
    y0 = limit(y0, image->height - 1);
    y1 = limit(y1, image->height - 1);
    FLOAT32 result = 0.0f;
    for (INT32 y = y0; y <= y1; y++) {
        image->cpu_keep = 1;
        // Lines are compared after conversion to 0..1, so the result is on the same scale as the
        // single value readers for a byte image.
        const FLOAT32 v = u8_to_unit[image->get_value_max_from_line_low(y, x0, x1, c)];
        if (v > result)
            result = v;
    }
    return result;
}

void c_img_2d::mul_valid_and_set_color4v_from_uv(const FLOAT32 colour[4], FLOAT32 u, FLOAT32 v, bool clamp)
{
    static const C_PCHAR name = "c_img_2d::mul_valid_and_set_color4v_from_uv";
    const pixel_format_entry& entry = pixel_format_get(format);
    if (!entry.has_channel_map() || entry.channel_type != PIXEL_TYPE::UINT_8) {
        // For a format it can't read, the plain colour is still set, so drawing goes on without
        // the image's influence.
        GOL::color4fv_cached(colour);
        report_format(name);
        return;
    }
    if (data == nullptr || channel_type != PIXEL_TYPE::UINT_8) {
        report_no_data(name, "rgb 8bits");
        return;
    }
    const INT32 x = clamp ? img_nearest_clamp(u, width) : img_nearest_wrap(u, width);
    const INT32 y = clamp ? img_nearest_clamp(v, height) : img_nearest_wrap(v, height);
    const UINT8* p = pixel_at(*this, x, y);
    // Starts as the given colour, so components the image has no channel for pass through
    // unchanged.
    FLOAT32 product[4] = {colour[0], colour[1], colour[2], colour[3]};
    switch (channel_nb) {
    case 1:
        // A single channel acts as grey: it scales red, green and blue alike and leaves alpha. A
        // byte of 0 gives black with the caller's alpha.
        for (INT32 k = 0; k < 3; k++)
            product[k] = u8_to_unit[p[0]] * colour[k];
        break;
    case 2:
    case 3:
    case 4:
        // Multiplied in stored order. A two-channel pixel scales the first two components only,
        // leaving blue and alpha as given.
        for (INT32 k = 0; k < channel_nb; k++)
            product[k] = u8_to_unit[p[k]] * colour[k];
        break;
    default:
        GOL::color4fv_cached(colour);
        report_channel_nb(name, channel_nb);
        return;
    }
    GOL::color4fv_cached(product);
}

UINT8* c_img_2d::get_color4ubv_from_uv(c_img_2d* image, FLOAT32 u, FLOAT32 v)
{
    static const C_PCHAR name = "c_img_2d::get_color4ubv_from_uv";
    // On success this also marks the image through cpu_keep, before the format is examined, so an
    // image refused below for its format is marked too.
    if (!nearest_usable(image, name))
        return nullptr;
    const pixel_format_entry& entry = pixel_format_get(image->format);
    if (!entry.has_channel_map() || entry.channel_type != PIXEL_TYPE::UINT_8) {
        image->report_format(name);
        return nullptr;
    }
    const INT32 x = img_nearest_wrap(u, image->width);
    const INT32 y = img_nearest_wrap(v, image->height);
    // Points into the image's own buffer, not at a copy: it is valid only while that buffer is.
    // Just channel_nb bytes belong to the pixel, in stored order, so a caller must not count on
    // four. Writing through it skips stamp(), which the setters call.
    return const_cast<UINT8*>(pixel_at(*image, x, y));
}
