// The half-float channel writers of the gradient kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bdd/image/gradient/half_store.h"

namespace {

// Sets all eight exponent bits and puts the sign on top, so the caller picks the exact NaN
// payload. The fraction must be non-zero and fit in 23 bits; zero would give an infinity. For
// example, nan_with(1, 0x400000) has the bits 0xFFC00000.
FLOAT32 nan_with(UINT32 sign, UINT32 fraction)
{
    const UINT32 b = (sign << 31) | 0x7F800000u | fraction;
    FLOAT32 f;
    std::memcpy(&f, &b, 4);
    return f;
}

TEST(HalfStore, OneValueByTheTable)
{
    // The rows expect surplus bits to be cut off, not rounded: 65520 stays at 0x7BFF, and 1.5 *
    // 2^-25, three quarters of the smallest half, gives 0. A NaN keeps its top ten fraction bits,
    // so 0x2000 leaves 1 while 0x1FFF leaves none, which is the pattern of infinity.
    const struct {
        FLOAT32 value;
        UINT16 bits;
    } cases[] = {
        {1.0f, 0x3C00}, {0.5f, 0x3800}, {-2.0f, 0xC000}, {0.1f, 0x2E66},
        {1.000732421875f, 0x3C00}, {1.0009765625f, 0x3C01},
        {65504.0f, 0x7BFF}, {65520.0f, 0x7BFF}, {std::nextafter(65536.0f, 0.0f), 0x7BFF},
        {65536.0f, 0x7C00}, {-65536.0f, 0xFC00}, {1e10f, 0x7C00},
        {std::ldexp(1.0f, -24), 0x0001}, {std::nextafter(std::ldexp(1.0f, -24), 0.0f), 0x0000},
        {1.5f * std::ldexp(1.0f, -25), 0x0000}, {std::nextafter(std::ldexp(1.0f, -23), 0.0f), 0x0001},
        {-std::ldexp(1.0f, -24), 0x8001}, {std::ldexp(1.0f, -14), 0x0400},
        {std::nextafter(std::ldexp(1.0f, -14), 0.0f), 0x03FF}, {std::ldexp(1.0f, -15), 0x0200},
        {0.0f, 0x0000}, {-0.0f, 0x8000}, {std::numeric_limits<FLOAT32>::denorm_min(), 0x0000},
        {-std::numeric_limits<FLOAT32>::min() * 0.999f, 0x8000},
        {INFINITY, 0x7C00}, {-INFINITY, 0xFC00},
        {nan_with(0, 0x400000), 0x7E00}, {nan_with(1, 0x400000), 0xFE00}, {nan_with(0, 0x7FFFFF), 0x7FFF},
        {nan_with(0, 0x2000), 0x7C01}, {nan_with(0, 0x1FFF), 0x7C00}, {nan_with(0, 0x1), 0x7C00},
        {nan_with(1, 0x1), 0xFC00},
    };
    for (const auto& c : cases) {
        // Filled with a pattern that no row expects, so a call that stores nothing fails the
        // comparison.
        half_float::half h{0xAAAA};
        EXPECT_EQ(half_from_float(&h, c.value), &h);
        EXPECT_EQ(h.bits, c.bits) << c.value;
    }
}

TEST(HalfStore, ChannelsInOrderAndNothingAfterThem)
{
    const FLOAT32 colour[4] = {1.0f, -0.0f, 65536.0f, nan_with(0, 0x400000)};
    const UINT16 expect[4] = {0x3C00, 0x8000, 0x7C00, 0x7E00};
    half_float::half pixel[5];
    for (INT32 k = 2; k <= 4; k++) {
        for (auto& p : pixel)
            p.bits = 0x5555;
        if (k == 2)
            store_half_rg(pixel, colour);
        else if (k == 3)
            store_half_rgb(pixel, colour);
        else
            store_half_rgba(pixel, colour);
        // The fifth element lies past the widest writer. With k = 2, elements 2 to 4 must still
        // hold 0x5555.
        for (INT32 i = 0; i < 5; i++)
            EXPECT_EQ(pixel[i].bits, i < k ? expect[i] : 0x5555) << k << " " << i;
    }
}

}  // namespace
