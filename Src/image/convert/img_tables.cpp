// The six pixel-value tables (img_tables.h), built once by static
// initialisation at program start; read-only afterwards, any thread.
#include "image/convert/img_tables.h"

#include "image/convert/half.h"

namespace {

FLOAT32 unit_of(UINT32 v, double scale)
{
    FLOAT32 f = static_cast<FLOAT32>(v * scale);
    if (f > 1.0f)
        return 1.0f;
    if (!(f > 0.0f))
        return 0.0f;
    return f;
}

struct value_tables {
    FLOAT32 u8_unit[256];
    UINT16 u8_half[256];
    UINT16 u8_u16[256];
    FLOAT32 u16_unit[65536];
    UINT16 u16_half[65536];
    UINT8 u16_u8[65536];

    value_tables()
    {
        for (UINT32 v = 0; v < 256; v++) {
            u8_unit[v] = unit_of(v, 1.0 / 255.0);
            // float_to_half builds its own tables on first use, so this works whichever file is
            // initialised first.
            u8_half[v] = half_conv::float_to_half(u8_unit[v]);
            // 257 repeats the byte in both halves: 0xAB becomes 0xABAB, and 255 becomes 65535.
            u8_u16[v] = static_cast<UINT16>(v * 257);
        }
        for (UINT32 v = 0; v < 65536; v++) {
            u16_unit[v] = unit_of(v, 1.0 / 65535.0);
            u16_half[v] = half_conv::float_to_half(u16_unit[v]);
            // The largest product, 65535 * 255, fits 32 bits. The division truncates, so 65534
            // gives 254 and only 65535 gives 255.
            u16_u8[v] = static_cast<UINT8>((v * 255) / 65535);
        }
    }
};

const value_tables& tables()
{
    static const value_tables t;
    return t;
}

}  // namespace

// Set during dynamic initialisation: a static initialiser in another file may still read null
// here.
const FLOAT32* const u8_to_unit = tables().u8_unit;
const UINT16* const u8_to_half = tables().u8_half;
const UINT16* const u8_to_u16 = tables().u8_u16;
const FLOAT32* const u16_to_unit = tables().u16_unit;
const UINT16* const u16_to_half = tables().u16_half;
const UINT8* const u16_to_u8 = tables().u16_u8;
