// Half-precision numbers: the conversion tables, built at program start,
// and the two conversions. Any thread.
#include "image/convert/half.h"

#include <cstring>

namespace {

struct half_tables {
    UINT16 base[512];
    UINT8 shift[512];
    UINT32 mantissa[2048];
    UINT32 exponent[64];
    UINT16 offset[64];

    half_tables()
    {
        for (INT32 i = 0; i < 256; i++) {
            const INT32 e = i - 127;
            UINT16 b;
            UINT8 s;
            if (e < -24) {  // too small: zero
                b = 0x0000;
                s = 24;
            } else if (e < -14) {  // half denormals
                b = static_cast<UINT16>(0x0400 >> (-e - 14));
                s = static_cast<UINT8>(-e - 1);
            } else if (e <= 15) {  // normal numbers
                b = static_cast<UINT16>((e + 15) << 10);
                s = 13;
            } else if (e < 128) {  // too large: infinity
                b = 0x7C00;
                s = 24;
            } else {  // infinity and NaN keep their mantissa bits
                b = 0x7C00;
                s = 13;
            }
            base[i] = b;
            base[i | 0x100] = static_cast<UINT16>(b | 0x8000);
            shift[i] = s;
            shift[i | 0x100] = s;
        }
        // Half to float.
        mantissa[0] = 0;
        for (UINT32 i = 1; i < 1024; i++) {
            UINT32 m = i << 13;
            UINT32 e = 0;
            while (!(m & 0x00800000)) {
                e -= 0x00800000;
                m <<= 1;
            }
            m &= ~0x00800000u;
            e += 0x38800000;
            mantissa[i] = m | e;
        }
        for (UINT32 i = 1024; i < 2048; i++)
            mantissa[i] = 0x38000000 + ((i - 1024) << 13);
        exponent[0] = 0;
        for (UINT32 i = 1; i < 31; i++)
            exponent[i] = i << 23;
        exponent[31] = 0x47800000;
        exponent[32] = 0x80000000;
        for (UINT32 i = 33; i < 63; i++)
            exponent[i] = 0x80000000 + ((i - 32) << 23);
        exponent[63] = 0xC7800000;
        for (UINT32 i = 0; i < 64; i++)
            offset[i] = (i == 0 || i == 32) ? 0 : 1024;
    }
};

const half_tables& tables()
{
    static const half_tables t;
    return t;
}

// Built at program start so that no converter pays for the first use.
[[maybe_unused]] const half_tables& tables_at_start = tables();

}  // namespace

namespace half_conv {

UINT16 float_to_half(FLOAT32 value)
{
    UINT32 f;
    std::memcpy(&f, &value, sizeof(f));
    const half_tables& t = tables();
    const UINT32 index = (f >> 23) & 0x1FF;
    // A NaN keeps its ten highest payload bits; one whose payload lies only
    // in the low 13 bits becomes an infinity of the same sign.
    return static_cast<UINT16>(t.base[index] + ((f & 0x007FFFFF) >> t.shift[index]));
}

FLOAT32 half_to_float(UINT16 value)
{
    const half_tables& t = tables();
    const UINT32 bits = t.mantissa[t.offset[value >> 10] + (value & 0x3FF)] + t.exponent[value >> 10];
    FLOAT32 out;
    std::memcpy(&out, &bits, sizeof(out));
    return out;
}

}  // namespace half_conv
