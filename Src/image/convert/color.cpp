// The YUV and grey lookup tables and the RGB / HSV / grey conversions.
// Tables: written by static initialisation (and again by c_init at start-up,
// before any conversion runs), read-only afterwards from any thread.
#include "image/convert/color.h"

#include <cmath>

#include "base/print.h"

namespace qvk::color {

INT32 tab_yuv_y[256];
INT32 tab_yuv_v_r[256];
INT32 tab_yuv_v_g[256];
INT32 tab_yuv_u_g[256];
INT32 tab_yuv_u_b[256];
UINT16 tab_grey8_r[256];
UINT16 tab_grey8_g[256];
UINT16 tab_grey8_b[256];

namespace {

INT32 fixed(double value)
{
    return static_cast<INT32>(value) * 256;
}

void init_tab_yuv()
{
    for (INT32 v = 0; v < 256; v++) {
        tab_yuv_y[v] = fixed(1.164 * (v - 16) + 0.5);
        tab_yuv_v_r[v] = fixed(1.596 * (v - 128) + 0.5);
        tab_yuv_v_g[v] = fixed(0.5 - 0.813 * (v - 128));
        tab_yuv_u_g[v] = fixed(0.5 - 0.391 * (v - 128));
        tab_yuv_u_b[v] = fixed(2.018 * (v - 128) + 0.5);
    }
}

void init_tab_grey8()
{
    for (INT32 v = 0; v < 256; v++) {
        tab_grey8_r[v] = static_cast<UINT16>(54 * v);
        tab_grey8_g[v] = static_cast<UINT16>(183 * v);
        tab_grey8_b[v] = static_cast<UINT16>(19 * v);
    }
}

const bool built = [] {
    init_tab_yuv();
    init_tab_grey8();
    return true;
}();

}  // namespace

void c_init()
{
    (void)built;
    print_debug("%s() Begin", "qvk::color::c_init");
    init_tab_yuv();
    print_debug("%s() before init_tab_grey8", "qvk::color::c_init");
    init_tab_grey8();
    print_debug("%s() Done", "qvk::color::c_init");
}

void rgb_to_hsv(FLOAT32 r, FLOAT32 g, FLOAT32 b, FLOAT32& h, FLOAT32& s, FLOAT32& v)
{
    const FLOAT32 max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const FLOAT32 min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    h = 0.0f;
    s = 0.0f;
    v = max;
    const FLOAT32 delta = max - min;
    if (delta == 0.0f)
        return;
    s = delta / max;
    const FLOAT32 k = (1.0f / 6.0f) / delta;
    if (r == max) {
        h = (g - b) * k;
        if (h < 0.0f)
            h += 1.0f;
    } else if (g == max) {
        h = 1.0f / 3.0f + (b - r) * k;
    } else {
        h = 2.0f / 3.0f + (r - g) * k;
    }
}

void hsv_to_rgb(FLOAT32 h, FLOAT32 s, FLOAT32 v, FLOAT32& r, FLOAT32& g, FLOAT32& b)
{
    if (s == 0.0f || s != s) {
        r = g = b = v;
        return;
    }
    if (h < 0.0f || h >= 1.0f) {
        // The integer part as a float: a hue a script gives may be past what
        // an integer holds (every such float is whole: its turn is 0).
        h -= std::trunc(h);
        if (h < 0.0f)
            h += 1.0f;
    }
    // No number, or an infinite turn: no angle, taken as 0. A hue just
    // under 0 may round up to a whole turn: the last sector.
    if (!(h >= 0.0f && h < 1.0f))
        h = h >= 1.0f ? 0.99999994f : 0.0f;
    h *= 6.0f;
    const INT32 i = static_cast<INT32>(h);
    const FLOAT32 f = h - static_cast<FLOAT32>(i);
    const FLOAT32 p = v * (1.0f - s);
    const FLOAT32 q = v * (1.0f - s * f);
    const FLOAT32 t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
}

FLOAT32 rgb_to_grey(FLOAT32 r, FLOAT32 g, FLOAT32 b)
{
    return g * 0.7176471f + r * 0.21176471f + b * 0.07450981f;
}

}  // namespace qvk::color
