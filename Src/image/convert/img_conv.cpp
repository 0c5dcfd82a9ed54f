// The keying levels' table builder (img_conv.h). Any thread.
#include "image/convert/img_conv.h"

#include <cfloat>

namespace {

// Bends u by gain first, then by bias; g and b of 0 (gain and bias 0.5) leave a straight line.
// With g = 2, 0.25 gives 0.25 / 2 = 0.125 and 0.75 gives -1.75 / -2 = 0.875.
FLOAT32 curve(FLOAT32 u, FLOAT32 g, FLOAT32 b)
{
    // The negated test turns a NaN into 0 as well.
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
            // Falling ramp: t - low and s are both negative here, so their product runs from 1
            // near high down to 0 near low.
            if (t <= high)
                v = 1.0f;
            else if (t >= low)
                v = 0.0f;
            else
                v = curve((t - low) * s, g, b);
        }
        // The cast truncates: 0.5 gives 127.
        table[i] = static_cast<UINT8>((invert ? 1.0f - v : v) * 255.0f);
    }
}
