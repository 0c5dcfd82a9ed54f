// Every path of the row converters that have vector kernels (scalar rows,
// 16-byte, 32-byte and 64-byte kernels, one thread and the worker threads,
// the rows of a gapless image joined into one and rows apart) gives the
// bytes of the scalar rows taken one at a time on one thread, through the
// conversion entry, for random frames of odd sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "image/convert/img_conv.h"
#include "image/img_2d.h"
#include "base/parallel.h"
#include "object/cpu.h"
#include "video/texture_flux_master.h"

namespace {

using qvk::PIXEL_FORMAT;

struct conversion {
    const char* name;
    PIXEL_FORMAT source;
    PIXEL_FORMAT destination;
    INT32 source_bytes_x2;  // a pixel's source bytes, times 2 (I420: 3)
    bool force_alpha;
};

const conversion conversions[] = {
    {"UYVY to BGRA", qvk::UYVY, qvk::BGRA_INT8, 4, false},
    {"YUYV to BGRA", qvk::YUV_422, qvk::BGRA_INT8, 4, false},
    {"UYVY to RGBA", qvk::UYVY, qvk::RGBA_INT8, 4, false},
    {"YUYV to RGBA", qvk::YUV_422, qvk::RGBA_INT8, 4, false},
    {"I420 to BGRA", qvk::I420, qvk::BGRA_INT8, 3, false},
    {"RGB to RGBA", qvk::RGB_INT8, qvk::RGBA_INT8, 6, false},
    {"BGR to RGBA", qvk::BGR_INT8, qvk::RGBA_INT8, 6, false},
    {"BGRA swap", qvk::BGRA_INT8, qvk::RGBA_INT8, 8, false},
    {"BGRA swap, forced alpha", qvk::BGRA_INT8, qvk::RGBA_INT8, 8, true},
    {"RGBA forced alpha", qvk::RGBA_INT8, qvk::RGBA_INT8, 8, true},
    {"RGBA to grey", qvk::RGBA_INT8, qvk::RED_INT8, 8, false},
    {"BGRA to grey", qvk::BGRA_INT8, qvk::RED_INT8, 8, false},
};

// The processor's flags and the switches, put back at the end of a scope.
class path_switches {
public:
    path_switches()
    {
        if (!g_cpu)
            new c_cpu();
        saved_ = {g_cpu->AVX2_use, g_cpu->SSE4_1_use, g_cpu->SSSE3_use, g_cpu->SSE3_use, g_cpu->SSE2_use,
                  g_cpu->AVX512_use};
        saved_fast_ = convert_to_rgb_fast;
        saved_sse_ = convert_use_SSE;
        saved_sse2_ = convert_use_SSE2;
        saved_sse3_ = convert_use_SSE3;
        saved_parallel_ = use_parallel;
    }
    ~path_switches()
    {
        g_cpu->AVX2_use = saved_[0];
        g_cpu->SSE4_1_use = saved_[1];
        g_cpu->SSSE3_use = saved_[2];
        g_cpu->SSE3_use = saved_[3];
        g_cpu->SSE2_use = saved_[4];
        g_cpu->AVX512_use = saved_[5];
        convert_to_rgb_fast = saved_fast_;
        convert_use_SSE = saved_sse_;
        convert_use_SSE2 = saved_sse2_;
        convert_use_SSE3 = saved_sse3_;
        use_parallel = saved_parallel_;
    }
    // The variant (fast switch, SSE3 switch; the program's own rows, not
    // the kit), then the vector width and the threads.
    static void variant(bool fast, bool sse3)
    {
        convert_to_rgb_fast = fast;
        convert_use_SSE = false;
        convert_use_SSE2 = true;
        convert_use_SSE3 = sse3;
        g_cpu->SSE2_use = g_cpu->SSE2_has;
        g_cpu->SSE3_use = sse3 && g_cpu->SSE3_has;
    }
    // wide: the 64-byte kernels beside the 32-byte ones (false when the
    // processor has none; with AVX-512 BW alone only the packed 4:2:2
    // converters have them).
    static bool path(img_conv_switch::simd_width width, bool threads, bool wide = false)
    {
        using w = img_conv_switch::simd_width;
        if (width == w::avx2 && !g_cpu->AVX2_has)
            return false;
        if (width == w::sse4 && !(g_cpu->SSE4_1_has && g_cpu->SSSE3_has))
            return false;
        g_cpu->AVX2_use = width == w::avx2;
        g_cpu->SSE4_1_use = width == w::sse4;
        g_cpu->SSSE3_use = width != w::scalar && g_cpu->SSSE3_has;
        g_cpu->AVX512_use = wide && g_cpu->AVX512_has;
        use_parallel = threads;
        return img_conv_switch::simd() == width && img_conv_switch::avx512_words() == wide;
    }

private:
    std::vector<bool> saved_;
    bool saved_fast_ = false, saved_sse_ = false, saved_sse2_ = false, saved_sse3_ = false, saved_parallel_ = false;
};

// The destination bytes of one conversion (the image filled with 0xA5
// first, so that pixels a converter leaves alone compare too).
// A source row's bytes (the I420 planes are read at the frame's width).
INT32 source_row_bytes(const conversion& c, INT32 w)
{
    return c.source == qvk::I420 ? w * 3 / 2 : w * c.source_bytes_x2 / 2;
}

// The same rows `gap` bytes apart (a source the converters must take row by
// row, where the rows of a gapless one run as one).
std::vector<UINT8> with_gaps(const std::vector<UINT8>& source, INT32 row_bytes, INT32 h, INT32 gap)
{
    std::vector<UINT8> out(static_cast<size_t>(row_bytes + gap) * h, 0x5A);
    for (INT32 r = 0; r < h; r++)
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(r) * row_bytes, row_bytes,
                    out.begin() + static_cast<std::ptrdiff_t>(r) * (row_bytes + gap));
    return out;
}

std::vector<UINT8> convert(const conversion& c, const std::vector<UINT8>& source, INT32 w, INT32 h, INT32 gap = 0)
{
    c_img_2d image;
    image.set_format_and_alloc(w, h, c.destination, "simd_paths_test");
    const size_t bytes = static_cast<size_t>(image.stride) * static_cast<size_t>(h);
    std::fill(image.data, image.data + bytes, static_cast<UINT8>(0xA5));
    const INT32 stride = source_row_bytes(c, w) + gap;
    st_img_conv request(w, h, false);
    request.force_alpha = c.force_alpha ? 1 : 0;
    request.alpha = 77;
    EXPECT_TRUE(image.copy_from_src(source.data(), stride, c.source, request, "simd_paths_test"));
    return std::vector<UINT8>(image.data, image.data + bytes);
}

struct kernel_path {
    img_conv_switch::simd_width width;
    bool wide;
};
const kernel_path kernel_paths[] = {{img_conv_switch::simd_width::scalar, false},
                                    {img_conv_switch::simd_width::sse4, false},
                                    {img_conv_switch::simd_width::avx2, false},
                                    {img_conv_switch::simd_width::avx2, true}};

TEST(SimdPaths, EveryWidthAndThreadCountGivesTheScalarBytes)
{
    using w = img_conv_switch::simd_width;
    path_switches keep;
    // Widths 1, 2, 3 and 4095 with others around the block sizes; the
    // taller frames are large enough to go to the worker threads.
    const INT32 sizes[][2] = {{1, 5},  {2, 3},   {3, 7},    {4095, 3}, {4095, 67}, {5, 2},
                              {17, 9}, {33, 31}, {63, 4}, {97, 3}, {639, 13}, {641, 401}, {1921, 5}};
    std::mt19937 random(70);
    INT32 paths_run = 0;
    for (bool fast : {true, false})
        for (bool sse3 : {true, false}) {
            path_switches::variant(fast, sse3);
            for (const conversion& c : conversions)
                for (const auto& size : sizes) {
                    const INT32 width = size[0], height = size[1];
                    // Room for the I420 planes of odd sizes and the packed
                    // rows' whole groups.
                    std::vector<UINT8> source(static_cast<size_t>(width + 2) * (height + 2) * 4);
                    for (UINT8& b : source)
                        b = static_cast<UINT8>(random());
                    print_probe quiet;  // odd widths print the length notice of the packed rows
                    // The reference: the scalar rows one at a time (the
                    // rows of the source have gaps; I420 has none, its
                    // planes being read at the frame's width).
                    const INT32 gap = c.source == qvk::I420 ? 0 : 12;
                    const std::vector<UINT8> gapped =
                        gap == 0 ? source : with_gaps(source, source_row_bytes(c, width), height, gap);
                    ASSERT_TRUE(path_switches::path(w::scalar, false));
                    const std::vector<UINT8> expected = convert(c, gapped, width, height, gap);
                    for (const kernel_path& k : kernel_paths)
                        for (bool threads : {false, true})
                            for (bool gaps : {false, true}) {
                                const w width_kind = k.width;
                                if (!path_switches::path(width_kind, threads, k.wide))
                                    continue;
                                paths_run++;
                                const std::vector<UINT8> got = gaps ? convert(c, gapped, width, height, gap)
                                                                    : convert(c, source, width, height);
                                ASSERT_EQ(got, expected)
                                    << c.name << " " << width << "x" << height << (fast ? " fast" : "")
                                    << (sse3 ? " SSE3" : "") << " width " << static_cast<int>(width_kind)
                                    << (k.wide ? " with 64-byte kernels" : "")
                                    << (threads ? " threads" : " one thread")
                                    << (gaps ? ", rows apart" : ", rows joined");
                            }
                }
        }
    EXPECT_GT(paths_run, 0);
}

}  // namespace
