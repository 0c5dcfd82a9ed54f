// The pixel arithmetic in 64 bits: the byte offset of a pixel and the bytes
// of an image at the 2^31 and 2^32 edges, and a pixel read and written past
// 2^31 bytes into an image whose pages are reserved, not filled (only the
// pages touched are ever backed).
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>

#include "image/img_2d.h"
#include "image/img_base.h"
#include "image/img_pixel.h"

namespace {

struct offset_case {
    INT32 x, y, stride, bytes_per_pixel;
    INT64 want;
};
const offset_case offset_cases[] = {
    {0, 0, 4, 4, 0},
    {1, 1, 16, 4, 20},
    // The read: 19900 rows of 131072 bytes pass 2^31.
    {32000, 19900, 131072, 4, 19900LL * 131072 + 128000},
    // Just under and just past 2^31 by rows alone, then by the column.
    {0, 16383, 131072, 4, 2147352576LL},
    {0, 16384, 131072, 4, 2147483648LL},
    {32767, 16383, 131072, 4, 2147352576LL + 131068},
    // Past 2^32 (a row can be 2^31 - 1 bytes).
    {0, 3, INT32_MAX - 3, 1, 3LL * (INT32_MAX - 3)},
    {INT32_MAX, 0, 0, 16, 16LL * INT32_MAX},
    {INT32_MAX, INT32_MAX, INT32_MAX, 16, static_cast<INT64>(INT32_MAX) * INT32_MAX + 16LL * INT32_MAX},
};

TEST(ImgOffset, PixelOffsetsAreIn64Bits)
{
    for (const offset_case& c : offset_cases)
        EXPECT_EQ(img_pixel_offset(c.x, c.y, c.stride, c.bytes_per_pixel), c.want)
            << "x " << c.x << " y " << c.y << " stride " << c.stride << " bytes " << c.bytes_per_pixel;
}

struct bytes_case {
    INT32 stride, rows;
    UINT64 want;
};
const bytes_case bytes_cases[] = {
    {0, 100, 0},
    {-4, 100, 0},
    {4, -1, 0},
    {131072, 20000, 2621440000ull},
    {65536, 32768, 2147483648ull},
    {65536, 65536, 4294967296ull},
    {INT32_MAX, INT32_MAX, static_cast<UINT64>(INT32_MAX) * INT32_MAX},
};

TEST(ImgOffset, ImageBytesAreIn64Bits)
{
    for (const bytes_case& c : bytes_cases)
        EXPECT_EQ(img_bytes(c.stride, c.rows), c.want) << "stride " << c.stride << " rows " << c.rows;
}

// The image's row stride of a width at the edge where it no longer fits 32
// bits: 0, which no image allocates.
TEST(ImgOffset, RowStrideAtTheEdgeOf32Bits)
{
    EXPECT_EQ(c_img_base::row_stride(536870911, qvk::RGBA_INT8), 2147483644);
    EXPECT_EQ(c_img_base::row_stride(536870912, qvk::RGBA_INT8), 0);
}

// A 32768 x 20000 RGBA image over reserved pages: the pixel at (32000,
// 19900), 2.6e9 bytes in, set and read back through the image's readers.
TEST(ImgOffset, APixelPast2To31BytesIsReadWhereItIs)
{
    const INT32 width = 32768, height = 20000;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    {
        c_img_2d image;
        image.init_from_mem(width, height, qvk::RGBA_INT8, pages, 0);
        ASSERT_EQ(image.stride, width * 4);
        UINT8* pixel = static_cast<UINT8*>(pages) + img_pixel_offset(32000, 19900, image.stride, 4);
        pixel[0] = 255;
        pixel[1] = 0;
        EXPECT_FLOAT_EQ(image.get_valid_value_from_xy(32000, 19900, COMPO_RED), 1.0f);
        EXPECT_FLOAT_EQ(image.get_valid_value_from_xy(32000, 19900, COMPO_GREEN), 0.0f);
        FLOAT32 colour[4] = {0, 0.5f, 0, 1};
        image.set_xy_color4r_low(32767, 19999, colour);
        const UINT8* last = static_cast<UINT8*>(pages) + (bytes - 4);
        EXPECT_EQ(last[1], 128);
        image.attach_data(nullptr, 0, false);
    }
    munmap(pages, bytes);
}

}  // namespace
