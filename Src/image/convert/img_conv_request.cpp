// The variant switches of the pixel conversions (img_conv_request.h): the
// texture-flux master's switches and the processor's use flags. Any thread;
// read unlocked.
#include "image/convert/img_conv_request.h"

#include "object/cpu.h"
#include "video/texture_flux_master.h"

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

bool avx512_words()
{
    static const bool has = __builtin_cpu_supports("avx512bw");
    return has && simd() == simd_width::avx2 && g_cpu->AVX512_use;
}

}  // namespace img_conv_switch
