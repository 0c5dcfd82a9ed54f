// Image fills, channel and alpha operations, and test patterns.
// Any thread owning the image.
#include <emmintrin.h>

#include <atomic>
#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "image/convert/img_conv_request.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_pixel.h"
#include "image/convert/img_rows.h"

using namespace qvk;

namespace {

// The checks of the operations on a whole image; false after the message.
bool whole_image_usable(c_img_base* image, C_PCHAR name)
{
    // The null test comes first because is_valid and data are members of the image, so the later
    // tests may only run on a real pointer.
    if (image == nullptr) {
        print_error("%s() img NULL pointer passed,", name);
        return false;
    }
    if (!image->is_valid(name)) {
        print_error("%s() data invalid", name);
        return false;
    }
    // The loops compute their row addresses from data without testing it again, so an image that
    // passes is_valid but has no pixels must stop here.
    if (image->data == nullptr) {
        print_error("%s() data invalid", name);
        return false;
    }
    return true;
}

// The checks of the 8-bit operations after whole_image_usable.
bool eight_bit_usable(c_img_2d* image, C_PCHAR name)
{
    if (!whole_image_usable(image, name))
        return false;
    // The channel type is held twice, in the format's table entry and in the image itself. Both
    // must say 8-bit, since the callers walk the pixels as single bytes.
    const pixel_format_entry& entry = pixel_format_get(image->format);
    if (!entry.has_channel_map() || entry.channel_type != PIXEL_TYPE::UINT_8) {
        image->report_format(name);
        return false;
    }
    if (image->channel_type != PIXEL_TYPE::UINT_8) {
        print_error("%s() no data uint8.", name);
        return false;
    }
    return true;
}

// Start of row r. The product is taken in 64 bits because it can pass the INT32 range: 40000 rows
// of 64000 bytes make 2560000000. Stepping by stride, not by width times pixel size, keeps any
// padding at the row ends out of the pixels. For a volume, r runs on through the slices.
inline UINT8* row_at(c_img_base* image, INT32 r)
{
    return image->data + static_cast<INT64>(r) * image->stride;
}

// The filled formats of each channel type, by channel count.
bool filled_format(PIXEL_FORMAT f, PIXEL_TYPE type)
{
    // Format and channel type must agree, so RGBA_INT8 with a channel type of FP_16 is refused.
    // The listed formats have at most four channels, which keeps a pixel within the 16 bytes the
    // callers reserve.
    switch (type) {
    case PIXEL_TYPE::UINT_8:
        return f == RED_INT8 || f == RG_INT8 || f == RGB_INT8 || f == BGR_INT8 || f == RGBA_INT8 || f == BGRA_INT8;
    case PIXEL_TYPE::UINT_16:
        return f == RED_INT16 || f == RG_INT16 || f == RGB_INT16 || f == BGR_INT16 || f == RGBA_INT16 ||
               f == BGRA_INT16;
    case PIXEL_TYPE::FP_16:
        return f == RED_FP16 || f == DEPTH_16 || f == RG_FP16 || f == RGB_FP16 || f == BGR_FP16 || f == RGBA_FP16 ||
               f == BGRA_FP16;
    case PIXEL_TYPE::FP_32:
        return f == RED_FP32 || f == DEPTH_32 || f == RG_FP32 || f == RGB_FP32 || f == BGR_FP32 || f == RGBA_FP32 ||
               f == BGRA_FP32;
    default: return false;
    }
}

// One pixel of `bytes_per_pixel` bytes from the colour, by channel type.
INT32 quantised_pixel(PIXEL_TYPE type, INT32 values, const FLOAT32 colour[4], UINT8 out[16])
{
    for (INT32 k = 0; k < values; k++) {
        switch (type) {
        case PIXEL_TYPE::UINT_8: out[k] = img_quantise_u8(colour[k]); break;
        case PIXEL_TYPE::UINT_16: {
            // The value goes through memcpy because out is a plain byte array with no promise of
            // 16-bit alignment.
            const UINT16 v = img_quantise_u16(colour[k]);
            std::memcpy(out + 2 * k, &v, 2);
            break;
        }
        case PIXEL_TYPE::FP_16: {
            const UINT16 v = img_quantise_fp16(colour[k]);
            std::memcpy(out + 2 * k, &v, 2);
            break;
        }
        // Floats are copied as they are, so values below 0 or above 1 survive in FP_32 images,
        // without the quantising the other types go through.
        default: std::memcpy(out + 4 * k, &colour[k], 4); break;
        }
    }
    // The size returned is the distance between neighbouring pixels in the fill loops: three
    // UINT_16 values give 6, four FP_32 values give 16, the whole of out.
    switch (type) {
    case PIXEL_TYPE::UINT_8: return values;
    case PIXEL_TYPE::UINT_16:
    case PIXEL_TYPE::FP_16: return 2 * values;
    default: return 4 * values;
    }
}

// The image a test pattern draws into: any filled format, whatever its
// channel count; false after the format's message.
bool pattern_usable(c_img_2d* image, C_PCHAR name)
{
    if (!whole_image_usable(image, name))
        return false;
    // The format is looked at after whole_image_usable, which has ruled out a null image.
    if (!filled_format(image->format, image->channel_type)) {
        image->report_format(name);
        return false;
    }
    return true;
}

// A pattern's colour (8-bit red, green, blue, alpha) as one pixel of the
// image: as many of its components as the image has channels, red and blue
// exchanged in the BGR layouts; the pixel's size in bytes.
INT32 pattern_pixel(const c_img_2d* image, const UINT8 rgba[4], UINT8 out[16])
{
    // The 8-bit colour is first scaled to 0..1, with 255 becoming 1.0, so that the same
    // quantised_pixel serves each channel type.
    const pixel_format_entry& entry = pixel_format_get(image->format);
    FLOAT32 colour[4];
    for (INT32 k = 0; k < 4; k++)
        colour[k] = static_cast<FLOAT32>(rgba[k]) / 255.0f;
    // A first map entry of 2 means that red is stored third, so the first and third components
    // trade places. Green and alpha keep theirs.
    if (entry.channel_map[0] == 2) {
        colour[0] = static_cast<FLOAT32>(rgba[2]) / 255.0f;
        colour[2] = static_cast<FLOAT32>(rgba[0]) / 255.0f;
    }
    // Only the first channel_nb components are written. A one-channel image therefore keeps just
    // the first, and colours that differ only in the others look the same in it.
    return quantised_pixel(image->channel_type, entry.channel_nb, colour, out);
}

// Fills rows of any image with one pixel pattern; false (after the message)
// when the format or type is not filled.
bool fill_rows(c_img_base* image, INT32 rows, const FLOAT32 colour_in[4], C_PCHAR name, bool allow_simd)
{
    const pixel_format_entry& entry = pixel_format_get(image->format);
    if (!filled_format(image->format, image->channel_type)) {
        // The channel type is one of the four that can be filled, so the format is what does not
        // match and is reported. With another channel type, the type is reported instead.
        if (image->channel_type == PIXEL_TYPE::UINT_8 || image->channel_type == PIXEL_TYPE::UINT_16 ||
            image->channel_type == PIXEL_TYPE::FP_16 || image->channel_type == PIXEL_TYPE::FP_32)
            image->report_format(name);
        else
            image->report_type(name);
        return false;
    }
    FLOAT32 colour[4] = {colour_in[0], colour_in[1], colour_in[2], colour_in[3]};
    if (entry.channel_map[0] == 2) {
        colour[0] = colour_in[2];
        colour[2] = colour_in[0];
    }
    UINT8 pixel[16];
    // The pixel is built once in storage order and then copied, so the loops below need no
    // knowledge of channels or types.
    const INT32 size = quantised_pixel(image->channel_type, entry.channel_nb, colour, pixel);
    const INT32 width = image->width;
    // The size alone is not enough to choose this path: RG_INT16 also has 4-byte pixels, but goes
    // through the general loop at the end.
    if (size == 4 && image->channel_type == PIXEL_TYPE::UINT_8) {
        // fill_rgba_simd takes a c_img_2d and covers image->height rows, not the `rows` given
        // here. A volume must therefore pass allow_simd as false: the cast would be wrong for it,
        // and only its first slice would be filled.
        if (allow_simd && img_conv_switch::sse3()) {
            fill_rgba_simd(static_cast<c_img_2d*>(image), pixel);
            return true;
        }
        UINT32 word;
        std::memcpy(&word, pixel, 4);
        for (INT32 r = 0; r < rows; r++) {
            UINT8* p = row_at(image, r);
            for (INT32 x = 0; x < width; x++)
                std::memcpy(p + 4 * x, &word, 4);
        }
        return true;
    }
    for (INT32 r = 0; r < rows; r++) {
        UINT8* p = row_at(image, r);
        for (INT32 x = 0; x < width; x++)
            std::memcpy(p + static_cast<INT64>(x) * size, pixel, static_cast<size_t>(size));
    }
    return true;
}

}  // namespace

// Fills whole rows with one 4-byte pixel, given in storage order, so any red and blue exchange
// must be done before the call. It neither checks nor stamps the image; fill_rgba does both around
// it.
void fill_rgba_simd(c_img_2d* image, const UINT8 bytes[4])
{
    UINT32 word;
    std::memcpy(&word, bytes, 4);
    const __m128i pattern = _mm_set1_epi32(static_cast<int>(word));
    const INT32 width = image->width;
    img_rows_for(image->height, [&](INT32 r) {
        UINT8* p = row_at(image, r);
        // _mm_stream_si128 faults on an address that is not a multiple of 16. The test is made per
        // row because a stride that is not a multiple of 16 changes the alignment from one row to
        // the next.
        const bool aligned = (reinterpret_cast<uintptr_t>(p) & 15) == 0;
        // Each store covers four pixels. For a width of 45, blocks is 1 and singles is 11 % 8 = 3,
        // so 11 stores cover 44 pixels and the tail loop writes the last one.
        const INT32 blocks = width / 32;
        const INT32 singles = (width / 4) % 8;
        __m128i* v = reinterpret_cast<__m128i*>(p);
        INT32 stores = blocks * 8 + singles;
        for (INT32 i = 0; i < stores; i++) {
            if (aligned)
                _mm_stream_si128(v + i, pattern);
            else
                _mm_storeu_si128(v + i, pattern);
        }
        // The remaining 0 to 3 pixels are written byte by byte, as one more 16-byte store would
        // run past the row's pixels.
        UINT8* tail = p + 16 * stores;
        for (INT32 i = 0; i < width % 4; i++) {
            tail[4 * i] = bytes[0];
            tail[4 * i + 1] = bytes[1];
            tail[4 * i + 2] = bytes[2];
            tail[4 * i + 3] = bytes[3];
        }
    });
    // Streaming stores are weakly ordered; the fence completes those of this thread before its
    // later loads and stores.
    _mm_mfence();
}

void c_img_2d::fill_rgba(c_img_2d* image, const FLOAT32 colour[4])
{
    static const C_PCHAR name = "c_img_2d::fill_rgba";
    if (!whole_image_usable(image, name))
        return;
    img_range range(name);
    // Stamping and clearing no_data depend on the result, so an image refused for its format or
    // type keeps its previous state.
    if (fill_rows(image, image->height, colour, name, true)) {
        image->stamp();
        image->no_data = 0;
    }
}

void c_img_3d::fill_rgba(c_img_3d* image, const FLOAT32 colour[4])
{
    static const C_PCHAR name = "c_img_3d::fill_rgba";
    if (!whole_image_usable(image, name))
        return;
    img_range range(name);
    // The slices are treated as one run of rows, a stride apart: a height of 32 and a depth of 8
    // give 256 rows.
    if (fill_rows(image, image->height * image->depth, colour, name, false)) {
        image->stamp();
        image->no_data = 0;
    }
}

// Sets one channel in each pixel and leaves the others alone. The position counts channels in
// storage order, with no red and blue exchange, so 0 is the blue of a BGR image.
void c_img_2d::fill_compo(INT32 position, FLOAT32 value)
{
    static const C_PCHAR name = "c_img_2d::fill_compo";
    if (!is_valid(name) || data == nullptr || width < 1 || height < 1)
        return;
    if (!pixel_format_get(format).has_channel_map()) {
        report_format(name);
        return;
    }
    if (channel_nb < 1 || channel_nb > 4) {
        report_channel_nb(name, channel_nb);
        return;
    }
    // A position past the pixel would write into the next one.
    if (position < 0 || position >= channel_nb)
        return;
    // Four bytes hold the widest channel, an FP_32 value.
    UINT8 pixel[4];
    INT32 size;
    switch (channel_type) {
    case PIXEL_TYPE::UINT_8: pixel[0] = img_quantise_u8(value), size = 1; break;
    case PIXEL_TYPE::UINT_16: {
        const UINT16 v = img_quantise_u16(value);
        std::memcpy(pixel, &v, 2);
        size = 2;
        break;
    }
    case PIXEL_TYPE::FP_16: {
        const UINT16 v = img_quantise_fp16(value);
        std::memcpy(pixel, &v, 2);
        size = 2;
        break;
    }
    case PIXEL_TYPE::FP_32: std::memcpy(pixel, &value, 4), size = 4; break;
    default: report_type(name); return;
    }
    // For RGBA_FP16 the step is 2 * 4 = 8 bytes, and position 3 starts 6 bytes into the pixel.
    const INT32 step = size * channel_nb;
    for (INT32 r = 0; r < height; r++) {
        UINT8* p = row_at(this, r) + position * size;
        for (INT32 x = 0; x < width; x++, p += step)
            std::memcpy(p, pixel, static_cast<size_t>(size));
    }
    stamp();
    no_data = 0;
}

void c_img_2d::fill_alpha(FLOAT32 alpha)
{
    static const C_PCHAR name = "c_img_2d::fill_alpha";
    if (!is_valid(name) || data == nullptr)
        return;
    // The map gives the place of alpha within the stored pixel, and 0xFF marks a format without
    // alpha.
    const UINT8 position = pixel_format_get(format).channel_map[3];
    if (position == 0xFF) {
        print_debug("%s() This image don't have alpha channel", name);
        return;
    }
    if (width < 1 || height < 1)
        return;
    switch (channel_type) {
    case PIXEL_TYPE::UINT_8: {
        const UINT8 a = img_quantise_u8(alpha);
        const INT32 w = width;
        // The step of 4 bytes relies on 8-bit formats with alpha having four one-byte channels.
        img_rows_for(height, [&](INT32 r) {
            UINT8* p = row_at(this, r) + position;
            for (INT32 x = 0; x < w; x++)
                p[4 * x] = a;
        });
        break;
    }
    case PIXEL_TYPE::UINT_16:
    case PIXEL_TYPE::FP_16:
    // The position from the map is already a storage position, which is what fill_compo expects.
    case PIXEL_TYPE::FP_32: fill_compo(position, alpha); break;
    default: report_type(name); return;
    }
    stamp();
    no_data = 0;
}

namespace {

// The 8-bit 4-channel operations' checks; false after the message.
bool four_channels(c_img_2d* image, C_PCHAR name, C_PCHAR debug_text)
{
    // This call also rejects a null image, so it has to precede the read of channel_nb.
    if (!eight_bit_usable(image, name))
        return false;
    if (image->channel_nb != 4) {
        // debug_text serves as the format string, so a caller's text must hold exactly one %s, for
        // the name.
        print_debug(debug_text, name);
        return false;
    }
    return true;
}

}  // namespace

// Scales the colours by alpha in place. It is not repeatable: at alpha 128 a value of 200 becomes
// 100, and a second call would make it 50.
void c_img_2d::premultiply_alpha(c_img_2d* image)
{
    static const C_PCHAR name = "c_img_2d::premultiply_alpha";
    if (!four_channels(image, name, "%s() This image doesn't have alpha channel"))
        return;
    const INT32 w = image->width;
    img_rows_for(image->height, [&](INT32 r) {
        UINT8* p = row_at(image, r);
        for (INT32 x = 0; x < w; x++, p += 4) {
            const UINT32 a = p[3];
            // The factor lies slightly above 1/255, so 255 * 255 still gives 255 after the cast
            // cuts off the fraction. Alpha is byte 3 in both RGBA and BGRA, so the loop needs no
            // channel map.
            for (INT32 k = 0; k < 3; k++)
                p[k] = static_cast<UINT8>(static_cast<FLOAT32>(p[k] * a) * 0.003921569f);
        }
    });
    image->stamp();
    image->no_data = 0;
}

void c_img_2d::fill_alpha_from_rgb(c_img_2d* image)
{
    static const C_PCHAR name = "c_img_2d::fill_alpha_from_rgb";
    if (!four_channels(image, name, "%s() This image don't have alpha channel"))
        return;
    for (INT32 r = 0; r < image->height; r++) {
        UINT8* p = row_at(image, r);
        for (INT32 x = 0; x < image->width; x++, p += 4) {
            // The sum is taken in 32 bits and then limited: (10, 20, 30) gives an alpha of 60,
            // while (100, 100, 100) reaches 300 and is held at 255. Black gets alpha 0.
            const UINT32 s = static_cast<UINT32>(p[0]) + p[1] + p[2];
            p[3] = static_cast<UINT8>(s < 255 ? s : 255);
        }
    }
    image->stamp();
    image->no_data = 0;
}

void c_img_2d::move_compo_to_alpha(c_img_2d* image)
{
    static const C_PCHAR name = "c_img_2d::move_compo_to_alpha";
    if (!four_channels(image, name, "%s() This image don't have alpha channel"))
        return;
    const INT32 w = image->width;
    img_rows_for(image->height, [&](INT32 r) {
        UINT8* p = row_at(image, r);
        for (INT32 x = 0; x < w; x++, p += 4) {
            // The first byte must be saved into alpha before the next line overwrites it with
            // white. It is red in RGBA and blue in BGRA.
            p[3] = p[0];
            p[0] = p[1] = p[2] = 255;
        }
    });
    image->stamp();
    image->no_data = 0;
}

void c_img_2d::compo_inverse(c_img_2d* image, INT32 channel)
{
    static const C_PCHAR name = "c_img_2d::compo_inverse";
    if (!eight_bit_usable(image, name))
        return;
    const INT32 n = image->channel_nb;
    // As an unsigned number a negative channel becomes very large, so this one comparison rejects
    // both ends of the range.
    if (static_cast<UINT32>(channel) >= static_cast<UINT32>(n)) {
        print_debug("This image don't have enough channel");
        return;
    }
    if (n < 1 || n > 4) {
        image->report_channel_nb(name, n);
        return;
    }
    for (INT32 r = 0; r < image->height; r++) {
        UINT8* p = row_at(image, r) + channel;
        // Flipping the bits of a byte equals 255 minus its value: 200 becomes 55. A second call
        // restores the image.
        for (INT32 x = 0; x < image->width; x++, p += n)
            *p = static_cast<UINT8>(~*p);
    }
    image->stamp();
    image->no_data = 0;
}

void c_img_2d::inverse(c_img_2d* image)
{
    static const C_PCHAR name = "c_img_2d::inverse";
    if (!eight_bit_usable(image, name))
        return;
    const INT32 n = image->channel_nb;
    if (n < 1 || n > 4) {
        image->report_channel_nb(name, n);
        return;
    }
    // With four channels the last one, alpha, is kept; images of one to three channels have all of
    // them inverted.
    const INT32 colours = n == 4 ? 3 : n;
    for (INT32 r = 0; r < image->height; r++) {
        UINT8* p = row_at(image, r);
        for (INT32 x = 0; x < image->width; x++, p += n)
            for (INT32 k = 0; k < colours; k++)
                p[k] = static_cast<UINT8>(~p[k]);
    }
    image->stamp();
    image->no_data = 0;
}

void c_img_2d::merge_channel_to_rgba(c_img_2d* image)
{
    static const C_PCHAR name = "c_img_2d::merge_channel_to_rgba";
    if (!eight_bit_usable(image, name))
        return;
    const INT32 n = image->channel_nb;
    // These three formats limit n to 1, 3 or 4, the cases the loop below tells apart.
    if (image->format != RED_INT8 && image->format != RGB_INT8 && image->format != RGBA_INT8) {
        debug_break("%s() %d channel unimplemented", name, n);
        image->report_format(name);
        return;
    }
    // Bytes in one plane, one per pixel. An RGB image of 640 x 480 has planes of 307200 bytes and
    // needs 921600 in all.
    const INT64 plane = static_cast<INT64>(image->width) * image->height;
    // The planes must lie inside the buffer.
    if (plane * n > static_cast<INT64>(image->data_size) && image->data_size != 0) {
        print_error("%s() %d planes of %lld bytes do not fit the image data of %u bytes", name, n,
                    static_cast<long long>(plane), image->data_size);
        return;
    }
    // The result needs its own buffer, because writing interleaved pixels over the planes would
    // destroy values not yet read. It takes 4 bytes a pixel whatever n is. If the allocation
    // fails, the image is left as it was.
    UINT8* out = static_cast<UINT8*>(mem::malloc_aligned(static_cast<UINT64>(plane) * 4, 0, name));
    if (out == nullptr)
        return;
    // The planes are read as tightly packed, one straight after the other, without using stride.
    const UINT8* in = image->data;
    for (INT64 i = 0; i < plane; i++) {
        UINT8* q = out + 4 * i;
        // Pixel i gathers byte i of each plane: in a 2 x 2 RGB image, pixel 1 takes bytes 1, 5 and
        // 9, and its alpha is set to 255.
        if (n == 4) {
            q[0] = in[i], q[1] = in[plane + i], q[2] = in[2 * plane + i], q[3] = in[3 * plane + i];
        } else if (n == 3) {
            q[0] = in[i], q[1] = in[plane + i], q[2] = in[2 * plane + i], q[3] = 255;
        } else {
            // A single plane is repeated in all four channels, alpha included.
            q[0] = q[1] = q[2] = q[3] = in[i];
        }
    }
    image->attach_data(out, static_cast<UINT32>(plane * 4), true);
}

void c_img_2d::fill_with_colorbar(c_img_2d* image)
{
    static const C_PCHAR name = "c_img_2d::fill_with_colorbar";
    static const UINT8 bars[8][4] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255},
                                     {0, 255, 0, 255},     {255, 0, 255, 255}, {255, 0, 0, 255},
                                     {0, 0, 255, 255},     {0, 0, 0, 255}};
    if (!pattern_usable(image, name))
        return;
    UINT8 pixels[8][16];
    INT32 size = 0;
    // The bars are converted once, before the pixel loops. The size depends on the image and not
    // on the colour, so the last one returned holds for all eight.
    for (INT32 k = 0; k < 8; k++)
        size = pattern_pixel(image, bars[k], pixels[k]);
    const FLOAT32 r = image->inv_width;
    for (INT32 y = 0; y < image->height; y++) {
        UINT8* p = row_at(image, y);
        for (INT32 x = 0; x < image->width; x++) {
            // Picks the bar under the pixel's centre, as (8x + 4) / width is 8 * (x + 0.5) /
            // width. At a width of 16, x = 1 gives 0.75 and bar 0, x = 2 gives 1.25 and bar 1.
            INT32 k = static_cast<INT32>(static_cast<FLOAT32>(8 * x + 4) * r);
            // Keeps a result rounded up at the right edge from indexing past the last bar.
            if (k > 7)
                k = 7;
            std::memcpy(p + static_cast<INT64>(size) * x, pixels[k], static_cast<size_t>(size));
        }
    }
}

void c_img_2d::fill_with_colorbar_grey(c_img_2d* image, INT32 steps)
{
    static const C_PCHAR name = "c_img_2d::fill_with_colorbar_grey";
    if (!pattern_usable(image, name))
        return;
    const INT32 n = steps == 0 ? 256 : steps;
    // One step: a single level, black.
    const INT32 divisor = n > 1 ? n - 1 : 1;
    // Rows above the middle get the ramp from black to white, the others its inverse. With an odd
    // height the extra row goes to the lower part: a height of 5 gives 2 and 3.
    const INT32 half = image->height / 2;
    // The grey depends only on the column, so the outer loop runs over x and each column's two
    // pixels are built once.
    for (INT32 x = 0; x < image->width; x++) {
        // With a width of 100 and 4 steps, x = 30 gives 1.2 and so level 1. Its grey is 1 * 255 /
        // 3 = 85 above and 170 below.
        const INT32 level = static_cast<INT32>(static_cast<FLOAT32>(x) * static_cast<FLOAT32>(n) *
                                               static_cast<FLOAT32>(1.0 / image->width));
        // Multiplying before the integer division matters: level / divisor on its own would be 0
        // for each level below the last.
        INT32 g = level * 255 / divisor;
        if (g > 255)
            g = 255;
        const UINT8 top_grey = static_cast<UINT8>(g);
        const UINT8 bottom_grey = static_cast<UINT8>(255 - g);
        const UINT8 top_colour[4] = {top_grey, top_grey, top_grey, 255};
        const UINT8 bottom_colour[4] = {bottom_grey, bottom_grey, bottom_grey, 255};
        UINT8 top[16], bottom[16];
        const INT32 size = pattern_pixel(image, top_colour, top);
        pattern_pixel(image, bottom_colour, bottom);
        for (INT32 y = 0; y < image->height; y++)
            std::memcpy(row_at(image, y) + static_cast<INT64>(size) * x, y < half ? top : bottom,
                        static_cast<size_t>(size));
    }
}

void c_img_2d::fill_with_2x2(c_img_2d* image, INT32 flags, const FLOAT32 colour_a[4], const FLOAT32 colour_b[4])
{
    static const C_PCHAR name = "c_img_2d::fill_with_2x2";
    if (!pattern_usable(image, name))
        return;
    auto bytes_of = [](const FLOAT32 c[4], UINT8 b[4]) {
        for (INT32 k = 0; k < 4; k++) {
            // A component of 0.5 becomes 128, and 1.0 gives 256, which is held at 255. Negative
            // values and NaN fail the test v > 0.0 and become 0, so the cast never sees a value
            // outside the byte range.
            const double v = c[k] * 256.0;
            b[k] = v > 0.0 ? static_cast<UINT8>(v < 255.0 ? v : 255.0) : 0;
        }
    };
    UINT8 bytes_a[4], bytes_b[4];
    bytes_of(colour_a, bytes_a);
    bytes_of(colour_b, bytes_b);
    UINT8 a[16], b[16];
    const INT32 size = pattern_pixel(image, bytes_a, a);
    pattern_pixel(image, bytes_b, b);
    for (INT32 y = 0; y < image->height; y++) {
        // Rows are counted from the bottom, so the last row is odd whatever the height.
        const bool odd = ((image->height - y) & 1) != 0;
        // Each flag bit selects colour_b for one cell of the 2 x 2 tile: 1 and 2 are the even and
        // odd columns of odd rows, 4 and 8 those of even rows. Flags of 9 give a checkerboard, 0
        // gives colour_a everywhere.
        const UINT8* even_col = (flags & (odd ? 1 : 4)) ? b : a;
        const UINT8* odd_col = (flags & (odd ? 2 : 8)) ? b : a;
        UINT8* p = row_at(image, y);
        for (INT32 x = 0; x < image->width; x++)
            std::memcpy(p + static_cast<INT64>(size) * x, (x & 1) ? odd_col : even_col, static_cast<size_t>(size));
    }
}
