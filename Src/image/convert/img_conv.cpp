// The conversion request, keying levels and the variant switches the pixel
// converters read (img_conv.h). Any thread; the switches are read unlocked.
#include "image/convert/img_conv.h"

#include <cfloat>

#include "object/cpu.h"
#include "video/texture_flux_master.h"

namespace {

FLOAT32 curve(FLOAT32 u, FLOAT32 g, FLOAT32 b)
{
    if (!(u > 0.0f))
        u = 0.0f;
    if (u > 1.0f)
        u = 1.0f;
    if (g != 0.0f) {
        const FLOAT32 k = (1.0f - 2.0f * u) * g;
        if (2.0f * u < 1.0f)
            u = u / (k + 1.0f);
        else
            u = (k - u) / (k - 1.0f);
    }
    if (b != 0.0f)
        u = u / ((1.0f - u) * b + 1.0f);
    return u;
}

}  // namespace

void incrust_levels::update_lut()
{
    const FLOAT32 g = 1.0f / (1.0f - gain) - 2.0f;
    const FLOAT32 b = 1.0f / bias - 2.0f;
    if (low == cache_low && high == cache_high && g == cache_gain && b == cache_bias && invert == cache_invert)
        return;
    cache_low = low;
    cache_high = high;
    cache_gain = g;
    cache_bias = b;
    cache_invert = invert;
    const FLOAT32 s = high != low ? 1.0f / (high - low) : FLT_MAX;
    for (INT32 i = 0; i < 256; i++) {
        const FLOAT32 t = static_cast<FLOAT32>(i * 0.00392156862745098);
        FLOAT32 v;
        if (low <= high) {
            if (t <= low)
                v = 0.0f;
            else if (t >= high)
                v = 1.0f;
            else
                v = curve((t - low) * s, g, b);
        } else {
            if (t <= high)
                v = 1.0f;
            else if (t >= low)
                v = 0.0f;
            else
                v = curve((t - low) * s, g, b);
        }
        table[i] = static_cast<UINT8>((invert ? 1.0f - v : v) * 255.0f);
    }
}

namespace img_conv_switch {

bool fast()
{
    return convert_to_rgb_fast;
}

bool sse()
{
    return convert_use_SSE && g_cpu && g_cpu->SSE_use;
}

bool sse2()
{
    return convert_use_SSE2 && g_cpu && g_cpu->SSE2_use;
}

bool sse3()
{
    return convert_use_SSE3 && g_cpu && g_cpu->SSE3_use;
}

UINT32 yuv_bt_conv()
{
    return convert_yuv_bt_conv;
}

simd_width simd()
{
    if (!g_cpu)
        return simd_width::scalar;
    if (g_cpu->AVX2_use)
        return simd_width::avx2;
    if (g_cpu->SSE4_1_use && g_cpu->SSSE3_use)
        return simd_width::sse4;
    return simd_width::scalar;
}

bool avx512_bytes()
{
    static const bool has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return has && simd() == simd_width::avx2 && g_cpu->AVX512_use;
}

}  // namespace img_conv_switch
