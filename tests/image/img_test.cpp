// Pixel formats, the image header and its storage, and the image banks: index
// rules, slot operations, loading a slot from the bank's file list, and the
// current index that the derived bank gives.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "files/dir.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_hold.h"
#include "image/img_3d.h"
#include "image/img_file.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/pixel_format.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// --------------------------------------------------------------- formats

TEST(PixelFormat, FormatsFromChannelsAndTypes)
{
    const struct {
        INT32 channels;
        PIXEL_TYPE type;
        INT32 bgr;
        qvk::PIXEL_FORMAT expected;
        const char* message;
    } cases[] = {
        {3, PIXEL_TYPE::UINT_8, 0, qvk::RGB_INT8, nullptr},
        {3, PIXEL_TYPE::UINT_8, 1, qvk::BGR_INT8, nullptr},
        {4, PIXEL_TYPE::FP_16, 1, qvk::BGRA_FP16, nullptr},
        // Only the low byte of the flag counts.
        {4, PIXEL_TYPE::UINT_8, 0x100, qvk::RGBA_INT8, nullptr},
        {1, PIXEL_TYPE::DEPTH_24, 0, qvk::DEPTH_24, nullptr},
        {2, PIXEL_TYPE::UINT_16, 0, qvk::RG_INT16, nullptr},
        {1, PIXEL_TYPE::FP_32, 1, qvk::RED_FP32, nullptr},
        {0, PIXEL_TYPE::DEPTH_16, 0, qvk::UNKNOWN,
         "qvk::c_pixel_format::make_format_from_channel_type() channel_nb 0 not supported"},
        {2, static_cast<PIXEL_TYPE>(9), 0, qvk::RG_INT8,
         "qvk::c_pixel_format::make_format_from_channel_type() type 9 not supported: PIXEL_TYPE::UINT_8 is used"},
    };
    for (const auto& c : cases) {
        print_probe probe;
        EXPECT_EQ(qvk::c_pixel_format::make_format_from_channel_type(c.channels, c.type, c.bgr), c.expected)
            << c.channels << " " << static_cast<int>(c.type);
        if (c.message)
            EXPECT_TRUE(probe.has(c.message));
        else
            EXPECT_TRUE(probe.quiet());
    }
    print_probe probe;
    EXPECT_EQ(qvk::c_pixel_format::get_type_from_gl_type(1, 7, 0), qvk::RED_INT8);
    EXPECT_TRUE(probe.has("Unsupported internal type Depth24_Stencil8 in qvk::c_pixel_format::get_type_from_gl_type() "
                          "use UINT_8"));
    EXPECT_EQ(qvk::c_pixel_format::get_type_from_gl_type(4, 2, 1), qvk::BGRA_FP16);
}

TEST(PixelFormat, TableRowsAndStrides)
{
    EXPECT_STREQ(pixel_format_get(qvk::HDYC).name, "HDYC YUV 4:2:2 8 bit");
    EXPECT_STREQ(pixel_format_get(qvk::UNKNOWN).name, "Unknown");
    EXPECT_STREQ(pixel_format_get(99).name, "Unknown");
    EXPECT_TRUE(pixel_format_get(qvk::BGRA_INT8).is_bgr());
    EXPECT_FALSE(pixel_format_get(qvk::RGBA_INT8).is_bgr());
    EXPECT_FALSE(pixel_format_get(qvk::YUV).has_channel_map());
    EXPECT_EQ(pixel_format_get(qvk::DEPTH_16).channel_type, PIXEL_TYPE::FP_32);
    EXPECT_EQ(pixel_format_get(qvk::DEPTH_16).gl_type, static_cast<UINT32>(GL_HALF_FLOAT));
    EXPECT_EQ(pixel_format_get(qvk::RGBA_INT8).swapped_format, qvk::BGRA_INT8);
    EXPECT_EQ(pixel_format_get(qvk::BGRA_INT8).preferred_format, qvk::RGBA_INT8);
    EXPECT_EQ(pixel_format_get(qvk::V210).bytes_per_pixel(), 2);
    EXPECT_EQ(pixel_format_get(qvk::RED_12BIT).gl_type, static_cast<UINT32>(GL_INVALID_VALUE));
    for (INT32 f = 0; f < qvk::PIXEL_FORMAT_NB; f++)
        EXPECT_NE(pixel_format_table[f].name, nullptr) << f;
    const struct {
        INT32 width;
        qvk::PIXEL_FORMAT format;
        INT32 stride;
    } strides[] = {{3, qvk::RGB_INT8, 12}, {5, qvk::RED_INT8, 8}, {10, qvk::V210, 28},
                   {7, qvk::BINARY, 0},    {8, qvk::BINARY, 4},   {1, qvk::RGBA_FP32, 16}};
    for (const auto& c : strides)
        EXPECT_EQ(c_img_base::row_stride(c.width, c.format), c.stride) << c.width << " " << c.format;
    EXPECT_EQ(c_img_base::image_size(3, 2, qvk::RGB_INT8), 24);
    EXPECT_EQ(c_img_base::volume_size(3, 2, 4, qvk::RGB_INT8), 96);
    EXPECT_STREQ(get_pixel_type_name(PIXEL_TYPE::UNKNOWN), "Unknowned");
}

// --------------------------------------------------------------- images

// Rows and sizes that do not fit in 32 bits are 0 (no image allocates
// them), never their low bits: before, the products wrapped, and the plain
// build gave the numbers of the last column.
TEST(PixelFormat, StridesAndSizesPast32Bits)
{
    const struct {
        INT32 width;
        qvk::PIXEL_FORMAT format;
        INT32 stride;
        INT32 plain_build_gave;
    } strides[] = {
        {1 << 28, qvk::RGBA_INT8, 1 << 30, 0},
        {INT32_MAX, qvk::RGBA_INT8, 0, -4},
        {INT32_MAX, qvk::RED_INT8, 0, 0},
        {INT32_MIN, qvk::RGBA_INT8, 0, 0},
        {INT32_MIN, qvk::RED_INT8, INT32_MIN, 0},
    };
    for (const auto& c : strides)
        EXPECT_EQ(c_img_base::row_stride(c.width, c.format), c.stride)
            << c.width << " " << c.format << " (was " << c.plain_build_gave << ")";
    // 50000 x 50000 x 4 bytes wrapped to 1410065408, 1000^3 x 4 to -294967296.
    EXPECT_EQ(c_img_base::image_size(50000, 50000, qvk::RGBA_INT8), 0);
    EXPECT_EQ(c_img_base::image_size(1 << 16, 1 << 16, qvk::RGBA_INT8), 0);
    EXPECT_EQ(c_img_base::image_size(20000, 20000, qvk::RGBA_INT8), 1600000000);
    EXPECT_EQ(c_img_base::volume_size(1000, 1000, 1000, qvk::RGBA_INT8), 0);
    EXPECT_EQ(c_img_base::volume_size(INT32_MIN, 1, 1, qvk::RED_INT8), INT32_MIN);
    EXPECT_EQ(c_img_base::volume_size(INT32_MIN, 2, 1, qvk::RED_INT8), 0);
    EXPECT_EQ(c_img_base::volume_size(500, 1000, 1000, qvk::RED_INT8), 500000000);
}

// Sizes whose bytes do not fit: refused, with no product past 64 bits.
TEST(Image, SizesPastWhatFitsAreRefused)
{
    const struct {
        INT32 width, height, depth;
    } volumes[] = {
        {1 << 28, 1 << 28, 1 << 28}, {INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, 1, 1},
        {65536, 65536, 65536},       {1, INT32_MIN, INT32_MIN},
    };
    for (const auto& v : volumes) {
        c_img_3d volume;
        EXPECT_EQ(volume.set_format_and_alloc(v.width, v.height, v.depth, qvk::RGBA_INT8, "test"), -1)
            << v.width << " " << v.height << " " << v.depth;
        EXPECT_EQ(volume.data, nullptr);
    }
    const struct {
        INT32 width, height;
    } images[] = {{INT32_MIN, 4}, {INT32_MAX, 4}, {4, INT32_MIN}, {1 << 28, 1 << 28}};
    for (const auto& i : images) {
        c_img_2d image;
        EXPECT_EQ(image.set_format_and_alloc(i.width, i.height, qvk::RGBA_INT8, "test"), -1)
            << i.width << " " << i.height;
        EXPECT_EQ(image.data, nullptr);
    }
}

// A format without a layout is refused with the size asked kept, no pixels
// and no_data set; a laid-out format refused for its bytes keeps no size.
TEST(Image, ARefusedSizeKeepsTheSizeOnlyForAFormatWithoutLayout)
{
    const struct {
        INT32 width, height, depth;
        qvk::PIXEL_FORMAT format;
        INT32 want_width, want_height, want_depth;
    } cases[] = {
        {8, 4, 2, qvk::UNKNOWN, 8, 4, 2},
        {1 << 28, 1 << 28, 2, qvk::RGBA_INT8, 0, 0, 0},
    };
    for (const auto& c : cases) {
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(2, 2, qvk::RGB_INT8, "test"), 0);
        EXPECT_EQ(image.set_format_and_alloc(c.width, c.height, c.format, "test"), -1) << c.width;
        EXPECT_EQ(image.width, c.want_width) << c.width;
        EXPECT_EQ(image.height, c.want_height) << c.width;
        EXPECT_EQ(image.format, c.format) << c.width;
        EXPECT_EQ(image.data, nullptr) << c.width;
        EXPECT_EQ(image.no_data, 1) << c.width;
        EXPECT_FALSE(image.is_valid("test")) << c.width;
        c_img_3d volume;
        ASSERT_EQ(volume.set_format_and_alloc(2, 2, 2, qvk::RED_INT8, "test"), 0);
        EXPECT_EQ(volume.set_format_and_alloc(c.width, c.height, c.depth, c.format, "test"), -1) << c.width;
        EXPECT_EQ(volume.width, c.want_width) << c.width;
        EXPECT_EQ(volume.height, c.want_height) << c.width;
        EXPECT_EQ(volume.depth, c.want_depth) << c.width;
        EXPECT_EQ(volume.format, c.format) << c.width;
        EXPECT_EQ(volume.data, nullptr) << c.width;
        EXPECT_EQ(volume.no_data, 1) << c.width;
    }
}

// While no file reader is set a read fails, and an image given stays the
// caller's (a bank's slot keeps it): only a reader destroys what it is given.
TEST(Image, AReadWithoutReaderKeepsTheImageGiven)
{
    // Other cases of this executable start the image layer, which plugs the
    // readers: take them out for this case and put them back after.
    struct readers_out {
        img_read_2d_fn flat = img_read_2d_reader;
        img_read_3d_fn deep = img_read_3d_reader;
        readers_out() { img_read_2d_reader = nullptr, img_read_3d_reader = nullptr; }
        ~readers_out() { img_read_2d_reader = flat, img_read_3d_reader = deep; }
    } out;
    EXPECT_EQ(img_read_2d(nullptr, "no_reader.png"), nullptr);
    EXPECT_EQ(img_read_3d(nullptr, "no_reader.vtk"), nullptr);
    c_img_2d flat;
    c_img_3d volume;
    EXPECT_EQ(img_read_2d(&flat, "no_reader.png"), &flat);
    EXPECT_EQ(img_read_3d(&volume, "no_reader.vtk"), &volume);
    EXPECT_EQ(flat.no_data, 1);
    EXPECT_EQ(volume.no_data, 1);
}

TEST(Image, FreshHeader)
{
    c_img_2d image;
    EXPECT_EQ(image.format, qvk::UNKNOWN);
    EXPECT_EQ(image.channel_type, PIXEL_TYPE::NOT_SUPPORTED);
    EXPECT_EQ(image.no_data, 1);
    EXPECT_EQ(image.gpu_upload, 1);
    EXPECT_EQ(image.data_owned, 1);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_NE(image.unique_id, 0u);
    // No pixels: nothing to read, and nothing said.
    print_probe probe;
    EXPECT_FALSE(image.is_valid("test"));
    EXPECT_FALSE(probe.has("Houston"));
}

TEST(Image, SizingAllocatesAndFollowsTheFormat)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(5, 3, qvk::RGB_INT8, "test"), 0);
    EXPECT_EQ(image.stride, 16);
    EXPECT_EQ(image.data_size, 48u);
    EXPECT_EQ(image.alloc_size, 48u);
    EXPECT_EQ(image.channel_nb, 3);
    EXPECT_EQ(image.bytes_per_pixel, 3);
    EXPECT_EQ(image.channel_type, PIXEL_TYPE::UINT_8);
    EXPECT_FLOAT_EQ(image.inv_width, 0.2f);
    EXPECT_EQ(image.no_data, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.data) % 1024, 0u);
    // Same size and format: the header keeps its file time and flags, and
    // the block is reused without a new stamp.
    image.file_time = 1234;
    UINT32 stamp = image.unique_id;
    UINT8* block = image.data;
    ASSERT_EQ(image.set_format_and_alloc(5, 3, qvk::RGB_INT8, "test"), 0);
    EXPECT_EQ(image.file_time, 1234);
    EXPECT_EQ(image.data, block);
    EXPECT_EQ(image.unique_id, stamp);
    // Fewer bytes: the block is kept, data_size follows.
    EXPECT_EQ(image.alloc_data(10, qvk::RGB_INT8, "test"), 0);
    EXPECT_EQ(image.data_size, 10u);
    EXPECT_EQ(image.alloc_size, 48u);
    EXPECT_EQ(image.unique_id, stamp);
    // A change of format resets the upload state.
    ASSERT_EQ(image.set_format_and_alloc(5, 3, qvk::RGBA_INT8, "test"), 0);
    EXPECT_EQ(image.file_time, 0);
    EXPECT_EQ(image.stride, 20);
    EXPECT_NE(image.unique_id, stamp);
}

TEST(Image, RefusedAllocations)
{
    c_img_2d image;
    {
        print_probe probe;
        EXPECT_EQ(image.alloc_data(0, qvk::RGB_INT8, "test"), 770);
        EXPECT_TRUE(probe.has("c_img_base::alloc_data() : can't alloc 0 bytes, didn't even try."));
    }
    {
        print_probe probe;
        EXPECT_EQ(image.alloc_data(64, qvk::YUV, "test"), 770);
        EXPECT_TRUE(probe.has("c_img_base::alloc_data() : don't support YUV, didn't even try."));
    }
    {
        print_probe probe;
        EXPECT_EQ(c_img_base::alloc_data(nullptr, 64, qvk::RGB_INT8, "test"), 768);
        EXPECT_TRUE(probe.has("c_img_base::alloc_data() : try to alloc data for NULL image"));
    }
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.no_data, 1);
    // Through the pointer form an image gets its pixels as from the member.
    EXPECT_EQ(c_img_base::alloc_data(&image, 64, qvk::RGB_INT8, "test"), 0);
    EXPECT_EQ(image.data_size, 64u);
    EXPECT_EQ(image.no_data, 0);
    image.dealloc_data();
    EXPECT_EQ(c_img_2d::create(nullptr, 4, 4, qvk::YUV_411, "test"), nullptr);
    c_img_2d* made = c_img_2d::create(nullptr, 4, 4, qvk::RG_INT8, "test");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->data_size, 32u);
    delete made;
}

TEST(Image, AttachedBufferIsNeverFreedNorWritten)
{
    std::vector<UINT8> outside(16, 0xAB);
    c_img_2d image;
    image.set_format_and_alloc(2, 2, qvk::RGBA_INT8, "test");
    image.attach_data(outside.data(), 16, false);
    EXPECT_EQ(image.data, outside.data());
    EXPECT_EQ(image.data_owned, 0);
    EXPECT_EQ(image.alloc_size, 0u);
    EXPECT_EQ(image.no_data, 0);
    ASSERT_EQ(image.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test"), 0);
    EXPECT_NE(image.data, outside.data());
    EXPECT_EQ(image.data_owned, 1);
    std::memset(image.data, 0, image.data_size);
    for (UINT8 b : outside)
        EXPECT_EQ(b, 0xAB);
    image.dealloc_data();
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.no_data, 1);
}

TEST(Image, SizeWithoutDataStandsForAGpuTexture)
{
    c_img_2d image;
    image.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test");
    image.alloc_data_compressed(32, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    EXPECT_EQ(image.compressed, 1);
    UINT32 stamp = image.unique_id;
    image.changed = 0;
    EXPECT_EQ(image.set_size_without_data(8, 8, qvk::RGBA_INT8), 0);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.compressed_data, nullptr);
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.no_data, 0);
    EXPECT_EQ(image.changed, 1);
    EXPECT_NE(image.unique_id, stamp);
    EXPECT_EQ(image.locked, 0);
    // Unchanged size: stamped again, nothing freed.
    image.alloc_data(256, qvk::RGBA_INT8, "test");
    UINT8* block = image.data;
    stamp = image.unique_id;
    image.set_size_without_data(8, 8, qvk::RGBA_INT8);
    EXPECT_EQ(image.data, block);
    EXPECT_NE(image.unique_id, stamp);
}

TEST(Image, ValidityOfTheDataSize)
{
    c_img_2d image;
    image.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test");
    EXPECT_TRUE(image.is_valid("test"));
    image.data_size = 60;
    print_probe probe;
    EXPECT_FALSE(image.is_valid("c_img_base::is_valid"));
    EXPECT_TRUE(probe.has(
        "c_img_base::is_valid() Houston we got a problem : image data_size 60 smaller than what it is supposed to be 64"));
    image.data_size = 0;
    EXPECT_TRUE(image.is_valid("test"));
    // A need past 32 bits (65536 x 65536 wraps to 0 there) is still a need.
    const INT32 stride = image.stride, height = image.height;
    image.stride = 65536;
    image.height = 65536;
    image.data_size = 64;
    print_probe wide;
    EXPECT_FALSE(image.is_valid("c_img_base::is_valid"));
    EXPECT_TRUE(wide.has("image data_size 64 smaller than what it is supposed to be 4294967296"));
    image.stride = stride;
    image.height = height;
}

TEST(Image, VolumeSizing)
{
    c_img_3d volume;
    ASSERT_EQ(volume.set_format_and_alloc(3, 2, 4, qvk::RED_INT8, "test"), 0);
    EXPECT_EQ(volume.stride, 4);
    EXPECT_EQ(volume.data_size, 32u);
    EXPECT_FLOAT_EQ(volume.inv_depth, 0.25f);
    EXPECT_EQ(volume.set_format_and_alloc(3, 2, 0, qvk::RED_INT8, "test"), -1);
}

// --------------------------------------------------------------- banks

// A bank whose current and user-interface indices are set by the test.
template <class T>
class c_bank_probe : public c_bind_img<T> {
public:
    c_bank_probe(INT32 nb, INT32 size) : c_bind_img<T>(nb, size) {}
    INT32 get_index_cur() override { return cur; }
    INT32 get_index_ui() override { return ui; }
    bool has_index_cur() override { return layer; }
    INT32 cur = 0;
    INT32 ui = 0;
    bool layer = true;
};

// The file reader stand-in: records its calls; for names starting with
// "missing" it does what the file reader does for a file that is not there
// (destroys the image it was given, unless its owner keeps it, and answers
// null), else fills (or makes) a 2 x 2 image named after the file.
struct read_call {
    std::string name;
    bool had_image;
    UINT8 keep = 0;  // the reader's keep-pixels option
};
std::vector<read_call> read_calls;

c_img_2d* reader_2d(c_img_2d* image, C_PCHAR name, UINT8, UINT8 keep, UINT8)
{
    read_calls.push_back({name ? name : "", image != nullptr, keep});
    if (name == nullptr)
        return nullptr;
    if (std::strncmp(name, "missing", 7) == 0) {
        if (image != nullptr && !image->owner_keeps)
            delete image;
        return nullptr;
    }
    c_img_2d* target = image ? image : new c_img_2d();
    target->set_format_and_alloc(2, 2, qvk::RGBA_INT8, "reader");
    target->file_name.set(name);
    return target;
}

c_img_3d* reader_3d(c_img_3d* image, C_PCHAR name, UINT8, UINT8 keep)
{
    read_calls.push_back({name ? name : "", image != nullptr, keep});
    c_img_3d* target = image ? image : new c_img_3d();
    target->set_format_and_alloc(2, 2, 2, qvk::RED_INT8, "reader");
    target->file_name.set(name);
    return target;
}

class ImageBank : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        read_calls.clear();
        img_read_2d_reader = &reader_2d;
        img_read_3d_reader = &reader_3d;
    }
    void TearDown() override
    {
        img_read_2d_reader = nullptr;
        img_read_3d_reader = nullptr;
        object_model_test::TearDown();
    }
    static void name_slot(c_bind_img<c_img_2d>& bank, INT32 slot, const char* name)
    {
        o_str text(name);
        bank.bind_ui->set_item_name(slot, &text);
    }
};

}  // namespace

TEST_F(ImageBank, SizedOnceWithItsBindObject)
{
    c_bank_probe<c_img_2d> bank(4, 8);
    EXPECT_EQ(bank.size, 32);
    EXPECT_EQ(bank.slots.size(), 32u);
    ASSERT_NE(bank.bind_ui, nullptr);
    EXPECT_EQ(bank.bind_ui->nb, 32);
    EXPECT_STREQ(bank.label.c_str(), "Texture Binds");
    EXPECT_STREQ(bank.prefix.c_str(), "image_bind");
    c_bind* first = bank.bind_ui;
    bank.init_bank();
    EXPECT_EQ(bank.bind_ui, first);
    c_bank_probe<c_img_3d> volumes(2, 3);
    EXPECT_EQ(volumes.size, 6);
    EXPECT_STREQ(volumes.label.c_str(), "Texture 3d Binds");
    EXPECT_STREQ(volumes.prefix.c_str(), "tex3d_bind");
}

TEST_F(ImageBank, IndexRules)
{
    c_bank_probe<c_img_2d> bank(32, 32);
    const struct {
        INT32 index;
        bool valid;
        const char* message;
    } cases[] = {
        {1024, false, "in C++ c_bind_img<class c_img_2d>::is_index_valid( 1024 )index too high, maximum is 1023"},
        {-1, true, nullptr},
        {0, true, nullptr},
        {1023, true, nullptr},
        {-2, false, "in C++ c_bind_img<class c_img_2d>::is_index_valid( -2 ) index too low, start at 0, and -1 for cur "},
    };
    for (const auto& c : cases) {
        print_probe probe;
        EXPECT_EQ(bank.is_index_valid(c.index), c.valid) << c.index;
        if (c.message)
            EXPECT_TRUE(probe.has(c.message)) << c.index;
        else
            EXPECT_TRUE(probe.quiet());
    }
    print_probe probe;
    EXPECT_EQ(bank.get_index_valid(5000), 0);
    EXPECT_TRUE(probe.has("in C++ c_bind_img<class c_img_2d>::get_index_valid( 5000 )index too high, maximum is 1023"));
    bank.cur = 17;
    EXPECT_EQ(bank.get_index_valid(-1), 17);
    EXPECT_EQ(bank.get_index_valid(-7), 0);
    EXPECT_TRUE(probe.has("in C++ c_bind_img<class c_img_2d>::get_index_valid( -7 ) index too low, start at 0"));
}

// The slot of a row and a column (make_tex_index) that does not fit in 32
// bits is -1 with its line. Before, the product wrapped and the plain build
// gave the last column's numbers: for row -2^31 and column 5, slot 5 of the
// first row.
TEST_F(ImageBank, SlotOfARowAndColumnPast32Bits)
{
    c_bank_probe<c_img_2d> bank(32, 32);
    const struct {
        INT32 row, column;
        INT32 slot;
        INT32 plain_build_gave;
    } cases[] = {
        {INT32_MIN, 5, -1, 5},
        {INT32_MIN, INT32_MIN, -1, INT32_MIN},
        {INT32_MAX, INT32_MAX, -1, 2147483615},
        {1 << 26, 0, -1, 0},
        {5, INT32_MIN, INT32_MIN + 160, INT32_MIN + 160},
        {1, 2, 34, 34},
        {-1, 5, -27, -27},
    };
    for (const auto& c : cases) {
        print_probe probe;
        EXPECT_EQ(bank.special_index(c.row, c.column), c.slot)
            << c.row << " " << c.column << " (was " << c.plain_build_gave << ")";
        if (c.slot == -1)
            EXPECT_TRUE(probe.has("c_bind_img::special_index() row " + std::to_string(c.row) + " and column " +
                                  std::to_string(c.column) + " give no slot"))
                << c.row << " " << c.column;
        else
            EXPECT_TRUE(probe.quiet()) << c.row << " " << c.column;
    }
}

TEST_F(ImageBank, IndexFromAParameterValue)
{
    bind_index_error_repeat().reset();
    c_bank_probe<c_img_2d> bank(1, 3);
    bank.cur = 2;
    const struct {
        INT32 value;
        bool layer;
        INT32 want;
        const char* message;
    } cases[] = {
        {3, true, 0, "c_bind_img<class c_img_2d>::build_index_from_param() bind is too high 3, max is 2"},
        {-1, false, 0, "c_bind_img<class c_img_2d>::build_index_from_param() no layer cur use bind_dst 0"},
        {-1, true, 2, nullptr},
        {0, true, 0, nullptr},
        {2, false, 2, nullptr},
    };
    for (const auto& c : cases) {
        bank.layer = c.layer;
        print_probe probe;
        EXPECT_EQ(bank.build_index_from_param(c.value), c.want) << c.value;
        if (c.message) {
            EXPECT_TRUE(probe.has(c.message)) << c.value;
        } else {
            EXPECT_TRUE(probe.quiet()) << c.value;
        }
    }
    // Asked again every frame: counted, not printed again.
    print_probe again;
    for (int frame = 0; frame < 3; frame++)
        EXPECT_EQ(bank.build_index_from_param(7), 0);
    EXPECT_FALSE(again.has("bind is too high"));
    EXPECT_EQ(bind_index_error_repeat().untold("c_bind_img<class c_img_2d>::build_index_from_param|too high"), 3);
    bind_index_error_repeat().reset();
}

TEST_F(ImageBank, SlotOperations)
{
    c_bank_probe<c_img_2d> bank(2, 4);
    bank.cur = 5;
    EXPECT_EQ(bank.img_at(3), nullptr);
    c_img_2d* made = bank.get_or_create(-1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(bank.slots[5], made);
    EXPECT_EQ(bank.get_img(5), made);
    EXPECT_EQ(bank.img_at(-1), made);
    EXPECT_EQ(bank.img_cur(), made);
    EXPECT_EQ(bank.get_or_create(8), nullptr);
    c_img_2d* other = new c_img_2d();
    bank.set_img(5, other);
    EXPECT_EQ(bank.slots[5], other);
    bank.set_img(5, nullptr);
    EXPECT_EQ(bank.slots[5], other);
    name_slot(bank, 5, "five.tga");
    name_slot(bank, 7, "seven.tga");
    bank.free_img(-1);
    EXPECT_EQ(bank.slots[5], nullptr);
    EXPECT_EQ(bank.bind_ui->items[5].len, 0);
    EXPECT_STREQ(bank.bind_ui->items[7].c_str(), "seven.tga");
    // File names: the list index limited to the list, 0 for a negative one.
    EXPECT_STREQ(bank.get_file_name(100)->c_str(), "seven.tga");
    EXPECT_EQ(bank.file_name_index(-1), 7);
    EXPECT_EQ(bank.file_name_index(9), 1);
}

// An image erased or replaced while a frame may still read it waits in the
// retired list, readable, until the next frame's start frees the list; one
// given back to a slot meanwhile leaves the list.
TEST_F(ImageBank, AnErasedOrReplacedImageLivesUntilTheRetiredAreFreed)
{
    c_bank_probe<c_img_2d> bank(1, 4);
    c_img_2d* erased = bank.get_or_create(1);
    ASSERT_EQ(erased->set_format_and_alloc(4, 4, qvk::RGB_INT8, "test"), 0);
    bank.free_img(1);
    EXPECT_EQ(bank.slots[1], nullptr);
    ASSERT_EQ(bank.retired.size(), 1u);
    EXPECT_EQ(bank.retired[0], erased);
    EXPECT_EQ(erased->width, 4);
    c_img_2d* replaced = bank.get_or_create(2);
    bank.set_img(2, new c_img_2d());
    ASSERT_EQ(bank.retired.size(), 2u);
    EXPECT_EQ(bank.retired[1], replaced);
    bank.set_img(3, replaced);
    ASSERT_EQ(bank.retired.size(), 1u);
    EXPECT_EQ(bank.slots[3], replaced);
    bank.free_retired();
    EXPECT_TRUE(bank.retired.empty());
    EXPECT_EQ(bank.slots[3], replaced);
}

// An image that tells its end.
class c_img_told : public c_img_2d {
public:
    explicit c_img_told(bool* gone) : gone_(gone) {}
    ~c_img_told() override { *gone_ = true; }

private:
    bool* gone_;
};

// An image that a module or node holds across its steps outlives the
// frame start that lets the retired go, whatever its slot became (erased,
// replaced, the bank gone); it goes with its last hold, and one nobody
// holds goes at the frame start as before.
TEST_F(ImageBank, AHeldImageGoesWithItsLastHoldNotAtTheFrameStart)
{
    const struct {
        const char* route;
        void (*away)(c_bank_probe<c_img_2d>*& bank);
    } routes[] = {
        {"erased", [](c_bank_probe<c_img_2d>*& bank) { bank->free_img(1); }},
        {"replaced", [](c_bank_probe<c_img_2d>*& bank) { bank->set_img(1, new c_img_2d()); }},
        {"the bank deleted",
         [](c_bank_probe<c_img_2d>*& bank) {
             delete bank;
             bank = nullptr;
         }},
    };
    for (const auto& r : routes) {
        auto* bank = new c_bank_probe<c_img_2d>(1, 4);
        bool gone = false;
        c_img_2d* image = new c_img_told(&gone);
        bank->set_img(1, image);
        ASSERT_EQ(image->set_format_and_alloc(4, 4, qvk::RGB_INT8, "test"), 0) << r.route;
        std::memset(image->data, 9, image->data_size);
        c_img_hold<c_img_2d> first;
        first = image;
        c_img_hold<c_img_2d> second = first;
        EXPECT_EQ(c_img_base::holds_of(image), 2) << r.route;
        r.away(bank);
        if (bank != nullptr)
            bank->free_retired();
        // Still there, pixels and all, for both holders.
        EXPECT_FALSE(gone) << r.route;
        EXPECT_EQ(second->data[image->data_size - 1], 9) << r.route;
        first.reset();
        EXPECT_FALSE(gone) << r.route;
        EXPECT_EQ(c_img_base::holds_of(image), 1) << r.route;
        second = nullptr;
        EXPECT_TRUE(gone) << r.route;
        delete bank;
    }
    // Nobody holds it: the frame start deletes it.
    c_bank_probe<c_img_2d> bank(1, 4);
    bool gone = false;
    bank.set_img(2, new c_img_told(&gone));
    bank.free_img(2);
    bank.free_retired();
    EXPECT_TRUE(gone);
    // A hold of an image its owner still keeps lets go without deleting it.
    bool kept_gone = false;
    c_img_2d* kept = new c_img_told(&kept_gone);
    bank.set_img(3, kept);
    {
        c_img_hold<c_img_2d> hold;
        hold = kept;
    }
    EXPECT_FALSE(kept_gone);
    EXPECT_EQ(bank.slots[3], kept);
    EXPECT_EQ(c_img_base::holds_of(kept), 0);
}

// A read, by the file reader, of a file that is not there into a slot in
// use this frame, by each route that reads into a slot: the slot's image
// leaves the slot and waits in the retired list with its pixels, like an
// erased one, until the next frame's start frees the list.
TEST_F(ImageBank, AReadOfAFileNotThereRetiresTheSlotsImage)
{
    img_read_2d_reader = &img_file_read_2d;
    const std::string gone = "/nonexistent_qvk_folder/gone.png";
    const struct {
        const char* route;
        bool with_pixels;  // a usable image is read again, else read anew
        c_img_2d* (*read)(c_bind_img<c_img_2d>& bank, const std::string& file);
    } routes[] = {
        {"load_texture", true,
         [](c_bind_img<c_img_2d>& bank, const std::string& file) {
             EXPECT_EQ(bank.load_texture(1, file.c_str(), true), -1);
             return static_cast<c_img_2d*>(nullptr);
         }},
        {"reread_slot of a file deleted since", true,
         [](c_bind_img<c_img_2d>& bank, const std::string& file) {
             bank.slots[1]->file_name.set(file.c_str());
             return bank.reread_slot(1);
         }},
        {"img_at_loaded of an image without pixels", false,
         [](c_bind_img<c_img_2d>& bank, const std::string& file) {
             name_slot(bank, 1, file.c_str());
             return bank.img_at_loaded(1);
         }},
    };
    for (const auto& r : routes) {
        c_bank_probe<c_img_2d> bank(1, 4);
        c_img_2d* borrowed = bank.get_or_create(1);
        if (r.with_pixels) {
            ASSERT_EQ(borrowed->set_format_and_alloc(8, 8, qvk::RGBA_INT8, "test"), 0) << r.route;
            std::memset(borrowed->data, 7, borrowed->data_size);
            borrowed->no_data = 0;
        }
        EXPECT_EQ(r.read(bank, gone), nullptr) << r.route;
        EXPECT_EQ(bank.slots[1], nullptr) << r.route;
        ASSERT_EQ(bank.retired.size(), 1u) << r.route;
        EXPECT_EQ(bank.retired[0], borrowed) << r.route;
        if (r.with_pixels) {
            EXPECT_EQ(borrowed->width, 8) << r.route;
            EXPECT_EQ(borrowed->data[borrowed->data_size - 1], 7) << r.route;
        }
        bank.free_retired();
        EXPECT_TRUE(bank.retired.empty()) << r.route;
    }
}

TEST_F(ImageBank, CurrentIndexOutsideTheBankIsNeverASlot)
{
    c_bank_probe<c_img_2d> bank(1, 4);
    bank.get_or_create(3);
    for (INT32 cur : {-1, -5, 4, 100}) {
        bank.cur = cur;
        print_probe probe;
        EXPECT_EQ(bank.img_at(-1), nullptr) << cur;
        EXPECT_EQ(bank.img_cur(), nullptr) << cur;
        EXPECT_EQ(bank.img_at_loaded(-1), nullptr) << cur;
        EXPECT_TRUE(probe.has("c_bind_img<class c_img_2d>::get_index_valid( " + std::to_string(cur) + " )")) << cur;
        c_img_2d* outside = new c_img_2d();
        bank.set_img(-1, outside);  // refused: deleted here
        delete outside;
    }
    // get_index_valid and get_or_create fall back to slot 0.
    bank.cur = -1;
    c_img_2d* zero = bank.get_or_create(-1);
    EXPECT_EQ(bank.slots[0], zero);
    for (c_img_2d* image : bank.slots)
        EXPECT_TRUE(image == nullptr || image == zero || image == bank.slots[3]);
}

TEST_F(ImageBank, ImageAtLoadedReadsFromTheFileList)
{
    c_bank_probe<c_img_2d> bank(1, 8);
    bank.cur = 5;
    name_slot(bank, 5, "five.tga");
    // -1 is the current slot; an empty slot with a name is read.
    c_img_2d* five = bank.img_at_loaded(-1);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(bank.slots[5], five);
    ASSERT_EQ(read_calls.size(), 1u);
    EXPECT_EQ(read_calls[0].name, "five.tga");
    EXPECT_FALSE(read_calls[0].had_image);
    // A usable image is given as it is: its file is not read again.
    EXPECT_EQ(bank.img_at_loaded(5), five);
    ASSERT_EQ(read_calls.size(), 1u);
    // Empty slot, empty name: no image and no read.
    EXPECT_EQ(bank.img_at_loaded(2), nullptr);
    EXPECT_EQ(read_calls.size(), 1u);
    // An image without pixels in a slot without a name is marked and given.
    c_img_2d* empty = bank.get_or_create(3);
    c_img_2d* given = bank.img_at_loaded(3);
    EXPECT_EQ(given, empty);
    EXPECT_EQ(empty->no_data, 1);
    EXPECT_EQ(read_calls.size(), 1u);
    // A failed read leaves no image.
    name_slot(bank, 4, "missing.tga");
    bank.get_or_create(4);
    EXPECT_EQ(bank.img_at_loaded(4), nullptr);
    EXPECT_EQ(bank.slots[4], nullptr);
    EXPECT_TRUE(read_calls.back().had_image);
    // Bad indices give nothing.
    print_probe probe;
    EXPECT_EQ(bank.img_at_loaded(8), nullptr);
    EXPECT_EQ(bank.img_at_loaded(-2), nullptr);
    EXPECT_TRUE(probe.has("in C++ c_bind_img<class c_img_2d>::is_index_valid( 8 )index too high, maximum is 7"));
    EXPECT_TRUE(probe.has("c_bind_img<class c_img_2d>::is_index_valid( -2 ) index too low"));
}

// A slot read from the file list asks the reader to keep the CPU pixels
// exactly when the slot's image keeps them (a read-back, a computed image).
TEST_F(ImageBank, AListedReadKeepsThePixelsOfAnImageThatKeepsThem)
{
    c_bank_probe<c_img_2d> bank(1, 4);
    c_bank_probe<c_img_3d> volumes(1, 4);
    for (UINT8 keep : {UINT8{0}, UINT8{1}}) {
        SCOPED_TRACE(keep);
        read_calls.clear();
        name_slot(bank, 1, "kept.tga");
        c_img_2d* image = bank.get_or_create(1);
        image->cpu_keep = keep;
        ASSERT_NE(bank.img_at_loaded(1), nullptr);
        ASSERT_EQ(read_calls.size(), 1u);
        EXPECT_EQ(read_calls[0].keep, keep);
        // A slot without an image asks for no keeping.
        bank.free_img(2);
        name_slot(bank, 2, "fresh.tga");
        ASSERT_NE(bank.img_at_loaded(2), nullptr);
        ASSERT_EQ(read_calls.size(), 2u);
        EXPECT_EQ(read_calls[1].keep, 0);
        o_str cube("cube.raw");
        volumes.bind_ui->set_item_name(1, &cube);
        volumes.get_or_create(1)->cpu_keep = keep;
        ASSERT_NE(volumes.img_at_loaded(1), nullptr);
        ASSERT_EQ(read_calls.size(), 3u);
        EXPECT_EQ(read_calls[2].keep, keep);
        bank.free_img(1);
        volumes.free_img(1);
        bank.free_retired();
        volumes.free_retired();
    }
}

namespace {

// A file reader of text files: "bad" does not read (the image given keeps
// its pixels and is marked without data, as the file reader leaves it);
// "side N" reads as an N x N image with the file's time.
c_img_2d* text_reader_2d(c_img_2d* image, C_PCHAR name, UINT8, UINT8, UINT8)
{
    read_calls.push_back({name ? name : "", image != nullptr, 0});
    std::FILE* file = std::fopen(name, "rb");
    char text[32] = {};
    const size_t got = file ? std::fread(text, 1, sizeof text - 1, file) : 0;
    if (file)
        std::fclose(file);
    int side = 0;
    if (got == 0 || std::sscanf(text, "side %d", &side) != 1 || side <= 0) {
        if (image)
            image->no_data = 1;
        return image;
    }
    c_img_2d* target = image ? image : new c_img_2d();
    target->set_format_and_alloc(side, side, qvk::RGBA_INT8, "reader");
    target->file_name.set(name);
    target->file_time = c_file::get_mdate(name);
    target->no_data = 0;
    return target;
}

// Writes text as the file's new content, its time on disk `later` seconds
// after the one it had.
void rewrite(const std::string& path, const char* text, int later)
{
    const bool existed = std::filesystem::exists(path);
    const auto before = existed ? std::filesystem::last_write_time(path) : std::filesystem::file_time_type();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
    if (existed)
        std::filesystem::last_write_time(path, before + std::chrono::seconds(later));
}

}  // namespace

// A slot's file rewritten with content that does not read is read once,
// not at every ask while it stays so; its next change is read.
TEST_F(ImageBank, AChangedFileThatDoesNotReadIsTriedAgainOnlyOnItsNextChange)
{
    img_read_2d_reader = &text_reader_2d;
    char pattern[] = "/tmp/qvk_bank_reread_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string file = dir + "/pic.txt";
    ASSERT_NO_FATAL_FAILURE(rewrite(file, "side 2", 0));
    c_bank_probe<c_img_2d> bank(1, 4);
    name_slot(bank, 1, file.c_str());
    c_img_2d* first = bank.img_at_loaded(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 2);
    ASSERT_EQ(read_calls.size(), 1u);
    // Unchanged: not read.
    for (int ask = 0; ask < 10; ask++)
        EXPECT_EQ(bank.img_at_loaded(1), first);
    EXPECT_EQ(read_calls.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(rewrite(file, "bad", 5));
    for (int ask = 0; ask < 50; ask++)
        bank.img_at_loaded(1);
    EXPECT_EQ(read_calls.size(), 2u);
    // The image keeps its pixels meanwhile.
    ASSERT_NE(bank.slots[1], nullptr);
    EXPECT_EQ(bank.slots[1]->width, 2);
    ASSERT_NO_FATAL_FAILURE(rewrite(file, "side 4", 10));
    c_img_2d* good = bank.img_at_loaded(1);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->width, 4);
    EXPECT_EQ(read_calls.size(), 3u);
    for (int ask = 0; ask < 10; ask++)
        bank.img_at_loaded(1);
    EXPECT_EQ(read_calls.size(), 3u);
    // A second bad content after a good one is again read once.
    ASSERT_NO_FATAL_FAILURE(rewrite(file, "bad again", 15));
    for (int ask = 0; ask < 20; ask++)
        bank.img_at_loaded(1);
    EXPECT_EQ(read_calls.size(), 4u);
    bank.free_img(1);
    bank.free_retired();
    std::error_code error;
    std::filesystem::remove_all(dir, error);
}

TEST_F(ImageBank, ImageAtLoadedForVolumes)
{
    c_bank_probe<c_img_3d> bank(1, 2);
    o_str name("cube.raw");
    bank.bind_ui->set_item_name(1, &name);
    bank.cur = 1;
    c_img_3d* cube = bank.img_at_loaded(-1);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->depth, 2);
    EXPECT_EQ(bank.img_at(1), cube);
    print_probe probe;
    EXPECT_EQ(bank.img_at(2), nullptr);
    EXPECT_TRUE(probe.has("in C++ c_bind_img<class c_img_3d>::is_index_valid( 2 )index too high, maximum is 1"));
}

TEST_F(ImageBank, SizedImageOfASlot)
{
    c_bank_probe<c_img_2d> bank(1, 4);
    c_img_2d* image = bank.get_with_image_size(2, 16, 8, qvk::RGBA_INT8);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data_size, 512u);
    EXPECT_EQ(bank.slots[2], image);
    EXPECT_EQ(bank.get_with_image_size(2, 16, 8, qvk::YUV), nullptr);
    EXPECT_EQ(bank.slots[2], nullptr);
}

// The volume asked of a 3D slot: made when missing, kept while it serves,
// made again at the target size (power-of-two sizes without non-power-of-two
// textures) when it does not.
TEST_F(ImageBank, SizedVolumeOfASlot)
{
    const bool npot_allow = GOL::texture_npot_allow;
    const bool npot_can = GOL::b_npot_can;
    struct volume_case {
        bool npot;
        INT32 w, h, d;
        bool exact;
        const char* line;  // the bank's line, null for none
        INT32 want_w, want_h, want_d;
    };
    const volume_case cases[] = {
        {true, 8, 4, 2, true, "c_bind_img_3d::get_img() create new image 2", 8, 4, 2},
        {true, 8, 4, 2, true, nullptr, 8, 4, 2},
        {true, 6, 3, 2, false, nullptr, 8, 4, 2},
        {true, 6, 3, 2, true, "volume_test() recreate image3d 2 : 6 x 3 x 2 with Red Int8", 6, 3, 2},
        {false, 5, 3, 3, false, "volume_test() recreate image3d 2 : 8 x 4 x 4 with Red Int8", 8, 4, 4},
        {false, 300, 2, 1, true, "volume_test() recreate image3d 2 : 512 x 2 x 1 with Red Int8", 512, 2, 1},
    };
    c_bank_probe<c_img_3d> bank(1, 4);
    c_img_3d* first = nullptr;
    for (const volume_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " x " + std::to_string(c.d) +
                     (c.exact ? " exact" : "") + (c.npot ? " npot" : " pot"));
        GOL::texture_npot_allow = c.npot;
        GOL::b_npot_can = c.npot;
        print_probe probe;
        c_img_3d* volume = bank.get_img(2, c.w, c.h, c.d, c.exact, "volume_test");
        ASSERT_NE(volume, nullptr);
        if (first == nullptr)
            first = volume;
        EXPECT_EQ(volume, first);
        EXPECT_EQ(bank.slots[2], volume);
        EXPECT_EQ(volume->format, qvk::RED_INT8);
        EXPECT_EQ(volume->width, c.want_w);
        EXPECT_EQ(volume->height, c.want_h);
        EXPECT_EQ(volume->depth, c.want_d);
        EXPECT_EQ(volume->cpu_keep, 1);
        EXPECT_GE(volume->data_size, static_cast<UINT32>(c.want_w * c.want_h * c.want_d));
        if (c.line) {
            EXPECT_TRUE(probe.has(c.line));
        } else {
            EXPECT_FALSE(probe.has("image3d"));
        }
    }
    // A slot outside the bank gives none and makes nothing.
    {
        print_probe probe;
        EXPECT_EQ(bank.get_img(9, 4, 4, 4, true, "volume_test"), nullptr);
    }
    GOL::texture_npot_allow = npot_allow;
    GOL::b_npot_can = npot_can;
}

TEST_F(ImageBank, DestructionFreesImagesAndTheBindObject)
{
    INT32 binds_before = c_bind::get_factory()->nb_obj;
    INT32 objects_before = c_obj::nb;
    {
        c_bank_probe<c_img_2d> bank(1, 4);
        bank.get_or_create(0);
        bank.get_or_create(3);
        EXPECT_EQ(c_bind::get_factory()->nb_obj, binds_before + 1);
    }
    EXPECT_EQ(c_bind::get_factory()->nb_obj, binds_before);
    EXPECT_EQ(c_obj::nb, objects_before);
    c_bank_probe<c_img_2d> bank(1, 4);
    bank.get_or_create(1);
    bank.clear();
    EXPECT_EQ(bank.bind_ui, nullptr);
    EXPECT_TRUE(bank.slots.empty());
    EXPECT_EQ(c_bind::get_factory()->nb_obj, binds_before);
}
