// Row converters of YUV sources, the SIMD variants of the four-byte
// converters against the plain paths, the half-float and float converters,
// the conversions to 8-bit, the pixel-conversion kit and its path through the
// conversion entry, and rows over worker threads.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "image/convert/color.h"
#include "image/convert/bitcon.h"
#include "image/convert/conv_rows.h"
#include "image/convert/half.h"
#include "image/convert/imgcon.h"
#include "image/convert/img_conv.h"
#include "image/convert/pixfc.h"
#include "image/img_2d.h"
#include "base/parallel.h"
#include "object/cpu.h"
#include "video/texture_flux_master.h"

namespace {

// The process CPU object (its flags decide the variants with the switches).
c_cpu& cpu()
{
    // The pointer returned by new is dropped: the return below reads g_cpu, so the constructor
    // itself has to put the object there. Later calls find g_cpu set and create nothing.
    if (!g_cpu)
        new c_cpu();
    return *g_cpu;
}

// Sets every Convert switch and CPU flag for a scope and puts them back.
class variant_scope {
public:
    // The current values are captured in the initialiser list, before the body changes them. The
    // SSSE3, SSE4.1, AVX2 and AVX-512 flags are left alone, so a test that cares about those
    // widths sets and restores them itself.
    variant_scope(bool fast, bool sse, bool sse2, bool sse3, bool parallel = false)
        : saved_{convert_to_rgb_fast, convert_use_SSE, convert_use_SSE2, convert_use_SSE3, use_parallel},
          cpu_{cpu().SSE_use, cpu().SSE2_use, cpu().SSE3_use}, bt_(convert_yuv_bt_conv)
    {
        // A fixed value keeps the flags and converter names that the kit tests expect independent
        // of earlier settings. A test that wants another value assigns it after making the scope.
        convert_yuv_bt_conv = 0;
        convert_to_rgb_fast = fast;
        // With all three Convert switches on, the CPU flags set next are what tell one variant
        // from another.
        convert_use_SSE = convert_use_SSE2 = convert_use_SSE3 = true;
        cpu().SSE_use = sse;
        cpu().SSE2_use = sse2;
        cpu().SSE3_use = sse3;
        use_parallel = parallel;
    }
    ~variant_scope()
    {
        // The indexes follow the order of the constructor's initialiser: fast, SSE, SSE2, SSE3,
        // parallel. A switch added to one list needs the same place in the other. Nested scopes
        // unwind correctly because the inner one is destroyed first.
        convert_to_rgb_fast = saved_[0];
        convert_use_SSE = saved_[1];
        convert_use_SSE2 = saved_[2];
        convert_use_SSE3 = saved_[3];
        use_parallel = saved_[4];
        cpu().SSE_use = cpu_[0];
        cpu().SSE2_use = cpu_[1];
        cpu().SSE3_use = cpu_[2];
        convert_yuv_bt_conv = bt_;
    }

private:
    bool saved_[5];
    bool cpu_[3];
    UINT32 bt_;
};

// The seed is fixed by the caller and the mt19937 sequence is set by the standard, so a failing
// row can be produced again. Each byte is the low byte of one 32-bit draw.
std::vector<UINT8> random_bytes(size_t n, UINT32 seed)
{
    std::mt19937 gen(seed);
    std::vector<UINT8> v(n);
    for (UINT8& b : v)
        b = static_cast<UINT8>(gen());
    return v;
}

UINT16 bits_of(FLOAT32 f)
{
    return half_conv::float_to_half(f);
}

// Builds a float from its exact bits, which is how the tests below make NaNs with a chosen
// payload. The memcpy avoids reading an integer through a float pointer.
FLOAT32 float_of_bits(UINT32 b)
{
    FLOAT32 f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Checks the fixed-point tables at their ends and around their zero points. The YUV entries tested
// are whole colour steps times 256: 65280 is 255 x 256, and -4608 is -18 x 256.
TEST(ColourTables, EntriesOfTheEdges)
{
    using namespace qvk::color;
    // The entries are read directly below, without a converter in between, so the tables are set
    // up first.
    qvk::color::c_init();
    // Luma 0 lies 16 below black: (0 - 16) x 255 / 219 is about -18.6, held as -18 steps. Entries
    // may therefore be negative or pass 255 x 256, and a converter has to clamp the sum.
    EXPECT_EQ(tab_yuv_y[0], -4608);
    EXPECT_EQ(tab_yuv_y[16], 0);
    EXPECT_EQ(tab_yuv_y[235], 65280);
    EXPECT_EQ(tab_yuv_u_b[0], -65792);
    EXPECT_EQ(tab_yuv_u_b[255], 65536);
    EXPECT_EQ(tab_yuv_u_g[0], 12800);
    // Chroma this near the neutral 128 moves green by less than a whole step, so five neighbouring
    // entries are 0, not just the one for 128.
    for (INT32 v = 127; v <= 131; v++)
        EXPECT_EQ(tab_yuv_u_g[v], 0) << v;
    EXPECT_EQ(tab_yuv_v_g[128], 0);
    EXPECT_EQ(tab_yuv_v_g[129], 0);
    // 46665 is 183 x 255, so unlike the YUV entries this one is no multiple of 256. The three grey
    // entries for 255 have to add up to at least 65280, or white would come out as 254 after the
    // shift.
    EXPECT_EQ(tab_grey8_g[255], 46665);
    EXPECT_EQ((tab_grey8_r[255] + tab_grey8_g[255] + tab_grey8_b[255]) >> 8, 255);
}

TEST(PackedYuv, KnownPixelsAndFastEqualsSlowForEveryGroup)
{
    // A UYVY group is U, Y0, V, Y1 and gives two pixels that share the chroma. Here U and V are
    // the neutral 128, with luma 16 (black) and then 235 (white).
    const UINT8 black_white[4] = {128, 16, 128, 235};
    UINT8 out[8];
    bitcon::uyvy_to_bgra8_slow(black_white, out, 2, 255);
    const UINT8 expect_bw[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(out, expect_bw, 8), 0);
    // Only U is off neutral, so red stays at what luma 128 gives alone, (128 - 16) x 255 / 219 =
    // 130. Blue passes 255 and is clamped, and green drops to 81.
    const UINT8 blue[4] = {255, 128, 128, 128};
    bitcon::uyvy_to_bgra8_slow(blue, out, 2, 255);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 81);
    EXPECT_EQ(out[2], 130);
    const UINT8 red[4] = {128, 128, 255, 128};
    bitcon::uyvy_to_bgra8_fast(red, out, 2, 255);
    EXPECT_EQ(out[0], 130);
    EXPECT_EQ(out[1], 28);
    EXPECT_EQ(out[2], 255);

    // Every group of four bytes, walked with a stride that reaches all
    // values of each byte: the fast form gives the slow form's bytes, RGBA
    // is BGRA with bytes 0 and 2 exchanged, YUYV is UYVY reordered.
    UINT32 mismatches = 0;
    // The counter has 64 bits because a 32-bit one would wrap before reaching 2^32 and the loop
    // would not end. A step of 4099 makes about 1.05 million groups, and since it is 4096 + 3 the
    // low byte changes every time.
    for (UINT64 n = 0; n < (1ull << 32); n += 4099) {
        const UINT32 g = static_cast<UINT32>(n);
        UINT8 s[4];
        std::memcpy(s, &g, 4);
        // Each pair of bytes is exchanged, U Y0 V Y1 to Y0 U Y1 V, so both layouts describe the
        // same two pixels.
        const UINT8 yuyv[4] = {s[1], s[0], s[3], s[2]};
        UINT8 a[8], b[8], c[8], d[8];
        bitcon::uyvy_to_bgra8_slow(s, a, 2, 200);
        bitcon::uyvy_to_bgra8_fast(s, b, 2, 200);
        bitcon::yuyv_to_rgba8_slow(yuyv, c, 2, 200);
        bitcon::yuyv_to_rgba8_fast(yuyv, d, 2, 200);
        // Differences are counted and checked once after the loop, so a broken converter gives one
        // failure instead of up to a million messages. Alpha is part of the eight bytes compared.
        mismatches += std::memcmp(a, b, 8) != 0;
        mismatches += std::memcmp(c, d, 8) != 0;
        for (INT32 k = 0; k < 2; k++)
            mismatches += a[4 * k] != c[4 * k + 2] || a[4 * k + 2] != c[4 * k] || a[4 * k + 1] != c[4 * k + 1];
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(PackedYuv, BlockPathsEqualTheTableFormOnLongRows)
{
    // The AVX2 and the 16-byte block paths (when the processor has them) and
    // the scalar rows.
    const bool saved_avx2 = cpu().AVX2_use;
    const bool saved_sse4 = cpu().SSE4_1_use;
    const bool saved_ssse3 = cpu().SSSE3_use;
    // Each pass turns on one vector width and turns the other off. On a processor without that
    // width the flag stays false, so the pass runs a narrower path under the same label and still
    // has to agree.
    for (INT32 width : {2, 1, 0}) {
        cpu().AVX2_use = width == 2 && cpu().AVX2_has;
        cpu().SSE4_1_use = width == 1 && cpu().SSE4_1_has;
        cpu().SSSE3_use = width == 1 && cpu().SSSE3_has;
        SCOPED_TRACE(width == 2 ? "AVX2" : width == 1 ? "SSE4" : "scalar");
        // Rows of 1027 groups (the block part and a tail) walking the group
        // values as above.
        const INT32 groups = 1027;
        // 1027 is 1024 + 3, so blocks of any power-of-two size up to 1024 groups leave three
        // groups, six pixels, for the tail code.
        std::vector<UINT8> row(4 * groups);
        std::vector<UINT8> a(8 * groups), b(8 * groups);
        typedef void (*fn)(const UINT8*, UINT8*, INT32, UINT8);
        const fn pairs[][2] = {
            {bitcon::uyvy_to_bgra8_slow, bitcon::uyvy_to_bgra8_fast},
            {bitcon::uyvy_to_rgba8_slow, bitcon::uyvy_to_rgba8_fast},
            {bitcon::yuyv_to_bgra8_slow, bitcon::yuyv_to_bgra8_fast},
            {bitcon::yuyv_to_rgba8_slow, bitcon::yuyv_to_rgba8_fast},
        };
        UINT64 n = 0;
        INT32 rows_with_difference = 0;
        while (n < (1ull << 32)) {
            // n runs on from row to row, so together the rows walk the whole range. The last row
            // is filled completely even when n passes 2^32; the cast below then wraps to small
            // values, which are valid groups too.
            for (INT32 g = 0; g < groups; g++, n += 4099) {
                const UINT32 value = static_cast<UINT32>(n);
                std::memcpy(&row[4 * g], &value, 4);
            }
            for (const auto& p : pairs) {
                // The length counts pixels, two for each group, not bytes. The same alpha goes to
                // both forms, since whole rows are compared, alpha included.
                p[0](row.data(), a.data(), 2 * groups, 31);
                p[1](row.data(), b.data(), 2 * groups, 31);
                rows_with_difference += a != b;
            }
        }
        EXPECT_EQ(rows_with_difference, 0);

        // Every U, V pair with every luma in a row of 128 groups: all 2^24
        // colours through the block path.
        std::vector<UINT8> uv_row(4 * 128);
        std::vector<UINT8> c(8 * 128), d(8 * 128);
        INT32 differences = 0;
        for (INT32 u = 0; u < 256; u++)
            for (INT32 v = 0; v < 256; v++) {
                // Group g carries lumas 2g and 2g + 1, from 0 and 1 up to 254 and 255, so one row
                // holds every luma once for its U, V pair. The 256 x 256 pairs then make the 2^24
                // colours.
                for (INT32 g = 0; g < 128; g++) {
                    uv_row[4 * g] = static_cast<UINT8>(u);
                    uv_row[4 * g + 1] = static_cast<UINT8>(2 * g);
                    uv_row[4 * g + 2] = static_cast<UINT8>(v);
                    uv_row[4 * g + 3] = static_cast<UINT8>(2 * g + 1);
                }
                bitcon::uyvy_to_bgra8_slow(uv_row.data(), c.data(), 256, 255);
                bitcon::uyvy_to_bgra8_fast(uv_row.data(), d.data(), 256, 255);
                differences += c != d;
            }
        EXPECT_EQ(differences, 0);
    }
    // The flags are put back by hand, which works because the checks above are EXPECTs and do not
    // leave the test. An ASSERT added in the loop would return early and leave the flags changed
    // for later tests.
    cpu().AVX2_use = saved_avx2;
    cpu().SSE4_1_use = saved_sse4;
    cpu().SSSE3_use = saved_ssse3;
}

// The YUYV converters serve as the reference: the same random pixels are stored in both orders and
// each pair of functions has to give identical rows.
TEST(PackedYuv, YvyuIsYuyvWithItsChromaInTheOtherOrder)
{
    // Y0 V Y1 U converts as Y0 U Y1 V does, at every vector width, in every
    // form and both orders.
    const bool saved_avx2 = cpu().AVX2_use;
    const bool saved_sse4 = cpu().SSE4_1_use;
    const bool saved_ssse3 = cpu().SSSE3_use;
    const INT32 groups = 1027;
    const std::vector<UINT8> yuyv = random_bytes(4 * groups, 11);
    std::vector<UINT8> yvyu = yuyv;
    // Bytes 1 and 3 hold the chroma and change places, while the lumas in bytes 0 and 2 stay.
    for (INT32 g = 0; g < groups; g++)
        std::swap(yvyu[4 * g + 1], yvyu[4 * g + 3]);
    typedef void (*fn)(const UINT8*, UINT8*, INT32, UINT8);
    typedef void (*keyed_fn)(const UINT8*, UINT8*, INT32, const st_img_threshold&, UINT8);
    const fn pairs[][2] = {
        {bitcon::yuyv_to_bgra8_slow, bitcon::yvyu_to_bgra8_slow},
        {bitcon::yuyv_to_rgba8_slow, bitcon::yvyu_to_rgba8_slow},
        {bitcon::yuyv_to_bgra8_fast, bitcon::yvyu_to_bgra8_fast},
        {bitcon::yuyv_to_rgba8_fast, bitcon::yvyu_to_rgba8_fast},
    };
    const keyed_fn keyed[][2] = {
        {bitcon::yuyv_to_bgra8_fast_threshold, bitcon::yvyu_to_bgra8_fast_threshold},
        {bitcon::yuyv_to_rgba8_fast_threshold, bitcon::yvyu_to_rgba8_fast_threshold},
    };
    // The level is the first field. 0.3 is low enough that random lumas fall on both sides of it,
    // so kept and keyed-out pixels are both compared.
    const st_img_threshold t{0.3f, 1.0f, 0.0f};
    for (INT32 width : {2, 1, 0}) {
        cpu().AVX2_use = width == 2 && cpu().AVX2_has;
        cpu().SSE4_1_use = width == 1 && cpu().SSE4_1_has;
        cpu().SSSE3_use = width == 1 && cpu().SSSE3_has;
        SCOPED_TRACE(width == 2 ? "AVX2" : width == 1 ? "SSE4" : "scalar");
        std::vector<UINT8> a(8 * groups), b(8 * groups);
        for (size_t i = 0; i < std::size(pairs); i++) {
            pairs[i][0](yuyv.data(), a.data(), 2 * groups, 31);
            pairs[i][1](yvyu.data(), b.data(), 2 * groups, 31);
            EXPECT_TRUE(a == b) << "form " << i;
        }
        for (size_t i = 0; i < std::size(keyed); i++) {
            keyed[i][0](yuyv.data(), a.data(), 2 * groups, t, 31);
            keyed[i][1](yvyu.data(), b.data(), 2 * groups, t, 31);
            EXPECT_TRUE(a == b) << "keyed form " << i;
        }
    }
    cpu().AVX2_use = saved_avx2;
    cpu().SSE4_1_use = saved_sse4;
    cpu().SSSE3_use = saved_ssse3;
    // Studio-range red (Y 81, U 90, V 240) in the YVYU order is red.
    const UINT8 red[4] = {81, 240, 81, 90};
    UINT8 out[8];
    bitcon::yvyu_to_rgba8_slow(red, out, 2, 255);
    EXPECT_GE(out[0], 250);
    EXPECT_LE(out[1], 5);
    EXPECT_LE(out[2], 5);
}

TEST(PackedYuv, KeyedLevelAndTheLengthNotice)
{
    // The level becomes trunc(0.5 x 255) = 127, or 127 x 256 = 32512 in the converter's fixed
    // point. Luma 125 gives (125 - 16) x 298 = 32482, which is not above it, and luma 126 gives
    // 32780, which is. The key thus splits two neighbouring lumas inside one group.
    const st_img_threshold t{0.5f, 1.0f, 0.0f};
    const UINT8 src[4] = {128, 125, 128, 126};
    UINT8 out[8];
    std::memset(out, 0xAA, 8);
    bitcon::uyvy_to_bgra8_fast_threshold(src, out, 2, t, 255);
    // A pixel that is keyed out is written as four zero bytes, alpha included. It is not skipped:
    // the 0xAA fill would show that.
    const UINT8 zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, zero, 4), 0);  // 32482 <= 32512
    EXPECT_EQ(out[7], 255);                   // 32780 > 32512
    EXPECT_EQ(out[4], 128);                   // 32780 >> 8

    // Five pixels take 10 source bytes and 20 destination bytes, but a group yields two pixels, so
    // only four are converted. The 0xEE fill tells written bytes from untouched ones: byte 12
    // starts the fourth pixel and byte 16 the fifth.
    std::vector<UINT8> row(10, 128), dst(20, 0xEE);
    print_probe probe;
    bitcon::yuyv_to_rgba8_slow(row.data(), dst.data(), 5, 255);
    EXPECT_TRUE(probe.has("in bitcon::yuyv_to_rgba8_slow() the len 5 should be a multiple of 2,"));
    EXPECT_TRUE(probe.has("\tskipping last pixels."));
    EXPECT_EQ(dst[16], 0xEE);  // the fifth pixel is not written
    EXPECT_NE(dst[12], 0xEE);
}

TEST(PlanarYuv, I420Grey)
{
    // 8 x 2 frame, U = V = 128: greys, each the packed form's pixel of the
    // same luma and chroma (the studio range: luma 16 is black, 235 white).
    std::vector<UINT8> frame(16 + 8, 128);
    // The lumas run 5, 15, 25 up to 155, so the first lies below black. The other 8 bytes, a 4 x 1
    // U plane and a 4 x 1 V plane, keep the neutral 128.
    for (INT32 i = 0; i < 16; i++)
        frame[i] = static_cast<UINT8>(10 * i + 5);
    std::vector<UINT8> out(8 * 4 * 2);
    for (bool fast : {false, true}) {
        // All SIMD flags are off here, so the fast switch alone chooses between the two plain row
        // forms behind the entry.
        variant_scope v(fast, false, false, false);
        st_img_conv request(8, 2, false);
        std::fill(out.begin(), out.end(), 0);
        ASSERT_TRUE(imgcon::I420_to_bgra8(frame.data(), out.data(), 32, request));
        for (INT32 i = 0; i < 16; i++) {
            // The packed form needs two lumas for a group, so the same one is given twice and only
            // the first resulting pixel is compared.
            const UINT8 group[4] = {frame[i], 128, frame[i], 128};
            UINT8 want[8];
            bitcon::yuyv_to_bgra8_slow(group, want, 2, 255);
            EXPECT_EQ(std::vector<UINT8>(out.begin() + 4 * i, out.begin() + 4 * i + 4),
                      std::vector<UINT8>(want, want + 4))
                << "luma " << int(frame[i]);
            EXPECT_EQ(out[4 * i], out[4 * i + 1]);
            EXPECT_EQ(out[4 * i + 2], out[4 * i + 1]);
        }
        EXPECT_EQ(out[0], 0) << "luma 5 is below black";
        EXPECT_EQ(out[4 * 15], 162) << "luma 155: (155 - 16) x 255 / 219";
    }
    // Studio-range red (Y 81, U 90, V 240) is red, in blue-first bytes.
    const UINT8 red_y[2] = {81, 81}, red_u[1] = {90}, red_v[1] = {240};
    UINT8 red[8];
    bitcon::I420_to_bgra8_slow(red_y, red_u, red_v, red, 2, 255);
    EXPECT_LE(red[0], 5);
    EXPECT_LE(red[1], 5);
    EXPECT_GE(red[2], 250);
    // Fast and slow forms agree where both convert.
    const std::vector<UINT8> y = random_bytes(56, 3), u = random_bytes(28, 4), v = random_bytes(28, 5);
    UINT8 a[224], b[224];
    bitcon::I420_to_bgra8_fast(y.data(), u.data(), v.data(), a, 56, 9);
    bitcon::I420_to_bgra8_slow(y.data(), u.data(), v.data(), b, 56, 9);
    EXPECT_EQ(std::memcmp(a, b, 224), 0);

}

// Frame sizes whose width is no multiple of the fast form's 8 pixels, odd
// ones among them, and odd heights.
struct i420_size_case {
    INT32 width, height;
};
const i420_size_case i420_sizes[] = {{3, 2}, {13, 3}, {14, 2}, {17, 5}, {22, 4}, {41, 3}};

TEST(PlanarYuv, I420ConvertsEveryColumn)
{
    // Each pixel of a frame of random samples is the packed form's pixel of
    // its luma and the chroma of its pair, in a frame whose chroma planes
    // are ceil(width / 2) x ceil(height / 2): every column, the last of an
    // odd width too, in each form (slow, fast, keyed with a level that lets
    // every luma above 0 through).
    st_img_threshold keep_all{};
    keep_all.level = 0.0f;
    keep_all.gain = 1.0f;
    for (const i420_size_case& c : i420_sizes) {
        // Halves are rounded up so that an odd last column or row still has chroma. A 13 x 3 frame
        // has planes of 7 x 2 and takes 39 + 14 + 14 = 67 bytes.
        const INT32 cw = (c.width + 1) / 2, ch = (c.height + 1) / 2;
        std::vector<UINT8> frame = random_bytes(static_cast<size_t>(c.width * c.height + 2 * cw * ch),
                                                static_cast<UINT32>(c.width * 100 + c.height));
        // The keyed form passes only lumas above its level, here 0. Setting the lowest bit makes
        // each luma at least 1, so the three forms can share one expected picture.
        for (INT32 i = 0; i < c.width * c.height; i++)
            frame[static_cast<size_t>(i)] = static_cast<UINT8>(frame[static_cast<size_t>(i)] | 1);  // luma above 0
        const UINT8* cb = frame.data() + c.width * c.height;
        const UINT8* cr = cb + cw * ch;
        // Form 0 is the slow one, 1 the fast one, and 2 the fast one with a key. The request holds
        // only a pointer to keep_all, which is declared outside the loops and outlives it.
        for (const int form : {0, 1, 2}) {
            variant_scope v(form != 0, false, false, false);
            st_img_conv request(c.width, c.height, false);
            if (form == 2)
                request.threshold = &keep_all;
            std::vector<UINT8> out(static_cast<size_t>(c.width * 4 * c.height), 0xEE);
            print_probe probe;
            ASSERT_TRUE(imgcon::I420_to_bgra8(frame.data(), out.data(), c.width * 4, request));
            // Odd widths are legal for this entry, so the notice that the packed converters print
            // about leftover pixels must not appear.
            EXPECT_EQ(probe.count("should be a multiple of"), 0) << c.width << " wide";
            for (INT32 y = 0; y < c.height; y++)
                for (INT32 x = 0; x < c.width; x++) {
                    // Two columns and two rows share one chroma sample. In the 13 x 3 frame the
                    // pixel (12, 2) uses sample 1 x 7 + 6 = 13, the last of the 14 in each plane.
                    const UINT8 group[4] = {frame[static_cast<size_t>(y * c.width + x)], cb[(y / 2) * cw + x / 2],
                                            frame[static_cast<size_t>(y * c.width + x)], cr[(y / 2) * cw + x / 2]};
                    UINT8 want[8];
                    bitcon::yuyv_to_bgra8_slow(group, want, 2, 255);
                    const UINT8* got = out.data() + (y * c.width + x) * 4;
                    ASSERT_EQ(std::vector<UINT8>(got, got + 4), std::vector<UINT8>(want, want + 4))
                        << c.width << " x " << c.height << " form " << form << " at " << x << ", " << y;
                }
        }
    }
}

TEST(PlanarYuv, V210SixPixels)
{
    // Y samples 64..940 (10 bit) of a grey row: U = V = 512.
    UINT32 words[4];
    const UINT32 y[6] = {64 << 2 >> 2, 300, 500, 700, 900, 940};
    // Each 32-bit word packs three 10-bit samples at bits 0, 10 and 20, and four words, 16 bytes,
    // hold six pixels. The order is U Y V, then Y U Y, V Y U and Y V Y, so the lumas sit at
    // changing places in the words.
    words[0] = 512 | (y[0] << 10) | (512u << 20);
    words[1] = y[1] | (512u << 10) | (y[2] << 20);
    words[2] = 512 | (y[3] << 10) | (512u << 20);
    words[3] = y[4] | (512u << 10) | (y[5] << 20);
    UINT8 out[24];
    bitcon::v210_to_bgra8_slow(reinterpret_cast<const UINT8*>(words), out, 6, 77);
    for (INT32 p = 0; p < 6; p++) {
        // The 10-bit luma loses its two low bits before the table lookup: 300 becomes 75, and (75
        // - 16) x 255 / 219 gives 69. The ends 64 and 940 become 16 and 235, black and white.
        const INT32 expect = qvk::color::tab_yuv_y[y[p] >> 2] >> 8;
        const UINT8 clamped = static_cast<UINT8>(expect < 0 ? 0 : (expect > 255 ? 255 : expect));
        EXPECT_EQ(out[4 * p], clamped) << p;
        EXPECT_EQ(out[4 * p + 1], clamped) << p;
        EXPECT_EQ(out[4 * p + 3], 77);
    }
}

// The grey and copy variants against the plain paths on random frames.
TEST(Variants, GreyOfWhiteAndRedAndRandomFrames)
{
    // The alpha of 9 differs from the colour bytes, so a grey that mixed alpha in would miss the
    // expected values.
    const UINT8 white[4] = {255, 255, 255, 9};
    const UINT8 red[4] = {255, 0, 0, 9};
    // The last three fields are the grey expected for white, for red, and for the same red bytes
    // with swap_rb set. The swap makes the first byte count as blue, so the third value shows the
    // blue weight.
    struct variant {
        const char* name;
        void (*fn)(const UINT8*, INT32, UINT8*, INT32, const st_img_conv&);
        UINT8 white, red, red_swapped;
    };
    // The fast form takes one argument more than the table's function type, so a lambda without
    // captures supplies it and still converts to a plain function pointer.
    auto fast4 = [](const UINT8* s, INT32 ss, UINT8* d, INT32 ds, const st_img_conv& r) {
        imgcon::rgba8_to_r8_fast(s, ss, d, ds, 4, r);
    };
    // The entry picks a variant from the switches, so they are all turned off around the call to
    // reach the plain path. The scope puts them back before the result is checked.
    auto plain = [](const UINT8* s, INT32 ss, UINT8* d, INT32 ds, const st_img_conv& r) {
        variant_scope v(false, false, false, false);
        imgcon::rgba8_to_r8(s, ss, d, ds, r);
    };
    // Two sets of weights are in use: full red gives 53 on the plain path and 76 on the others.
    // The sse3_fast form also loses precision, with white at 253, which is why the random rows
    // below leave it out.
    const variant variants[] = {
        {"plain", plain, 255, 53, 18},
        {"fast", fast4, 255, 76, 29},
        {"sse2", imgcon::rgba8_to_r8_sse2, 255, 76, 29},
        {"sse3", imgcon::rgba8_to_r8_sse3, 255, 76, 29},
        {"sse3_fast", imgcon::rgba8_to_r8_sse3_fast, 253, 76, 28},
    };
    for (const variant& v : variants) {
        UINT8 g = 0;
        st_img_conv r(1, 1, false);
        v.fn(white, 4, &g, 1, r);
        EXPECT_EQ(g, v.white) << v.name;
        v.fn(red, 4, &g, 1, r);
        EXPECT_EQ(g, v.red) << v.name;
        r.swap_rb = 1;
        v.fn(red, 4, &g, 1, r);
        EXPECT_EQ(g, v.red_swapped) << v.name;
    }
    // Rows of 5, 6, 7 and 333 pixels: the SSE2/SSE3 grey equals the fast one.
    for (INT32 w : {5, 6, 7, 333}) {
        const std::vector<UINT8> src = random_bytes(static_cast<size_t>(w) * 4 * 3, static_cast<UINT32>(w));
        for (UINT8 swap : {0, 1}) {
            std::vector<UINT8> a(static_cast<size_t>(w) * 3), b(a.size()), c(a.size());
            st_img_conv r(w, 3, false);
            r.swap_rb = swap;
            imgcon::rgba8_to_r8_fast(src.data(), w * 4, a.data(), w, 4, r);
            imgcon::rgba8_to_r8_sse2(src.data(), w * 4, b.data(), w, r);
            imgcon::rgba8_to_r8_sse3(src.data(), w * 4, c.data(), w, r);
            EXPECT_EQ(a, b) << w;
            EXPECT_EQ(a, c) << w;
        }
    }
}

TEST(Variants, FourByteCopiesMatchThePlainBytes)
{
    // 24 pixels are 96 bytes and fill 16-byte and 32-byte blocks exactly, one pixel fills no
    // block, and the other widths leave a tail after their blocks.
    for (INT32 w : {1, 7, 24, 29, 641}) {
        const std::vector<UINT8> src = random_bytes(static_cast<size_t>(w) * 4 * 3, static_cast<UINT32>(w) + 1);
        for (UINT8 swap : {0, 1})
            for (UINT8 force : {0, 1}) {
                // With neither a swap nor a forced alpha there is nothing to shuffle, so that
                // combination is not tested.
                if (!swap && !force)
                    continue;
                std::vector<UINT8> expect(src.size());
                for (size_t i = 0; i < src.size(); i += 4) {
                    expect[i] = swap ? src[i + 2] : src[i];
                    expect[i + 1] = src[i + 1];
                    expect[i + 2] = swap ? src[i] : src[i + 2];
                    expect[i + 3] = force ? 42 : src[i + 3];
                }
                st_img_conv r(w, 3, false);
                r.swap_rb = swap;
                r.force_alpha = force;
                r.alpha = 42;
                std::vector<UINT8> a(src.size()), b(src.size());
                imgcon::rgba8_to_rgba8_sse3(src.data(), w * 4, a.data(), w * 4, r);
                EXPECT_EQ(a, expect) << w;
                // The fast shuffle with 16-byte blocks only and with 32-byte
                // blocks first.
                const bool saved_avx2 = cpu().AVX2_use;
                for (bool avx2 : {false, true}) {
                    cpu().AVX2_use = avx2 && cpu().AVX2_has;
                    // The buffer is cleared for each pass, otherwise correct bytes left by the
                    // first pass could hide pixels that the second did not write.
                    std::fill(b.begin(), b.end(), 0);
                    imgcon::rgba8_to_rgba8_sse3_fast(src.data(), w * 4, b.data(), w * 4, r);
                    EXPECT_EQ(b, expect) << w << (avx2 ? " AVX2" : "");
                }
                cpu().AVX2_use = saved_avx2;
                if (swap && !force) {
                    std::vector<UINT8> c(src.size());
                    imgcon::bgra8_to_rgba8_sse2(src.data(), w * 4, c.data(), w * 4, r);
                    EXPECT_EQ(c, expect) << w;
                }
                // The entry with every switch setting gives the same pixels.
                for (INT32 k = 0; k < 4; k++) {
                    // k = 0 has neither fast nor SSE2 nor SSE3, 1 adds fast, 2 has SSE2 alone, and
                    // 3 has all of them. The SSE flag stays on throughout.
                    variant_scope v(k & 1, true, k >= 2, k == 3);
                    std::vector<UINT8> d(src.size());
                    st_img_conv e = r;
                    const bool alpha_written = imgcon::bgra8_to_rgba8(src.data(), w * 4, d.data(), w * 4, e);
                    for (size_t i = 0; i < d.size(); i += 4) {
                        ASSERT_EQ(d[i], expect[i]) << k;
                        ASSERT_EQ(d[i + 2], expect[i + 2]) << k;
                        // The entry's return value says whether it wrote the alpha. A forced alpha
                        // is compared only when it did; without forcing, the source's alpha has to
                        // come through in every case.
                        if (alpha_written || !force) {
                            ASSERT_EQ(d[i + 3], expect[i + 3]) << k;
                        }
                    }
                }
            }
        // RGBA to RGB packer.
        std::vector<UINT8> a(static_cast<size_t>(w) * 9), b(a.size());
        // Three rows at 3 bytes a pixel make the w x 9 bytes of each buffer. The rows are packed
        // without gaps, so a vector store running past a row's end would land in the next row or
        // beyond the buffer.
        st_img_conv r(w, 3, false);
        r.swap_rb = 1;
        imgcon::rgba8_to_rgb8(src.data(), w * 4, a.data(), w * 3, r);
        imgcon::rgba8_to_rgb8_sse3(src.data(), w * 4, b.data(), w * 3, r);
        EXPECT_EQ(a, b);
    }
}

// Neither a swap nor a shuffle instruction is available to carry the pixels along here. The
// destination starts as zeros, so a path that wrote only the alpha would leave the colour bytes at
// 0.
TEST(Variants, ForcedAlphaWithoutShuffleStillCopiesThePixels)
{
    variant_scope v(false, true, false, false);
    const UINT8 src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    UINT8 dst[8] = {};
    st_img_conv r(2, 1, false);
    r.force_alpha = 1;
    r.alpha = 200;
    imgcon::bgra8_to_rgba8(src, 8, dst, 8, r);
    const UINT8 expect[8] = {1, 2, 3, 200, 5, 6, 7, 200};
    EXPECT_EQ(std::memcmp(dst, expect, 8), 0);
}

TEST(HalfAndFloat, TruncationAndTheEightBitRules)
{
    // Conversion to half cuts the extra bits instead of rounding. 254 / 255 lies between 0x3BF7
    // and 0x3BF8 and much closer to the latter, yet the lower one is expected.
    EXPECT_EQ(bits_of(254.0f / 255.0f), 0x3BF7);
    EXPECT_EQ(bits_of(65535.9f), 0x7BFF);
    EXPECT_EQ(bits_of(65536.0f), 0x7C00);
    EXPECT_EQ(bits_of(0.1f), 0x2E66);
    // This is 1 + 0.75 / 1024, three quarters of the way to the next half, and still becomes 1.0.
    // The next line is exactly that next half.
    EXPECT_EQ(bits_of(1.000732421875f), 0x3C00);
    EXPECT_EQ(bits_of(1.0009765625f), 0x3C01);
    // Rounding to nearest would turn 65520 into infinity; cutting keeps the largest finite half,
    // 65504. Only values from 65536 on become infinity.
    EXPECT_EQ(bits_of(65520.0f), 0x7BFF);
    EXPECT_EQ(bits_of(std::ldexp(1.0f, -24)), 0x0001);
    EXPECT_EQ(bits_of(-std::ldexp(1.0f, -24)), 0x8001);
    // Halves below 2^-14 have no implicit leading bit and count in steps of 2^-24, so 2^-15 is 512
    // steps, 0x0200.
    EXPECT_EQ(bits_of(std::ldexp(1.0f, -15)), 0x0200);
    // A NaN keeps the top 10 of its 23 payload bits: 0x2000 shifted right by 13 is 1. A payload
    // only in the low 13 bits, as on the next two lines, vanishes and leaves the pattern of an
    // infinity with the same sign.
    EXPECT_EQ(bits_of(float_of_bits(0x7F800000u | 0x2000u)), 0x7C01);
    EXPECT_EQ(bits_of(float_of_bits(0x7F800000u | 0x1u)), 0x7C00);
    EXPECT_EQ(bits_of(float_of_bits(0xFF800000u | 0x1u)), 0xFC00);
    EXPECT_EQ(bits_of(float_of_bits(0x7F800000u | 0x7FFFFFu)), 0x7FFF);
    EXPECT_EQ(half_conv::half_to_float(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(half_conv::half_to_float(0xFC00), -INFINITY);

    // 8-bit sources through the four-channel routines.
    const UINT8 px[4] = {10, 20, 30, 40};
    FLOAT32 f[4];
    UINT16 h[4];
    st_img_conv r(1, 1, false);
    // Float destinations take the forced alpha from alpha_value, not from the byte field alpha
    // that the 8-bit converters use.
    r.force_alpha = 1;
    r.alpha_value = 0.5f;
    r.swap_rb = 1;
    EXPECT_TRUE(imgcon::rgba8_to_rgba32fp(px, 4, f, 16, r));
    EXPECT_FLOAT_EQ(f[0], 30.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[3], 0.5f);
    r.force_alpha = 0;
    EXPECT_TRUE(imgcon::rgba8_to_rgba16fp(px, 4, h, 8, r));
    EXPECT_EQ(h[3], bits_of(40.0f / 255.0f));
    EXPECT_EQ(h[2], bits_of(10.0f / 255.0f));
    const UINT8 bgr[3] = {1, 2, 3};
    imgcon::bgr8_to_rgb32fp(bgr, 3, f, 12, r);
    EXPECT_FLOAT_EQ(f[0], 3.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[2], 1.0f / 255.0f);

    // To 8-bit: q16, qf, qh.
    const struct {
        UINT16 v;
        UINT8 out;
    } sixteen[] = {{65535, 255}, {65278, 254}, {65277, 253}, {256, 0}, {257, 1}};
    for (const auto& c : sixteen)
        EXPECT_EQ(imgcon::q16(c.v), c.out) << c.v;
    // qf multiplies by 256, truncates and clamps: 0.25 gives 64, and 1.0 gives 256, which is held
    // at 255. A NaN has to become 0.
    const struct {
        FLOAT32 v;
        UINT8 out;
    } floats[] = {{-1.0f, 0}, {0.0f, 0}, {0.25f, 64}, {0.5f, 128}, {1.0f, 255}, {7.5f, 255}, {NAN, 0}};
    for (const auto& c : floats)
        EXPECT_EQ(imgcon::qf(c.v), c.out) << c.v;

    // A BGRA float pixel through the RGB 8-bit entry.
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(1, 1, qvk::RGB_INT8, "test"), 0);
    // The source order is blue, green, red, alpha, so the RGB result starts with the 1.0. The
    // alpha of 0.3 has no place in the destination and is dropped.
    const FLOAT32 bgra[4] = {0.0f, 0.5f, 1.0f, 0.3f};
    st_img_conv e(1, 1, false);
    ASSERT_TRUE(image.copy_from_src(bgra, 16, qvk::BGRA_FP32, e, "test"));
    EXPECT_EQ(image.data[0], 255);
    EXPECT_EQ(image.data[1], 128);
    EXPECT_EQ(image.data[2], 0);
}

TEST(HalfAndFloat, EveryHalfToFloatExactly)
{
    std::vector<UINT16> halves(65536);
    for (UINT32 i = 0; i < 65536; i++)
        halves[i] = static_cast<UINT16>(i);
    // A frame whose floats are written past the caches: rows of 1023
    // halves (every half many times, NaN blocks at every place in a
    // vector) into rows 4 bytes longer than a multiple of 64, from a
    // destination off a 64-byte boundary, so every row starts elsewhere.
    const INT32 big_width = 1023, big_stride = 4100;
    // One row more than the quotient makes the frame, counted by its stride, larger than
    // conv_stream_min_bytes whatever that constant is.
    const INT32 big_rows = static_cast<INT32>(conv_stream_min_bytes / big_stride + 1);
    std::vector<UINT16> big_source(static_cast<size_t>(big_width) * big_rows);
    // 7 is odd, so i x 7 cut to 16 bits goes through all 65536 patterns before it repeats.
    for (size_t i = 0; i < big_source.size(); i++)
        big_source[i] = static_cast<UINT16>(i * 7);
    // The extra float at the end makes room for the start to move by one float, which takes the
    // destination off its alignment.
    std::vector<FLOAT32> big(static_cast<size_t>(big_stride / 4) * big_rows + 1);
    const bool saved2 = cpu().AVX2_use, saved512 = cpu().AVX512_use;
    for (bool wide : {false, true}) {
        cpu().AVX2_use = cpu().AVX2_has;
        cpu().AVX512_use = wide && cpu().AVX512_has;
        if (wide && !img_conv_switch::avx512_bytes())
            continue;
        const char* path = wide ? "64-byte vectors" : "narrower vectors";
        std::vector<FLOAT32> flat(65536), four(65536);
        st_img_conv r(1024, 64, false);
        // The same 65536 halves are read as 1024 x 64 single values here and as 256 x 64 pixels of
        // four below. Both have 2048-byte source rows and 4096-byte destination rows, so one
        // expected list serves both.
        imgcon::fp16_to_fp32(halves.data(), 2048, flat.data(), 4096, 1, r);
        st_img_conv r4(256, 64, false);
        imgcon::rgba16fp_to_rgba32fp(halves.data(), 2048, four.data(), 4096, r4);
        for (UINT32 i = 0; i < 65536; i++) {
            const FLOAT32 f = half_conv::half_to_float(static_cast<UINT16>(i));
            // The bits are compared, not the values: a NaN is unequal to itself, and -0 would pass
            // for 0.
            ASSERT_EQ(std::memcmp(&flat[i], &f, 4), 0) << i << " " << path;
            ASSERT_EQ(std::memcmp(&four[i], &f, 4), 0) << i << " " << path;
        }
        // The -1.0 marks the floats between the rows. The loop below goes on to the full stride,
        // so a vector store past the 1023rd value is noticed.
        std::fill(big.begin(), big.end(), -1.0f);
        FLOAT32* const d = big.data() + 1;
        st_img_conv rb(big_width, big_rows, false);
        imgcon::fp16_to_fp32(big_source.data(), big_width * 2, d, big_stride, 1, rb);
        for (INT32 y = 0; y < big_rows; y++)
            for (INT32 x = 0; x < big_stride / 4; x++) {
                const FLOAT32* got = d + static_cast<size_t>(y) * (big_stride / 4) + x;
                if (x >= big_width) {
                    ASSERT_EQ(*got, -1.0f) << "row " << y << " past its end " << path;
                    continue;
                }
                const FLOAT32 f = half_conv::half_to_float(big_source[static_cast<size_t>(y) * big_width + x]);
                ASSERT_EQ(std::memcmp(got, &f, 4), 0) << "row " << y << " value " << x << " " << path;
            }
    }
    cpu().AVX2_use = saved2;
    cpu().AVX512_use = saved512;
}

TEST(HalfAndFloat, Fp32ToBytesWithAndWithoutAvx2)
{
    std::vector<FLOAT32> row(40, 0.1f);
    row[0] = 200.0f;
    row[1] = -3.0f;
    row[2] = 0.998f;
    std::vector<UINT8> out(40);
    st_img_conv r(20, 1, false);
    const bool saved = cpu().AVX2_use;
    // The scalar rule comes first: 0.1 x 256 = 25.6 is cut to 25, and 0.998 x 256 = 255.5 to 255.
    // With AVX2 the same inputs give 26 and 254, so the results show which rule handled a value.
    cpu().AVX2_use = false;
    imgcon::fp32_to_uint8(reinterpret_cast<const UINT8*>(row.data()), 160, out.data(), 40, 2, r);
    EXPECT_EQ(out[5], 25);
    EXPECT_EQ(out[2], 255);
    if (__builtin_cpu_supports("avx2")) {
        cpu().AVX2_use = true;
        imgcon::fp32_to_uint8(reinterpret_cast<const UINT8*>(row.data()), 160, out.data(), 40, 2, r);
        EXPECT_EQ(out[0], 255);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 254);
        EXPECT_EQ(out[5], 26);   // in the first 32: x 255, nearest
        EXPECT_EQ(out[35], 25);  // in the last 8: x 256, truncated
    }
    cpu().AVX2_use = saved;
}

// The vector blocks (32 floats with AVX2, 64 with AVX-512) follow one
// rule: x 255 in float, nearest even, 0 to 255, a NaN 0; the last values of
// a row that fill no block take the scalar rule (x 256, truncated).
TEST(HalfAndFloat, Fp32VectorBlocksRoundAndSaturate)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2";
    const FLOAT32 inf = std::numeric_limits<FLOAT32>::infinity();
    const FLOAT32 nan = std::numeric_limits<FLOAT32>::quiet_NaN();
    // The list holds exact half steps (nearest even sends 0.5, 1.5 and 2.5 to 0, 2 and 2), both
    // zeros, infinities and NaNs, a denormal, and 3e9, which does not fit a signed 32-bit integer.
    const FLOAT32 values[] = {0.0f,  -0.0f, 0.5f / 255, 1.5f / 255, 2.5f / 255, 0.1f,     1.0f,  1.0001f,
                              -0.1f, -1e30f, 1e30f,      inf,        -inf,       nan,      -nan,  254.5f / 255,
                              3e9f,  -3e9f,  0.999f,     2.0f,       1e-40f,     -0.5f / 255};
    const INT32 width = 232;  // 3 blocks of 64, 1 of 32, 8 more
    std::vector<FLOAT32> row(width);
    // The 22 values and the step 7 share no factor, so any 22 neighbours hold each value once. As
    // 22 does not divide the block sizes, a value meets different vector lanes along the row.
    for (INT32 i = 0; i < width; i++)
        row[i] = values[(i * 7) % std::size(values)];
    const auto rule = [](FLOAT32 v) -> UINT8 {
        const FLOAT32 x = v * 255.0f;
        // NaN and the lower end are handled before the cast, because converting a float outside
        // the integer's range is undefined in C++. nearbyint rounds to even in the default
        // rounding mode.
        if (std::isnan(x) || x <= 0.0f)
            return 0;
        return static_cast<UINT8>(x >= 255.0f ? 255.0f : std::nearbyint(x));
    };
    const bool saved2 = cpu().AVX2_use, saved512 = cpu().AVX512_use;
    for (bool wide : {false, true}) {
        cpu().AVX2_use = true;
        cpu().AVX512_use = wide && cpu().AVX512_has;
        if (wide && !img_conv_switch::avx512_bytes())
            continue;
        std::vector<UINT8> out(width, 0xA5);
        st_img_conv r(width, 1, false);
        imgcon::fp32_to_uint8(reinterpret_cast<const UINT8*>(row.data()), width * 4, out.data(), width, 1, r);
        // Both widths end their blocks at 224, as 3 x 64 + 32 or 7 x 32, so one boundary between
        // the vector rule and the scalar rule fits both passes.
        for (INT32 i = 0; i < width; i++)
            ASSERT_EQ(out[i], i < 224 ? rule(row[i]) : imgcon::qf(row[i]))
                << "value " << row[i] << " at " << i << (wide ? " with AVX-512" : " with AVX2");
    }
    cpu().AVX2_use = saved2;
    cpu().AVX512_use = saved512;
}

TEST(PixelKit, CreateConvertDestroyAndFailureCodes)
{
    pixfc_conv* c = nullptr;
    EXPECT_EQ(pixfc_create(nullptr, PIXFC_UYVY, PIXFC_BGRA, 16, 1, 32, 0), PIXFC_NULL_OUT);
    EXPECT_EQ(pixfc_create(&c, PIXFC_UYVY, 3, 16, 1, 32, 0), PIXFC_NO_CONVERSION);
    // The 1366-pixel width fails only when SSE2 is demanded; the plain converter below accepts it.
    // The next call keeps a good width but has rows of 40 bytes where 16 pixels take 32.
    EXPECT_EQ(pixfc_create(&c, PIXFC_UYVY, PIXFC_BGRA, 1366, 1, 2732, PIXFC_SSE2_ONLY), PIXFC_BAD_WIDTH);
    EXPECT_EQ(pixfc_create(&c, PIXFC_UYVY, PIXFC_BGRA, 16, 1, 40, PIXFC_SSE2_ONLY), PIXFC_BAD_ROW_SIZE);
    // A call that fails must leave the caller's pointer as it was, so a null check is enough to
    // know that there is nothing to destroy.
    EXPECT_EQ(c, nullptr);
    // Plain conversions accept any even width.
    ASSERT_EQ(pixfc_create(&c, PIXFC_UYVY, PIXFC_BGRA, 1366, 1, 2732, PIXFC_NONSSE_ONLY | PIXFC_BT601 |
                                                                          PIXFC_NNB_RESAMPLING),
              PIXFC_OK);
    EXPECT_STREQ(pixfc_name(c), "uyvy_to_bgra_bt601_nnb");
    // BT.601 with nearest chroma gives the program's own bytes.
    const std::vector<UINT8> src = random_bytes(2732, 11);
    std::vector<UINT8> a(1366 * 4), b(1366 * 4);
    // The converter is called through a function pointer in its own struct and receives that
    // struct as its first argument.
    c->convert(c, src.data(), a.data());
    bitcon::uyvy_to_bgra8_slow(src.data(), b.data(), 1366, 255);
    INT32 far = 0;
    for (size_t i = 0; i < a.size(); i++)
        far += a[i] != b[i];
    EXPECT_EQ(far, 0);
    pixfc_destroy(c);
    // pixfc_destroy gets the pointer's value and cannot clear the variable, so the test does it
    // before reusing c.
    c = nullptr;
    ASSERT_EQ(pixfc_create(&c, PIXFC_YUYV, PIXFC_BGRA, 32, 1, 64, PIXFC_BT709), PIXFC_OK);
    // Only the start of the name is checked: no instruction set was asked for, so the rest may
    // depend on the processor.
    EXPECT_EQ(std::string(pixfc_name(c)).find("yuyv_to_bgra_bt709_avg"), 0u);
    pixfc_destroy(c);
}

TEST(PixelKit, FlagsAndTheEntryPath)
{
    {
        variant_scope v(false, true, true, true);
        // With the SSE3 flag on the low part is 4; later cases show 1 without SSE2 and SSE3, and 2
        // with SSE2 alone. 0x4000 appears while fast is off, where the converter's name says nnb.
        EXPECT_EQ(c_img_2d::pixfc_flags_from_settings(), 4 | 0x4000);
    }
    {
        variant_scope v(true, true, true, true);
        // Assigned after the scope was made, because its constructor sets this to 0. The
        // destructor still restores the earlier value.
        convert_yuv_bt_conv = 2;
        EXPECT_EQ(c_img_2d::pixfc_flags_from_settings(), 4 | 0x100);
    }
    {
        variant_scope v(false, true, false, false);
        EXPECT_EQ(c_img_2d::pixfc_flags_from_settings(), 1 | 0x4000);
    }
    // Through the entry: HDYC reaches the kit as UYVY; two frames leave one
    // converter; a 1366-wide frame at a SIMD level fails, prints, and is not
    // stamped.
    variant_scope v(false, true, true, false);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(32, 2, qvk::BGRA_INT8, "test"), 0);
    const std::vector<UINT8> src = random_bytes(64 * 2, 5);
    for (INT32 k = 0; k < 2; k++) {
        st_img_conv r(32, 2, false);
        ASSERT_TRUE(image.copy_from_src(src.data(), 64, qvk::HDYC, r, "test"));
    }
    ASSERT_NE(image.pixfc, nullptr);
    EXPECT_STREQ(pixfc_name(static_cast<pixfc_conv*>(image.pixfc)), "uyvy_to_bgra_full_nnb_sse2");
    EXPECT_EQ(image.pixfc_flags, 2 | 0x4000);

    c_img_2d wide;
    ASSERT_EQ(wide.set_format_and_alloc(1366, 1, qvk::BGRA_INT8, "test"), 0);
    // Remembered to show that a failed conversion leaves the image's unique_id alone, so a frame
    // that was not converted does not pass for a new one.
    const UINT32 id = wide.unique_id;
    const std::vector<UINT8> row = random_bytes(2732, 6);
    print_probe probe;
    st_img_conv r(1366, 1, false);
    EXPECT_FALSE(wide.copy_from_src(row.data(), 2732, qvk::UYVY, r, "test"));
    EXPECT_TRUE(probe.has("Error (-4) creating struct pixfc for conversion 1366x1"));
    EXPECT_EQ(wide.unique_id, id);
    EXPECT_EQ(wide.pixfc, nullptr);

    // A keyed request with fast on runs the row converters, not the kit.
    variant_scope keyed(true, true, true, false);
    const st_img_threshold t{0.5f, 1.0f, 0.0f};
    st_img_conv rk(1366, 1, false);
    rk.threshold = &t;
    EXPECT_TRUE(wide.copy_from_src(row.data(), 2732, qvk::UYVY, rk, "test"));
    EXPECT_EQ(wide.pixfc, nullptr);
}

TEST(PixelKit, InitForAFormatWithoutConverting)
{
    variant_scope v(true, true, true, false);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(32, 1, qvk::BGRA_INT8, "test"), 0);
    // The width and row size come from the arguments, not from the 32-pixel image: 48 pixels of
    // V210 are 8 groups of 16 bytes, 128 in all.
    EXPECT_TRUE(image.init_pixfc(qvk::V210, 48, 128));
    ASSERT_NE(image.pixfc, nullptr);
    EXPECT_STREQ(pixfc_name(static_cast<pixfc_conv*>(image.pixfc)), "v210_to_bgra_full_avg_sse2");
    print_probe probe;
    EXPECT_FALSE(image.init_pixfc(qvk::I420, 32, 48));
    EXPECT_TRUE(probe.has(std::string("c_img_2d::init_pixfc() not implemented with this format ") +
                          pixel_format_get(qvk::BGRA_INT8).name));
    EXPECT_NE(image.pixfc, nullptr);  // the held converter stays
    // The two failures differ in what they leave. A format without a kit converter keeps the held
    // one, while a failed creation ends with none. The height of 1 in the message is the image's.
    EXPECT_FALSE(image.init_pixfc(qvk::UYVY, 1366, 2732));
    EXPECT_TRUE(probe.has("Error (-4) creating struct pixfc for conversion 1366x1"));
    EXPECT_EQ(image.pixfc, nullptr);
}

TEST(RowHelpers, KeyedI420WindowColoursAndAlphaFromLuma)
{
    // Keyed I420: luma above trunc(level x 255) converts, the rest is 0.
    const st_img_threshold t{0.5f, 1.0f, 0.0f};
    // Lumas 127 and 128 lie on either side of the key. The expected word stays 0 for every luma up
    // to 127, so a keyed-out pixel has to have zero alpha too.
    const UINT8 y[8] = {127, 128, 0, 255, 127, 128, 200, 10};
    const UINT8 uv[4] = {128, 128, 128, 128};
    UINT8 out[32];
    bitcon::I420_to_bgra8_fast_threshold(y, uv, uv, out, 8, t, 255);
    for (INT32 i = 0; i < 8; i++) {
        UINT32 px, want = 0;
        std::memcpy(&px, out + 4 * i, 4);
        if (y[i] > 127) {
            const UINT8 group[4] = {y[i], 128, y[i], 128};
            UINT8 pair[8];
            bitcon::yuyv_to_bgra8_slow(group, pair, 2, 255);
            std::memcpy(&want, pair, 4);
        }
        EXPECT_EQ(px, want) << i;
    }
    // The colour-coded 16-bit window: red below, green above, 0 at the top.
    const UINT16 values[4] = {0, 65000, 0xFF00, 32768};
    UINT32 px[4];
    bitcon::r16_to_rgba8_window(reinterpret_cast<const UINT8*>(values), reinterpret_cast<UINT8*>(px), 4, 0.1f,
                                0.9f, 200);
    EXPECT_EQ(px[0], 0x7F0000FFu);
    EXPECT_EQ(px[1], 0x7F00FF00u);
    EXPECT_EQ(px[2], 0u);
    EXPECT_EQ(px[3] >> 24, 200u);
    // Alpha from luma: white reaches the table's last entry.
    UINT8 lut[256];
    // The descending table shows which entry was used: white has luma 255 and gets alpha 0, and
    // pure red has luma 53 and gets 202. The colour bits pass through unchanged.
    for (INT32 i = 0; i < 256; i++)
        lut[i] = static_cast<UINT8>(255 - i);
    EXPECT_EQ(bitcon::bgra8_pixel_from_rgb_luma_alpha(255, 255, 255, lut), 0x00FFFFFFu);
    EXPECT_EQ(bitcon::bgra8_pixel_from_rgb_luma_alpha(255, 0, 0, lut), (static_cast<UINT32>(255 - 53) << 24) | 0xFF0000u);
    // The 9s stand where the chroma would be, so one appearing in the result would show that an
    // odd byte was read.
    const UINT8 yuyv[8] = {1, 9, 2, 9, 3, 9, 4, 9};
    UINT8 luma[4];
    bitcon::r8_from_even_bytes(yuyv, luma, 4);
    EXPECT_EQ(luma[3], 4);
}

// Each job is converted once on the calling thread and once with use_parallel on, then the two
// pictures are compared whole. The flipped pass also covers rows handled in reversed order.
TEST(Parallel, RowsOverWorkersGiveTheBytesOfOneThread)
{
    const INT32 w = 640, h = 480;
    // Several jobs read these buffers at smaller strides: I420 uses 640 x 3 / 2 bytes a row of the
    // 1280 available, and RGB 1920 of 2560. For RED_FP32 the random bytes act as floats, with NaNs
    // and huge values among them.
    const std::vector<UINT8> yuv = random_bytes(static_cast<size_t>(w) * 2 * h, 21);
    const std::vector<UINT8> rgba = random_bytes(static_cast<size_t>(w) * 4 * h, 22);
    struct job {
        qvk::PIXEL_FORMAT source;
        qvk::PIXEL_FORMAT destination;
        const std::vector<UINT8>* data;
        INT32 stride;
    } jobs[] = {
        {qvk::YUV_422, qvk::RGBA_INT8, &yuv, w * 2},
        {qvk::BGRA_INT8, qvk::RGBA_INT8, &rgba, w * 4},
        {qvk::RGBA_INT8, qvk::RED_INT8, &rgba, w * 4},
        {qvk::RGBA_INT8, qvk::RGBA_FP16, &rgba, w * 4},
        {qvk::UYVY, qvk::BGRA_INT8, &yuv, w * 2},
        {qvk::I420, qvk::BGRA_INT8, &yuv, w * 3 / 2},
        {qvk::RGB_INT8, qvk::RGBA_INT8, &rgba, w * 3},
        {qvk::RED_FP32, qvk::RED_INT8, &rgba, w * 4},
    };
    for (const job& j : jobs) {
        for (bool flip : {false, true}) {
            std::vector<UINT8> one, many;
            for (bool parallel : {false, true}) {
                // The CPU flags stay as detected for the SIMD rows.
                variant_scope v(true, false, true, true, parallel);
                c_img_2d image;
                ASSERT_EQ(image.set_format_and_alloc(w, h, j.destination, "test"), 0);
                st_img_conv r(w, h, flip);
                ASSERT_TRUE(image.copy_from_src(j.data->data(), j.stride, j.source, r, "test"));
                // The pixels are copied out because the image is gone at the end of this pass,
                // before the comparison.
                std::vector<UINT8>& out = parallel ? many : one;
                out.assign(image.data, image.data + static_cast<size_t>(image.stride) * h);
            }
            EXPECT_EQ(one, many) << static_cast<int>(j.source) << (flip ? " flipped" : "");
        }
    }
}

TEST(Parallel, RowBlocksCoverEveryRowOnceInRunsOfConsecutiveRows)
{
    // Rows of 4 KiB: blocks of several rows; 1000 rows in parallel, one
    // block's worth and none; a row of 4 MiB is wider than a block and goes alone.
    struct row_case {
        INT32 rows;
        INT64 row_bytes;
        // The negative row size must be treated by its magnitude, and the cases with no rows or
        // with rows of 0 bytes must neither fail nor divide by zero.
        bool parallel;
    } cases[] = {{1000, 4096, true}, {1000, -4096, true}, {1000, 4096, false}, {16, 4096, true},
                 {0, 4096, true},    {7, 1 << 22, true},  {5, 0, true}};
    const INT32 limit = conv_rows_grain(4096);
    EXPECT_GE(limit, 16);
    EXPECT_EQ(conv_rows_grain(1 << 22), 1);
    for (const row_case& c : cases) {
        const bool saved = use_parallel;
        use_parallel = c.parallel;
        // Workers may count at the same time, so the counters are atomic, while the map needs the
        // mutex. Both are read without a lock afterwards, which relies on conv_rows_for returning
        // only when the rows are done.
        std::vector<std::atomic<INT32>> seen(static_cast<size_t>(c.rows));
        std::mutex m;
        std::map<std::thread::id, std::vector<INT32>> by_thread;
        conv_rows_for(c.rows, c.row_bytes, [&](INT32 r) {
            seen[static_cast<size_t>(r)]++;
            std::lock_guard<std::mutex> lock(m);
            by_thread[std::this_thread::get_id()].push_back(r);
        });
        // Restored before the checks, so an ASSERT that leaves the test does not leave the switch
        // changed.
        use_parallel = saved;
        for (INT32 r = 0; r < c.rows; r++)
            ASSERT_EQ(seen[static_cast<size_t>(r)].load(), 1) << r;
        // Each thread's rows come in runs of consecutive rows: a run breaks
        // only at a block's end and blocks hold at least half the grain, so
        // no thread holds more than rows / (grain / 2) + 1 runs, where one
        // task a row would give runs of one.
        const INT32 half_grain = std::max(1, conv_rows_grain(c.row_bytes) / 2);
        for (const auto& [id, rows] : by_thread) {
            INT32 runs = 0;
            // A run starts at a thread's first row and wherever a row does not follow the one
            // before: 4, 5, 6, 20, 21 counts as two.
            for (size_t k = 0; k < rows.size(); k++)
                runs += k == 0 || rows[k] != rows[k - 1] + 1;
            EXPECT_LE(runs, c.rows / half_grain + 1) << c.rows;
        }
        // One block's worth of rows (by this row width) stays on the
        // calling thread.
        if (!c.parallel || c.rows <= conv_rows_grain(c.row_bytes)) {
            // At most one thread, not exactly one, because with no rows the callback never runs
            // and the map stays empty.
            EXPECT_LE(by_thread.size(), 1u) << c.rows;
        }
    }
}

}  // namespace
