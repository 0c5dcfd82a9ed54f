// Pixel row converters between formats, one row of len pixels at a time.
// No shared state; any thread.
#include "image/convert/bitcon.h"

#include <cstring>

#include "base/print.h"

namespace {

// memcpy lets a pixel be stored at an address that isn't a multiple of 4. The converters build
// their words for a little-endian processor, where the top byte of v lands in byte 3, the alpha.
inline void put32(UINT8* p, UINT32 v)
{
    std::memcpy(p, &v, 4);
}

inline UINT32 get32(const UINT8* p)
{
    UINT32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline UINT32 luma(UINT32 b0, UINT32 b1, UINT32 b2)
{
    // The weights add up to 256, so the shift brings the sum back to 0..255 and the result can
    // index a 256-entry table: three bytes of 255 give 255. The first stored byte gets the weight
    // 54, whatever its colour.
    return (54 * b0 + 183 * b1 + 19 * b2) >> 8;
}

// Grey level of a 16-bit value inside a window.
struct window {
    UINT32 lo;
    UINT32 hi;
    UINT32 k;
    // low and high are fractions of full and must not be negative, as a negative float has no
    // defined conversion to UINT32. k is 65536 / (high - low), or 0 when the ends are equal or the
    // difference is not a number, which avoids a division by zero.
    window(FLOAT32 low, FLOAT32 high, double full)
    {
        lo = static_cast<UINT32>(static_cast<FLOAT32>(low * full));
        hi = static_cast<UINT32>(static_cast<FLOAT32>(high * full));
        const FLOAT32 d = high - low;
        k = (low == high || d != d) ? 0 : static_cast<UINT32>(static_cast<INT64>(65536.0 / static_cast<double>(d)));
    }
    // v must be above lo, or the unsigned subtraction wraps; both callers test that first. With
    // ends 0.25 and 0.75 of 65280, lo is 16320 and k is 131072, so 32640 gives (16320 x 131072) >>
    // 24 = 127. For values inside the window the product fits in 32 bits.
    UINT32 grey(UINT32 v) const { return ((v - lo) * k) >> 24; }
};

}  // namespace

namespace bitcon {

void len_notice(C_PCHAR name, INT32 len, INT32 group)
{
    print_error("in %s() the len %d should be a multiple of %d,", name, len, group);
    print_error("\tskipping last pixels.");
}

void r8_to_r8_lut(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut)
{
    // check_len returns the number of whole groups: a len of 10 prints the notice and gives 2
    // groups, so 8 pixels are converted.
    const INT32 n = check_len("bitcon::r8_to_r8_lut", len, 2) * 4;
    for (INT32 i = 0; i < n; i++)
        destination[i] = lut[source[i]];
}

void r8_to_rgba8_lut(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut)
{
    const INT32 n = len;
    // Multiplying by 0x010101 copies the grey byte into the three colour bytes: 0x80 becomes
    // 0x808080.
    for (INT32 i = 0; i < n; i++)
        put32(destination + 4 * i, 0xFF000000u | (lut[source[i]] * 0x010101u));
}

void r8_to_rgba8_fast(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha)
{
    const INT32 n = len;
    const UINT32 a = static_cast<UINT32>(alpha) << 24;
    for (INT32 i = 0; i < n; i++)
        put32(destination + 4 * i, a | (source[i] * 0x010101u));
}

// Byte stores make this form independent of the processor's byte order; on a little-endian one it
// gives the same bytes as r8_to_rgba8_fast.
void r8_to_rgba8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha)
{
    const INT32 n = len;
    for (INT32 i = 0; i < n; i++) {
        UINT8* d = destination + 4 * i;
        d[0] = d[1] = d[2] = source[i];
        d[3] = alpha;
    }
}

void r16_to_rgba8_fast(const UINT8* source, UINT8* destination, INT32 len, FLOAT32 low, FLOAT32 high, UINT8 alpha)
{
    const INT32 n = check_len("bitcon::r16_to_rgba8_fast", len, 1) * 2;
    // 65279 is 0xFEFF, the highest value below the range that is always white, so a high of 1.0
    // still places the upper end on a value that can occur.
    const window w(low, high, 65279.0);
    const UINT32 a = static_cast<UINT32>(alpha) << 24;
    for (INT32 i = 0; i < n; i++) {
        UINT16 v;
        std::memcpy(&v, source + 2 * i, 2);
        UINT32 pixel;
        // The window's low end is tested before its high end, so that with
        // equal (or crossed) ends a value at or below the low end is black.
        if (v >= 0xFF00)
            pixel = a | 0xFFFFFF;
        else if (v <= w.lo)
            pixel = a;
        else if (v >= w.hi)
            pixel = a | 0xFFFFFF;
        else
            pixel = a | (w.grey(v) * 0x010101u);
        put32(destination + 4 * i, pixel);
    }
}

// Despite its name it writes 4 bytes a pixel. Each pixel is converted, with no group rule, and the
// result is always true.
bool r16_to_r8_range(const UINT8* source, UINT8* destination, INT32 len, FLOAT32 low, FLOAT32 high, UINT8 alpha)
{
    const window w(low, high, 65280.0);
    for (INT32 i = 0; i < len; i++) {
        UINT16 v;
        std::memcpy(&v, source + 2 * i, 2);
        UINT8* d = destination + 4 * i;
        // Tested first, since these values would otherwise reach the upper-end test and turn
        // green. With a high of 1.0 the upper end is 65280, which is 0xFF00 itself, so no pixel is
        // green.
        if (v >= 0xFF00) {
            d[0] = 0;
            d[1] = 0;
            d[2] = 127;
        } else if (v <= w.lo) {
            d[0] = 255;
            d[1] = 0;
            d[2] = 0;
        } else if (v >= w.hi) {
            d[0] = 0;
            d[1] = 255;
            d[2] = 0;
        } else {
            const UINT8 g = static_cast<UINT8>(w.grey(v));
            d[0] = d[1] = d[2] = g;
        }
        d[3] = alpha;
    }
    return true;
}

// The destination grows faster than the source is read: the first pixel's alpha lands at offset 3,
// where the second source pixel starts. The two rows must not overlap.
void rgb8_to_rgba8_alpha(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha)
{
    for (INT32 i = 0; i < len; i++) {
        destination[4 * i] = source[3 * i];
        destination[4 * i + 1] = source[3 * i + 1];
        destination[4 * i + 2] = source[3 * i + 2];
        destination[4 * i + 3] = alpha;
    }
}

// The source has 3 bytes a pixel here too, in spite of the name. The result equals that of
// rgb8_to_rgba8_alpha on a little-endian processor.
void rgba8_set_alpha(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha)
{
    const UINT32 a = static_cast<UINT32>(alpha) << 24;
    INT32 i = 0;
    // Three source words hold four pixels.
    for (; i + 4 <= len; i += 4) {
        // The three words cover exactly the 12 bytes of four pixels, so nothing is read past the
        // row. The second pixel, for instance, takes the top byte of w0 and the two low bytes of
        // w1.
        const UINT32 w0 = get32(source + 3 * i);
        const UINT32 w1 = get32(source + 3 * i + 4);
        const UINT32 w2 = get32(source + 3 * i + 8);
        put32(destination + 4 * i, (w0 & 0xFFFFFF) | a);
        put32(destination + 4 * i + 4, (((w0 >> 24) | (w1 << 8)) & 0xFFFFFF) | a);
        put32(destination + 4 * i + 8, (((w1 >> 16) | (w2 << 16)) & 0xFFFFFF) | a);
        // The shift already clears the top byte, so this pixel needs no mask.
        put32(destination + 4 * i + 12, (w2 >> 8) | a);
    }
    // Converts the 0 to 3 pixels left over: a len of 7 makes one group of four and three single
    // pixels.
    for (; i < len; i++) {
        destination[4 * i] = source[3 * i];
        destination[4 * i + 1] = source[3 * i + 1];
        destination[4 * i + 2] = source[3 * i + 2];
        destination[4 * i + 3] = alpha;
    }
}

void bgr8_to_rgba8_alpha(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha)
{
    for (INT32 i = 0; i < len; i++) {
        destination[4 * i] = source[3 * i + 2];
        destination[4 * i + 1] = source[3 * i + 1];
        destination[4 * i + 2] = source[3 * i];
        destination[4 * i + 3] = alpha;
    }
}

void rgb8_to_rgba8_luma_alpha(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut)
{
    for (INT32 i = 0; i < len; i++) {
        const UINT8* s = source + 3 * i;
        UINT8* d = destination + 4 * i;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = lut[luma(s[0], s[1], s[2])];
    }
}

void bgr8_to_rgba8_luma_alpha(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut)
{
    for (INT32 i = 0; i < len; i++) {
        const UINT8* s = source + 3 * i;
        UINT8* d = destination + 4 * i;
        // The luma is taken before the exchange, on the stored order, so the same source bytes
        // give the same alpha as in rgb8_to_rgba8_luma_alpha.
        const UINT8 a = lut[luma(s[0], s[1], s[2])];
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = a;
    }
}

void rgba8_swap_rb(const UINT8* source, UINT8* destination, INT32 len)
{
    for (INT32 i = 0; i < len; i++) {
        const UINT32 p = get32(source + 4 * i);
        // Bytes 1 and 3 stay in place while 0 and 2 trade places: 0xAABBCCDD becomes 0xAADDCCBB.
        // The pixel is read whole before it is stored, so source and destination may be the same
        // row.
        put32(destination + 4 * i, (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16));
    }
}

}  // namespace bitcon
