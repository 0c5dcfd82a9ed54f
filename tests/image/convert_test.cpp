// The conversion entry and its 8-bit converters: dispatch by destination,
// fields, flips and offsets, red/blue order, the variants of each converter,
// the 16-bit grey and disparity windows, binary pixels, the keying table and
// the truncating half conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/print_probe.h"
#include "base/spy_fixture.h"
#include "image/convert/bitcon.h"
#include "image/convert/half.h"
#include "image/convert/imgcon.h"
#include "image/convert/img_conv.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "base/parallel.h"
#include "object/cpu.h"
#include "video/texture_flux_master.h"

namespace {

// Sets the variant switches for a scope and puts them back.
class switches {
public:
    switches(bool fast, bool sse3, bool parallel)
        : fast_(convert_to_rgb_fast), sse3_(convert_use_SSE3), parallel_(use_parallel)
    {
        convert_to_rgb_fast = fast;
        convert_use_SSE3 = sse3;
        use_parallel = parallel;
        if (g_cpu) {
            cpu_sse3_ = g_cpu->SSE3_use;
            g_cpu->SSE3_use = sse3;
        }
    }
    ~switches()
    {
        convert_to_rgb_fast = fast_;
        convert_use_SSE3 = sse3_;
        use_parallel = parallel_;
        if (g_cpu)
            g_cpu->SSE3_use = cpu_sse3_;
    }

private:
    bool fast_, sse3_, parallel_, cpu_sse3_ = false;
};

// A source buffer of rows of `row_bytes` bytes, each byte a function of its place.
std::vector<UINT8> pattern(INT32 rows, INT32 row_bytes, UINT32 seed = 7)
{
    std::vector<UINT8> v(static_cast<size_t>(rows) * row_bytes);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = static_cast<UINT8>((i * 37 + seed * 11 + (i >> 5)) & 0xFF);
    return v;
}

const UINT8* pixel(const c_img_2d& image, INT32 x, INT32 y)
{
    return image.data + y * image.stride + x * image.bytes_per_pixel;
}

TEST(HalfFloat, TruncatesTowardZeroAndKeepsSigns)
{
    const struct {
        FLOAT32 value;
        UINT16 bits;
    } cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},
        {65536.0f, 0x7C00},     // beyond the range: infinity
        {-1.0e6f, 0xFC00},
        {1.0e-9f, 0x0000},      // below the smallest denormal: zero
        {5.9604645e-8f, 0x0001},  // the smallest denormal
        {1.0009765f, 0x3C00},   // just below 1 + 2^-10 truncates to 1
        {0.33333334f, 0x3555},  // 0x3555.5 truncated, not rounded
        {INFINITY, 0x7C00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(half_conv::float_to_half(c.value), c.bits) << c.value;
    EXPECT_TRUE(std::isnan(half_conv::half_to_float(half_conv::float_to_half(NAN))));
    for (UINT32 bits : {0x3C00u, 0x0001u, 0x7BFFu, 0xC000u, 0x3555u})
        EXPECT_EQ(half_conv::float_to_half(half_conv::half_to_float(static_cast<UINT16>(bits))), bits);
}

TEST(ConvertDispatch, UnsupportedDestinationAndSource)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(4, 2, qvk::UYVY, "test"), 0);
    std::vector<UINT8> src = pattern(2, 16);
    st_img_conv request(4, 2, false);
    print_probe probe;
    EXPECT_FALSE(image.copy_from_src(src.data(), 16, qvk::RGBA_INT8, request, "test"));
    EXPECT_TRUE(probe.has("c_img_2d::copy_from_src(): copy to UYVY not supported"));

    // An unsupported source: the destination's name in the report, no stamp.
    c_img_2d grey;
    ASSERT_EQ(grey.set_format_and_alloc(4, 2, qvk::RED_INT8, "test"), 0);
    const UINT32 id = grey.unique_id;
    print_probe probe2;
    st_img_conv r2(4, 2, false);
    EXPECT_FALSE(grey.copy_from_src(src.data(), 16, qvk::UYVY, r2, "test"));
    EXPECT_TRUE(probe2.has("c_img_2d::copy_src_to_r8() not implemented with this format Red Int8"));
    EXPECT_EQ(grey.unique_id, id);
}

TEST(ConvertDispatch, OddFieldReadsOddRows)
{
    const INT32 w = 8, h = 240;
    std::vector<UINT8> src(static_cast<size_t>(w) * 2 * h);
    for (INT32 r = 0; r < 2 * h; r++)
        for (INT32 x = 0; x < w; x++)
            src[static_cast<size_t>(r) * w + x] = static_cast<UINT8>(r & 0xFF);
    for (bool parallel : {false, true}) {
        switches s(true, false, parallel);
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(w, h, qvk::RED_INT8, "test"), 0);
        st_img_conv request(w, h, false);
        request.one_field = 1;
        request.odd_field = 1;
        ASSERT_TRUE(image.copy_from_src(src.data(), w, qvk::RED_INT8, request, "test"));
        for (INT32 r = 0; r < h; r++)
            ASSERT_EQ(pixel(image, 0, r)[0], static_cast<UINT8>((2 * r + 1) & 0xFF)) << r;
        // The even field and a flip: source row 0 in the last image row.
        st_img_conv even(w, h, true);
        even.one_field = 1;
        ASSERT_TRUE(image.copy_from_src(src.data(), w, qvk::RED_INT8, even, "test"));
        EXPECT_EQ(pixel(image, 0, h - 1)[0], 0);
        EXPECT_EQ(pixel(image, 0, 0)[0], static_cast<UINT8>((2 * (h - 1)) & 0xFF));
    }
}

TEST(ConvertDispatch, RegionOffsetsAdvanceTheSource)
{
    // x = 3 in RGB 8-bit skips 9 bytes; y = 1 skips a row.
    std::vector<UINT8> src = pattern(3, 24);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(2, 2, qvk::RGB_INT8, "test"), 0);
    st_img_conv request(2, 2, false);
    request.x = 3;
    request.y = 1;
    ASSERT_TRUE(image.copy_from_src(src.data(), 24, qvk::RGB_INT8, request, "test"));
    EXPECT_EQ(0, std::memcmp(pixel(image, 0, 0), &src[24 + 9], 6));
    EXPECT_EQ(0, std::memcmp(pixel(image, 0, 1), &src[48 + 9], 6));
}

TEST(ConvertDispatch, RedBlueOrderOfThreeAndFourByteImages)
{
    const UINT8 rgba[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    const UINT8 rgb[6] = {1, 2, 3, 4, 5, 6};
    for (bool sse3 : {false, true})
        for (bool fast : {false, true}) {
            switches s(fast, sse3, false);
            // BGRA keeps its format and gets B, G, R, A from RGBA.
            c_img_2d bgra;
            ASSERT_EQ(bgra.set_format_and_alloc(2, 1, qvk::BGRA_INT8, "test"), 0);
            st_img_conv r1(2, 1, false);
            ASSERT_TRUE(bgra.copy_from_src(rgba, 8, qvk::RGBA_INT8, r1, "test"));
            EXPECT_EQ(bgra.format, qvk::BGRA_INT8);
            const UINT8 want_bgra[8] = {30, 20, 10, 40, 70, 60, 50, 80};
            EXPECT_EQ(0, std::memcmp(bgra.data, want_bgra, 8));
            // The same source into BGRA again (same order): copied as is.
            st_img_conv r1b(2, 1, false);
            ASSERT_TRUE(bgra.copy_from_src(bgra.data, 8, qvk::BGRA_INT8, r1b, "test"));
            EXPECT_EQ(0, std::memcmp(bgra.data, want_bgra, 8));

            // A BGR image filled from RGB says what its bytes are: they are
            // B, G, R, and the image is labelled BGR.
            c_img_2d bgr;
            ASSERT_EQ(bgr.set_format_and_alloc(2, 1, qvk::BGR_INT8, "test"), 0);
            st_img_conv r2(2, 1, false);
            ASSERT_TRUE(bgr.copy_from_src(rgb, 6, qvk::RGB_INT8, r2, "test"));
            const UINT8 want_bgr[6] = {3, 2, 1, 6, 5, 4};
            EXPECT_EQ(0, std::memcmp(bgr.data, want_bgr, 6));
            EXPECT_EQ(bgr.format, qvk::BGR_INT8);
            // From a BGR source the bytes are copied unchanged.
            st_img_conv r3(2, 1, false);
            ASSERT_TRUE(bgr.copy_from_src(rgb, 6, qvk::BGR_INT8, r3, "test"));
            EXPECT_EQ(0, std::memcmp(bgr.data, rgb, 6));
            EXPECT_EQ(bgr.format, qvk::BGR_INT8);
        }
}

TEST(ConvertDispatch, StampAndForcedAlpha)
{
    const FLOAT32 src[4] = {0.1f, 0.2f, 0.3f, 0.9f};
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(1, 1, qvk::RGBA_FP32, "test"), 0);
    const UINT32 id = image.unique_id;
    image.changed = 0;
    st_img_conv request(1, 1, false);
    request.force_alpha = 1;
    request.alpha_value = 0.5f;
    ASSERT_TRUE(image.copy_from_src(src, 16, qvk::RGBA_FP32, request, "test"));
    FLOAT32 out[4];
    std::memcpy(out, image.data, 16);
    EXPECT_EQ(out[0], 0.1f);
    EXPECT_EQ(out[3], 0.5f);
    EXPECT_EQ(image.changed, 1);
    EXPECT_NE(image.unique_id, id);
    EXPECT_EQ(image.no_data, 0);
}

TEST(ConvertDispatch, GreyLookupSkipsTheTailWithItsNotice)
{
    UINT8 lut[256];
    for (INT32 i = 0; i < 256; i++)
        lut[i] = static_cast<UINT8>(255 - i);
    std::vector<UINT8> src = pattern(2, 12);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(10, 2, qvk::RED_INT8, "test"), 0);
    std::memset(image.data, 0xAB, image.data_size);
    st_img_conv request(10, 2, false);
    request.lut = lut;
    print_probe probe;
    ASSERT_TRUE(image.copy_from_src(src.data(), 12, qvk::RED_INT8, request, "test"));
    EXPECT_EQ(probe.count("in bitcon::r8_to_r8_lut() the len 10 should be a multiple of 4,"), 2);
    EXPECT_EQ(probe.count("skipping last pixels."), 2);
    for (INT32 r = 0; r < 2; r++) {
        for (INT32 x = 0; x < 8; x++)
            EXPECT_EQ(pixel(image, x, r)[0], 255 - src[r * 12 + x]);
        EXPECT_EQ(pixel(image, 8, r)[0], 0xAB);
        EXPECT_EQ(pixel(image, 9, r)[0], 0xAB);
    }
}

TEST(ConvertDispatch, GreyFromColourAndLuma)
{
    const UINT8 white[3] = {255, 255, 255};
    const UINT8 colour[3] = {200, 100, 50};
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(1, 1, qvk::RED_INT8, "test"), 0);
    {
        switches s(false, false, false);
        st_img_conv r(1, 1, false);
        ASSERT_TRUE(image.copy_from_src(white, 4, qvk::RGB_INT8, r, "test"));
        EXPECT_EQ(image.data[0], 255);
        st_img_conv r2(1, 1, false);
        ASSERT_TRUE(image.copy_from_src(colour, 4, qvk::RGB_INT8, r2, "test"));
        EXPECT_EQ(image.data[0], (54 * 200 + 183 * 100 + 19 * 50) >> 8);
        st_img_conv r3(1, 1, false);
        ASSERT_TRUE(image.copy_from_src(colour, 4, qvk::BGR_INT8, r3, "test"));
        EXPECT_EQ(image.data[0], (54 * 50 + 183 * 100 + 19 * 200) >> 8);
    }
    // Luma bytes of packed 4:2:2: even bytes for YUV 4:2:2, odd for HDYC.
    const UINT8 yuv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    c_img_2d grey;
    ASSERT_EQ(grey.set_format_and_alloc(4, 1, qvk::RED_INT8, "test"), 0);
    st_img_conv r4(4, 1, false);
    ASSERT_TRUE(grey.copy_from_src(yuv, 8, qvk::YUV_422, r4, "test"));
    EXPECT_EQ(0, std::memcmp(grey.data, "\x01\x03\x05\x07", 4));
    st_img_conv r5(4, 1, false);
    ASSERT_TRUE(grey.copy_from_src(yuv, 8, qvk::HDYC, r5, "test"));
    EXPECT_EQ(0, std::memcmp(grey.data, "\x02\x04\x06\x08", 4));
}

// Packed 4:2:2 into RGBA or BGRA through the row converters (the kit path
// off): with a table the alpha of every pixel is the table's entry at the
// pixel's luma, whatever the request's alpha says, in both destination
// orders, both byte orders of the source, plain and fast, flipped or not.
TEST(ConvertDispatch, PackedYuvRowsTakeTheirAlphaFromTheTable)
{
    UINT8 lut[256];
    for (INT32 i = 0; i < 256; i++)
        lut[i] = static_cast<UINT8>(255 - i);
    const bool saved_sse = convert_use_SSE;
    convert_use_SSE = false;
    const INT32 w = 6, h = 3;
    std::vector<UINT8> src = pattern(h, 2 * w);
    for (qvk::PIXEL_FORMAT destination : {qvk::RGBA_INT8, qvk::BGRA_INT8})
        for (qvk::PIXEL_FORMAT source : {qvk::YUV_422, qvk::UYVY, qvk::HDYC, qvk::YVYU})
            for (bool fast : {false, true})
                for (bool flip : {false, true}) {
                    switches s(fast, false, false);
                    c_img_2d image;
                    ASSERT_EQ(image.set_format_and_alloc(w, h, destination, "test"), 0);
                    st_img_conv request(w, h, flip);
                    request.alpha = 200;
                    request.lut = lut;
                    ASSERT_TRUE(image.copy_from_src(src.data(), 2 * w, source, request, "test"));
                    const bool bgra = destination == qvk::BGRA_INT8;
                    for (INT32 y = 0; y < h; y++)
                        for (INT32 x = 0; x < w; x++) {
                            const UINT8* p = pixel(image, x, y);
                            const INT32 red = bgra ? p[2] : p[0], blue = bgra ? p[0] : p[2];
                            EXPECT_EQ(p[3], lut[(54 * red + 183 * p[1] + 19 * blue) >> 8])
                                << "destination " << destination << " source " << source << " fast " << fast
                                << " flip " << flip << " at " << x << "," << y;
                        }
                }
    convert_use_SSE = saved_sse;
}

using ConvertRanges = Spy;

// The packed 4:2:2 rows run inside a range named by their routine, and the
// keying step in one more: the routine's name opens once for the routine,
// once for the rows and once for the keying; every range is closed.
TEST_F(ConvertRanges, PackedRowsAndTheirKeyingAreRangesOfTheirRoutine)
{
    UINT8 lut[256] = {};
    const bool saved_sse = convert_use_SSE;
    convert_use_SSE = false;
    const INT32 w = 4, h = 2;
    const std::vector<UINT8> src = pattern(h, 2 * w);
    const struct {
        qvk::PIXEL_FORMAT destination;
        const char* routine;
        bool keyed;
        int routine_ranges;
    } rows[] = {{qvk::RGBA_INT8, "c_img_2d::copy_src_to_rgba8", false, 2},
                {qvk::RGBA_INT8, "c_img_2d::copy_src_to_rgba8", true, 3},
                {qvk::BGRA_INT8, "c_img_2d::copy_src_to_bgra8", false, 2}};
    start_fakes(true, false);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.routine + std::string(r.keyed ? " keyed" : ""));
        switches s(false, false, false);
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(w, h, r.destination, "test"), 0);
        st_img_conv request(w, h, false);
        if (r.keyed)
            request.lut = lut;
        fake_calls.clear();
        ASSERT_TRUE(image.copy_from_src(src.data(), 2 * w, qvk::YUV_422, request, "test"));
        int named = 0, open = 0;
        for (const fake_call& call : fake_calls) {
            if (call.kind == 'P')
                open++, named += call.message == r.routine;
            else if (call.kind == 'p')
                open--;
        }
        EXPECT_EQ(named, r.routine_ranges);
        EXPECT_EQ(open, 0);
    }
    convert_use_SSE = saved_sse;
}

TEST(Converters, RgbToRgbaVariantsGiveTheSameBytes)
{
    const INT32 w = 37, h = 3, sstride = 112;
    std::vector<UINT8> src = pattern(h, sstride);
    for (UINT8 swap : {0, 1}) {
        std::vector<UINT8> reference;
        for (INT32 variant = 0; variant < 4; variant++) {
            const bool sse3 = variant >= 2;
            const bool fast = variant % 2 == 1;
            switches s(fast, sse3, variant == 3);
            std::vector<UINT8> dst(static_cast<size_t>(h) * w * 4, 0);
            st_img_conv request(w, h, false);
            request.swap_rb = swap;
            request.alpha = 77;
            EXPECT_TRUE(imgcon::rgb8_to_rgba8(src.data(), sstride, dst.data(), w * 4, request));
            if (variant == 0) {
                reference = dst;
                for (INT32 r = 0; r < h; r++)
                    for (INT32 i = 0; i < w; i++) {
                        const UINT8* sp = &src[r * sstride + 3 * i];
                        const UINT8* dp = &dst[(r * w + i) * 4];
                        EXPECT_EQ(dp[0], swap ? sp[2] : sp[0]);
                        EXPECT_EQ(dp[1], sp[1]);
                        EXPECT_EQ(dp[2], swap ? sp[0] : sp[2]);
                        EXPECT_EQ(dp[3], 77);
                    }
            } else {
                EXPECT_EQ(dst, reference) << "variant " << variant << " swap " << int(swap);
            }
        }
    }
    // With a table the alpha is the table entry of the luma.
    UINT8 lut[256];
    for (INT32 i = 0; i < 256; i++)
        lut[i] = static_cast<UINT8>(i / 2);
    const UINT8 one[3] = {200, 100, 50};
    UINT8 out[4];
    st_img_conv request(1, 1, false);
    request.lut = lut;
    imgcon::rgb8_to_rgba8(one, 4, out, 4, request);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[3], lut[(54 * 200 + 183 * 100 + 19 * 50) >> 8]);
}

TEST(Converters, BgrToRgbVariantsStayInsideTheRow)
{
    for (INT32 w : {1, 2, 5, 17, 37}) {
        std::vector<UINT8> src = pattern(2, 3 * w + 4);
        std::vector<UINT8> reference;
        for (INT32 variant = 0; variant < 3; variant++) {
            // One guard byte after each row must stay.
            std::vector<UINT8> dst(static_cast<size_t>(2) * (3 * w + 1), 0xEE);
            st_img_conv request(w, 2, false);
            if (variant == 0)
                imgcon::bgr8_to_rgb8(src.data(), 3 * w + 4, dst.data(), 3 * w + 1, request);
            else if (variant == 1)
                imgcon::bgr8_to_rgb8_fast(src.data(), 3 * w + 4, dst.data(), 3 * w + 1, request);
            else
                imgcon::bgr8_to_rgb8_sse3(src.data(), 3 * w + 4, dst.data(), 3 * w + 1, request);
            EXPECT_EQ(dst[3 * w], 0xEE) << w;
            if (variant == 0) {
                reference = dst;
                EXPECT_EQ(dst[0], src[2]);
                EXPECT_EQ(dst[2], src[0]);
            } else {
                EXPECT_EQ(dst, reference) << "width " << w << " variant " << variant;
            }
        }
    }
}

TEST(Converters, SixteenBitGreyWindow)
{
    const UINT16 values[] = {16319, 16320, 32639, 48959, 65280, 0};
    std::vector<UINT8> src(sizeof values);
    std::memcpy(src.data(), values, sizeof values);
    UINT32 out[6];
    st_img_conv request(6, 1, false);
    request.grey_low = 0.25f;
    request.grey_high = 0.75f;
    request.alpha = 200;
    {
        switches s(false, false, false);
        imgcon::r16_to_rgba8(src.data(), 12, reinterpret_cast<UINT8*>(out), 24, request);
    }
    EXPECT_EQ(out[0], 0x7F0000FFu);  // at the low end: red
    EXPECT_EQ(out[1], 0xC8000000u);  // grey level 0 with the request alpha
    EXPECT_EQ(out[2], 0xC8000000u | 127u * 0x010101u);
    EXPECT_EQ(out[3], 0x7F00FF00u);  // at the high end: green
    EXPECT_EQ(out[4], 0u);           // from 0xFF00: transparent black
    // The fast switch codes the window in black and white.
    request.grey_low = 0.0f;
    request.grey_high = 1.0f;
    const UINT16 fast_values[] = {65279, 0, 32768, 0xFF00};
    std::memcpy(src.data(), fast_values, sizeof fast_values);
    request.width = 4;
    {
        switches s(true, false, false);
        imgcon::r16_to_rgba8(src.data(), 12, reinterpret_cast<UINT8*>(out), 24, request);
    }
    EXPECT_EQ(out[0], 0xC8FFFFFFu);
    EXPECT_EQ(out[1], 0xC8000000u);
    EXPECT_EQ(out[2] & 0xFF, 128u);
    EXPECT_EQ(out[3], 0xC8FFFFFFu);
}

// The fast black-and-white coding tests the window's low end first: values at
// or below it are black even where they also reach the high end.
TEST(Converters, SixteenBitGreyFastWindowEnds)
{
    struct end_case {
        FLOAT32 low, high;
        UINT16 value;
        UINT32 want;
    };
    const end_case cases[] = {
        {0.5f, 0.5f, 32639, 0xC8000000u},   // at both ends: black
        {0.5f, 0.5f, 32640, 0xC8FFFFFFu},   // above them: white
        {0.75f, 0.25f, 16319, 0xC8000000u}, // crossed ends, below the low one
        {0.75f, 0.25f, 48959, 0xC8000000u}, // crossed ends, at the low one
        {0.75f, 0.25f, 48960, 0xC8FFFFFFu}, // crossed ends, above the low one
        {0.75f, 0.25f, 0xFF00, 0xC8FFFFFFu},
        {0.0f, 1.0f, 0, 0xC8000000u},
        {0.0f, 1.0f, 65279, 0xC8FFFFFFu},
    };
    for (const end_case& c : cases) {
        const UINT16 values[2] = {c.value, c.value};
        UINT32 out[2] = {0x12345678u, 0x12345678u};
        bitcon::r16_to_rgba8_fast(reinterpret_cast<const UINT8*>(values), reinterpret_cast<UINT8*>(out), 2, c.low,
                                  c.high, 200);
        EXPECT_EQ(out[0], c.want) << "window " << c.low << ".." << c.high << " value " << c.value;
        EXPECT_EQ(out[1], c.want) << "window " << c.low << ".." << c.high << " value " << c.value;
    }
}

// The four-byte copy's profiling ranges: the plain red/blue exchange runs in
// a second range of the routine's name inside the first; the unchanged copy
// (one block) in none of the converters' own.
TEST(Converters, FourByteCopyRanges)
{
    struct range_case {
        C_PCHAR name;
        UINT8 swap_rb;
        std::vector<std::string> want;
    };
    const range_case cases[] = {
        {"plain exchange", 1, {"imgcon::bgra8_to_rgba8", "imgcon::bgra8_to_rgba8"}},
        {"unchanged copy", 0, {"imgcon::bgra8_to_rgba8"}},
    };
    const bool sse2_was = convert_use_SSE2;
    convert_use_SSE2 = false;
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    nsight_active = true;
    spy::update_switches();
    for (const range_case& c : cases) {
        switches s(false, false, false);
        const UINT8 source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        UINT8 destination[8] = {};
        st_img_conv request(2, 1, false);
        request.swap_rb = c.swap_rb;
        fake_calls.clear();
        EXPECT_FALSE(imgcon::bgra8_to_rgba8(source, 8, destination, 8, request)) << c.name;
        std::vector<std::string> pushed;
        INT32 depth = 0;
        for (const fake_call& call : fake_calls) {
            if (call.kind == 'P') {
                if (call.message.rfind("imgcon::", 0) == 0)
                    pushed.push_back(call.message);
                depth++;
            } else if (call.kind == 'p') {
                depth--;
            }
        }
        EXPECT_EQ(depth, 0) << c.name << ": every range is closed";
        EXPECT_EQ(pushed, c.want) << c.name;
        const UINT8 swapped[8] = {3, 2, 1, 4, 7, 6, 5, 8};
        EXPECT_EQ(0, std::memcmp(destination, c.swap_rb ? swapped : source, 8)) << c.name;
    }
    nsight_active = false;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
    convert_use_SSE2 = sse2_was;
}

TEST(Converters, BinaryRows)
{
    const UINT8 bits[2] = {0xB0, 0xC0};  // 0b10110000, 0b11000000
    UINT8 out[10];
    st_img_conv request(10, 1, false);
    imgcon::binary_to_r8(bits, 2, out, 10, request);
    const UINT8 want[10] = {255, 0, 255, 255, 0, 0, 0, 0, 255, 255};
    EXPECT_EQ(0, std::memcmp(out, want, 10));
}

// Grey to RGBA on a width that is not a multiple of 4: every pixel is
// converted, by each form (through a table, word stores, byte stores), and
// nothing is said.
TEST(Converters, GreyToRgbaConvertsEveryPixelOfAnyWidth)
{
    struct grey_case {
        const char* name;
        bool table;
        bool fast;
    };
    const grey_case cases[] = {{"table", true, false}, {"word stores", false, true}, {"byte stores", false, false}};
    UINT8 lut[256];
    for (int i = 0; i < 256; i++)
        lut[i] = static_cast<UINT8>(255 - i);
    const UINT8 grey[2][8] = {{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}, {7, 8, 9, 10, 11, 12, 0xEE, 0xEE}};
    for (const grey_case& c : cases) {
        SCOPED_TRACE(c.name);
        UINT8 rgba[2][24];
        std::memset(rgba, 0x55, sizeof rgba);
        st_img_conv r6(6, 2, false);
        r6.alpha = 9;
        if (c.table)
            r6.lut = lut;
        {
            switches s(c.fast, false, false);
            print_probe probe;
            imgcon::r8_to_rgba8(&grey[0][0], 8, &rgba[0][0], 24, r6);
            EXPECT_FALSE(probe.has("should be a multiple of 4"));
        }
        for (int row = 0; row < 2; row++)
            for (int x = 0; x < 6; x++) {
                const UINT8 v = c.table ? lut[grey[row][x]] : grey[row][x];
                const UINT8 a = c.table ? 255 : 9;
                const UINT8* p = &rgba[row][4 * x];
                EXPECT_EQ(p[0], v) << row << " " << x;
                EXPECT_EQ(p[1], v) << row << " " << x;
                EXPECT_EQ(p[2], v) << row << " " << x;
                EXPECT_EQ(p[3], a) << row << " " << x;
            }
    }
}

TEST(Converters, StridedCopy)
{
    std::vector<UINT8> src = pattern(3, 8);
    // Equal strides: one block, padding included.
    std::vector<UINT8> same(24, 0);
    imgcon::memcpy_image(src.data(), 8, same.data(), 8, 3);
    EXPECT_EQ(same, src);
    // A negative destination stride: the last source row lands first.
    std::vector<UINT8> flipped(18, 0);
    imgcon::memcpy_image(src.data(), 8, flipped.data() + 12, -6, 3);
    EXPECT_EQ(0, std::memcmp(flipped.data(), &src[16], 6));
    EXPECT_EQ(0, std::memcmp(flipped.data() + 12, &src[0], 6));
}

TEST(KeyingTable, LinearRampStepAndInversion)
{
    incrust_levels levels;
    levels.low = 0.2f;
    levels.high = 0.2f;
    levels.update_lut();
    EXPECT_EQ(levels.table[51], 0);
    EXPECT_EQ(levels.table[52], 255);
    EXPECT_EQ(levels.table[255], 255);
    // gain = bias = 0.5: a linear ramp between low and high.
    levels.low = 0.0f;
    levels.high = 1.0f;
    levels.update_lut();
    for (INT32 i = 0; i < 256; i += 51)
        EXPECT_NEAR(levels.table[i], i, 1) << i;
    levels.invert = 1;
    levels.update_lut();
    EXPECT_EQ(levels.table[0], 255);
    EXPECT_EQ(levels.table[255], 0);
}

}  // namespace
