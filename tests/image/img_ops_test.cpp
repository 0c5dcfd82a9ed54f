// Image copies and resampling, the value tables, the image master, pixel
// access and sampling, fills, channel and alpha operations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "base/mem.h"
#include "base/print_probe.h"
#include "draw/sin_table.h"
#include "draw/text.h"
#include "image/bank_settings.h"
#include "image/convert/half.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_master.h"
#include "image/convert/img_tables.h"
#include "image/img_cur.h"
#include "object/cpu.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "base/parallel.h"
#include "video/texture_flux_master.h"

namespace {

// The row offset uses stride, not width times pixel size, so padding at the end of a row is
// stepped over. The coordinates aren't checked; a caller must stay inside an allocated image.
UINT8* at(c_img_2d& image, INT32 x, INT32 y)
{
    return image.data + y * image.stride + x * image.bytes_per_pixel;
}

// An image of that size and format whose pixels are all `bytes`.
void make(c_img_2d& image, INT32 w, INT32 h, qvk::PIXEL_FORMAT f, std::initializer_list<UINT8> bytes)
{
    // ASSERT_EQ returns from the function it stands in, which must be void. A failed allocation
    // therefore ends make, not the test that called it.
    ASSERT_EQ(image.set_format_and_alloc(w, h, f, "test"), 0);
    // The loop below writes pixels only; clearing data_size bytes first gives the rest of the
    // buffer a known value too.
    std::memset(image.data, 0, image.data_size);
    // The whole list is copied at each pixel, so it must hold exactly bytes_per_pixel values: a
    // longer one would run into the next pixel and, at the last pixel, past the row.
    for (INT32 y = 0; y < h; y++)
        for (INT32 x = 0; x < w; x++)
            std::copy(bytes.begin(), bytes.end(), at(image, x, y));
}

// Sets the global use_parallel for one scope. The destructor puts the old value back even when an
// ASSERT leaves the test early, so later tests don't inherit the setting.
class parallel_switch {
public:
    // The initialiser list runs before the body, so saved_ holds the value from before the change.
    explicit parallel_switch(bool on) : saved_(use_parallel) { use_parallel = on; }
    ~parallel_switch() { use_parallel = saved_; }

private:
    bool saved_;
};

// ------------------------------------------------------------ copies

TEST(ImageCopy, SwapRedBlueKeepsTheFormat)
{
    c_img_2d source;
    make(source, 3, 2, qvk::RGBA_INT8, {10, 20, 30, 40});
    c_img_2d copy;
    ASSERT_TRUE(copy.copy_from_img(&source, false, true));
    EXPECT_EQ(copy.format, qvk::RGBA_INT8);
    EXPECT_EQ(copy.width, 3);
    EXPECT_EQ(copy.height, 2);
    // The bytes are 30, 20, 10, 40: first and third exchanged, green and alpha in place. Pixel (2,
    // 1) is the last of the 3 x 2 image, so a copy that stopped early would show here.
    EXPECT_EQ(0, std::memcmp(at(copy, 2, 1), "\x1e\x14\x0a\x28", 4));
    // Plain copy.
    ASSERT_TRUE(copy.copy_from_img(&source, false, false));
    // The destination still held the exchanged bytes, so this also shows that a second copy
    // replaces what an image already has.
    EXPECT_EQ(0, std::memcmp(at(copy, 2, 1), "\x0a\x14\x1e\x28", 4));

    // A grey image has no red/blue twin: the conversion is refused.
    c_img_2d grey;
    make(grey, 2, 2, qvk::RED_INT8, {7});
    c_img_2d out;
    EXPECT_FALSE(out.copy_from_img(&grey, false, true));
    EXPECT_FALSE(out.copy_from_img(nullptr, false, false));
    c_img_2d empty;
    EXPECT_FALSE(out.copy_from_img(&empty, false, false));
}

TEST(ImageCopy, RescaleAndNewLike)
{
    c_img_2d image;
    make(image, 3, 3, qvk::RGBA_INT8, {100, 150, 200, 255});
    // unique_id serves as a change stamp: a rescale by 1 must succeed without giving the image a
    // new one.
    const UINT32 id = image.unique_id;
    EXPECT_EQ(image.rescale(1.0f), 0);
    EXPECT_EQ(image.unique_id, id);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.rescale(0.5f), 0);
    // 3 x 0.5 is 1.5, and the expected side is 2: the new size isn't cut down to 1.
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.format, qvk::RGBA_INT8);
    // A uniform picture stays uniform.
    EXPECT_EQ(0, std::memcmp(at(image, 1, 1), "\x64\x96\xc8\xff", 4));
    EXPECT_EQ(image.rescale(4.0f), 0);
    // The factor applies to the present size, not the first one: 2 x 4 is 8, where the original 3
    // would have given 12.
    EXPECT_EQ(image.width, 8);

    c_img_2d half_image;
    ASSERT_EQ(half_image.set_format_and_alloc(4, 4, qvk::RGBA_FP16, "test"), 0);
    // Half-float pixels are refused with -1, unlike the 8-bit image above, which returns 0.
    EXPECT_EQ(half_image.rescale(0.5f), -1);

    c_img_2d* like = image.new_like();
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->width, 8);
    EXPECT_EQ(like->format, qvk::RGBA_INT8);
    // new_like hands over a heap object that the caller must delete.
    delete like;
}

TEST(ImageCopy, InitFromMemoryViewsTheBuffer)
{
    // Four bytes a pixel, two pixels a row, three rows: 24 bytes, which gives the stride of 8 and
    // the data_size of 24 expected below.
    std::vector<UINT8> memory(4 * 2 * 3, 9);
    c_img_2d image;
    image.init_from_mem(2, 3, qvk::RGBA_INT8, memory.data());
    EXPECT_EQ(image.data, memory.data());
    // With data_owned at 0 the image doesn't free the buffer, which here belongs to the vector and
    // must outlive the view.
    EXPECT_EQ(image.data_owned, 0);
    EXPECT_EQ(image.data_size, 24u);
    EXPECT_EQ(image.stride, 8);
    EXPECT_EQ(image.no_data, 0);
    // Sized larger, the image takes its own buffer and leaves the memory.
    ASSERT_EQ(image.set_format_and_alloc(20, 20, qvk::RGBA_INT8, "test"), 0);
    EXPECT_NE(image.data, memory.data());
    EXPECT_EQ(memory[0], 9);

    // The built-in picture is viewed, never freed by its images.
    c_img_2d* builtin = c_img_2d::create_builtin();
    EXPECT_EQ(builtin->width, 128);
    EXPECT_EQ(builtin->format, qvk::RGBA_INT8);
    EXPECT_EQ(builtin->data_owned, 0);
    EXPECT_EQ(builtin->data_size, 128u * 128u * 4u);
    const UINT8* shared = builtin->data;
    delete builtin;
    c_img_2d* again = c_img_2d::create_builtin();
    // The same address after the first image was deleted shows that the pixels outlive the images
    // that view them.
    EXPECT_EQ(again->data, shared);
    EXPECT_EQ(again->data[3], 255);
    delete again;

    c_img_3d volume;
    std::vector<UINT8> voxels(5 * 2 * 2, 1);
    volume.init_from_mem(5, 2, 2, voxels.data(), 0);
    EXPECT_EQ(volume.format, qvk::RED_INT8);
    // A row of five one-byte voxels has a stride of 8, while data_size is the plain 5 x 2 x 2 =
    // 20. Neither figure can be worked out from the other.
    EXPECT_EQ(volume.stride, 8);
    EXPECT_EQ(volume.data_size, 20u);
}

TEST(ImageLifecycle, DeletingTheScriptsCurrentImageClearsIt)
{
    auto* image = new c_img_2d();
    auto* other = new c_img_2d();
    img_lua_cur = image;
    // Deleting an image that isn't the current one must leave the pointer alone, so the destructor
    // has to compare before it clears. The volume has its own pointer, img3d_lua_cur.
    delete other;
    EXPECT_EQ(img_lua_cur, image);
    delete image;
    EXPECT_EQ(img_lua_cur, nullptr);
    auto* volume = new c_img_3d();
    img3d_lua_cur = volume;
    delete volume;
    EXPECT_EQ(img3d_lua_cur, nullptr);
}

TEST(ImageLock, DestructorLeavesAnotherThreadsLock)
{
    // The owner's lock is released by the destructor on the owner's thread.
    auto* image = new c_img_2d();
    image->lock();
    delete image;
    // A lock held by another thread is waited for, never released by the
    // destructor under that thread.
    auto* shared = new c_img_2d();
    // Two flags order the threads: held tells the main thread that the lock is taken, released
    // tells it that the other thread was done with the image before the destructor returned.
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread other([&] {
        shared->lock();
        // Set after lock(), so a main thread that sees held knows the lock is already taken.
        held = true;
        // The pause keeps the lock taken while the main thread enters the destructor; a destructor
        // that didn't wait would return well before released is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Set before unlock(). The other way round, the destructor could finish between the two
        // steps and the check below could read false.
        released = true;
        shared->unlock();
    });
    // Without this wait the delete could come first, and the other thread would then lock an image
    // that no longer exists.
    while (!held)
        std::this_thread::yield();
    delete shared;
    // Read before join(): after it the flag would be true however the destructor had behaved.
    EXPECT_TRUE(released.load());
    other.join();
}

// ------------------------------------------------------------ tables

TEST(ValueTables, Entries)
{
    // 0x3C00 is 1.0 as a 16-bit half float, so the byte range 0 to 255 maps onto 0 to 1.
    EXPECT_EQ(u8_to_half[255], 0x3C00);
    EXPECT_EQ(u8_to_half[0], 0);
    EXPECT_EQ(u8_to_u16[255], 65535);
    // Widening multiplies by 257, which takes 255 to exactly 65535; a shift by eight bits would
    // stop at 65280.
    EXPECT_EQ(u8_to_u16[1], 257);
    EXPECT_EQ(u16_to_u8[257], 1);
    EXPECT_EQ(u16_to_u8[256], 0);
    // Narrowing divides by 257 and drops the fraction: 256 gives 0, 65534 / 257 is 254.996 and
    // gives 254, and only 65535 reaches 255.
    EXPECT_EQ(u16_to_u8[65534], 254);
    EXPECT_EQ(u16_to_u8[65535], 255);
    EXPECT_EQ(u16_to_unit[65535], 1.0f);
    EXPECT_EQ(u8_to_unit[255], 1.0f);
    // Compared for exact equality, so the expected value is worked out in double and narrowed once
    // at the end; a float calculation could differ in the last bit.
    EXPECT_EQ(u8_to_unit[51], static_cast<FLOAT32>(51 * (1.0 / 255.0)));
    EXPECT_EQ(u16_to_half[65535], 0x3C00);
    EXPECT_EQ(u16_to_half[32768], half_conv::float_to_half(u16_to_unit[32768]));
}

TEST(SineTable, SharedWithTheText)
{
    EXPECT_EQ(sin_table[0], 0.0f);
    EXPECT_EQ(sin_table[SIN_TABLE_QUARTER], 1.0f);
    // A full turn is 262144 entries, so entry 1000 is the sine of 1000 / 262144 of a turn,
    // computed in double and then narrowed.
    EXPECT_EQ(sin_table[1000], static_cast<FLOAT32>(std::sin(1000 * 2.0 * 3.14159265358979323846 / 262144)));
    EXPECT_EQ(text_focus_table(1000), sin_table[1000]);
    // An index below zero wraps round: -1 reads the last entry.
    EXPECT_EQ(text_focus_table(-1), sin_table[SIN_TABLE_SIZE - 1]);
}

// ------------------------------------------------------------ master

class ImageMaster : public object_model_test {};

TEST_F(ImageMaster, InitialValuesAndDefaults)
{
    c_img_master* master = c_obj_ui::obj_new<c_img_master>(nullptr);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->_params.nb, 49);
    // Several of the values checked here are globals, not members of the master: img_lib_used,
    // img_free_when_on_board and the two image loaders. Creating the master and its param_set
    // calls change them for the whole process.
    EXPECT_EQ(img_lib_used, 0);
    EXPECT_FALSE(img_free_when_on_board);
    EXPECT_FALSE(master->compress_write);
    EXPECT_EQ(master->scale_on_load_factor, 1.0f);
    EXPECT_EQ(master->scale_on_load_size_min, 512);
    EXPECT_EQ(master->scale_on_load_path.len, 0);
    EXPECT_EQ(image_loader_2d.thread_nb, 2);
    EXPECT_EQ(image_loader_3d.thread_sleep, 1);
    EXPECT_TRUE(master->net_in_active);
    EXPECT_TRUE(master->net_out_active);
    EXPECT_FALSE(master->net_in_update_continuous);
    EXPECT_EQ(master->net_out_blk_size_max, 32768);
    EXPECT_TRUE(master->unimplemented_verbose);
    EXPECT_FALSE(master->unimplemented_break);

    // The defaults differ from the values a new master starts with, so both sets are checked. The
    // block size goes 32768, then 16384 here, then 32768 again after param_set_to_ina.
    master->param_set_to_def();
    EXPECT_EQ(img_lib_used, 1);
    EXPECT_TRUE(img_free_when_on_board);
    EXPECT_TRUE(img_lib_print_format_trig);
    EXPECT_EQ(master->scale_on_load_factor, 0.0f);
    EXPECT_EQ(master->scale_on_load_size_min, 1024);
    EXPECT_EQ(master->net_out_blk_size_max, 16384);
    EXPECT_FALSE(master->unimplemented_verbose);
    EXPECT_EQ(image_loader_2d.thread_nb, 1);

    master->param_set_to_ina();
    EXPECT_EQ(img_lib_used, 0);
    EXPECT_FALSE(img_free_when_on_board);
    EXPECT_EQ(master->net_out_blk_size_max, 32768);
    delete master;
}

TEST_F(ImageMaster, NamesInOrder)
{
    c_img_master* master = c_obj_ui::obj_new<c_img_master>(nullptr);
    // Each row ties a name to its position in the list. A parameter added in the middle shifts the
    // later rows and changes the count of 49 in the test above; index 48 is the last.
    const struct {
        INT32 index;
        const char* name;
    } rows[] = {{0, "free_when_on_board"},   {2, "lib_used"},          {6, "reader_2d_thread_nb"},
                {17, "Scale On Load..."},    {22, "scale_on_load_path"}, {27, "net_out_blk_size_max"},
                {32, "OpenCV..."},           {48, "opencv_opengl_use"}};
    for (const auto& r : rows)
        EXPECT_STREQ(master->_params.get_param(r.index)->data->name.c_str(), r.name);
    // The type is a set of bits, so the locked bit is masked out and compared with zero, whatever
    // other bits are set.
    EXPECT_NE(master->_params.get_param(8)->data->type & PARAM_TYPE_LOCKED, 0u);
    delete master;
}

// ------------------------------------------------------------ pixel access

TEST(PixelAccess, QuantisationOfWrites)
{
    // The 8-bit results fit a scale of 256, cut and then capped: 0.5 gives 128, 255/256 gives 255
    // and 1.0 gives 256, capped to 255. The 16-bit ones fit 65535, cut: 0.5 gives 32767.5, stored
    // as 32767. Negative values and NaN become 0, and 0x3800 is 0.5 as a half float.
    const struct {
        qvk::PIXEL_FORMAT format;
        FLOAT32 value;
        UINT32 stored;
    } cases[] = {
        {qvk::RED_INT8, 0.5f, 128},   {qvk::RED_INT8, 1.0f, 255},    {qvk::RED_INT8, 2.0f, 255},
        {qvk::RED_INT8, -1.0f, 0},    {qvk::RED_INT8, NAN, 0},       {qvk::RED_INT8, 255.0f / 256.0f, 255},
        {qvk::RED_INT16, 0.5f, 32767}, {qvk::RED_INT16, 1.0f, 65535}, {qvk::RED_FP16, 0.5f, 0x3800},
    };
    for (const auto& c : cases) {
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(2, 1, c.format, "test"), 0);
        const FLOAT32 colour[4] = {c.value, 0, 0, 0};
        // Written to the second pixel, so an offset that ignored x would leave the checked bytes
        // wrong.
        image.set_xy_color4r_low(1, 0, colour);
        // Cleared first because the copy fills just the one or two bytes of the pixel; on a
        // little-endian machine those are the low ones.
        UINT32 stored = 0;
        std::memcpy(&stored, at(image, 1, 0), static_cast<size_t>(image.bytes_per_pixel));
        EXPECT_EQ(stored, c.stored) << pixel_format_get(c.format).name << " " << c.value;
    }
}

TEST(PixelAccess, ComponentsOfOnePixel)
{
    c_img_2d rgba;
    make(rgba, 1, 1, qvk::RGBA_INT8, {255, 128, 0, 64});
    // Luminance is worked out on the bytes: (54 x 255 + 183 x 128) >> 8 is 145. The 8-bit
    // difference isn't scaled to 0..1: 255 - 128 reads as 127, and the opposite one stops at 0
    // instead of -127. A component number with no meaning, 13, reads 1.
    const struct {
        img_component c;
        FLOAT32 value;
    } cases[] = {
        {COMPO_RED, 1.0f},
        {COMPO_GREEN, u8_to_unit[128]},
        {COMPO_BLUE, 0.0f},
        {COMPO_ALPHA, u8_to_unit[64]},
        {COMPO_LUMINANCE, u8_to_unit[(54 * 255 + 183 * 128) >> 8]},
        {COMPO_MAX, 1.0f},
        {COMPO_MIN, 0.0f},
        {COMPO_RED_MINUS_GREEN, 127.0f},
        {COMPO_GREEN_MINUS_RED, 0.0f},
        {static_cast<img_component>(13), 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rgba.get_valid_value_from_xy(0, 0, c.c), c.value) << c.c;
    EXPECT_EQ(rgba.cpu_keep, 1);
    EXPECT_EQ(rgba.get_valid_value_from_xy(-1, 0, COMPO_RED), 1.0f);
    EXPECT_EQ(rgba.get_valid_value_from_xy(1, 0, COMPO_RED), 1.0f);

    // The same bytes in BGRA: red and blue trade places for the colour, not
    // for the 3-float reader.
    c_img_2d bgra;
    make(bgra, 1, 1, qvk::BGRA_INT8, {255, 128, 0, 64});
    FLOAT32 c4[4], c3[3];
    bgra.get_color4r_from_xy_low(c4, 0, 0);
    EXPECT_EQ(c4[0], 0.0f);
    EXPECT_EQ(c4[2], 1.0f);
    bgra.get_color3r_from_xy_low(c3, 0, 0);
    EXPECT_EQ(c3[0], 1.0f);
    EXPECT_EQ(c3[2], 0.0f);

    c_img_2d rgb;
    make(rgb, 1, 1, qvk::RGB_INT8, {1, 2, 3});
    // A channel the format lacks reads as 1, so an image without alpha counts as opaque.
    EXPECT_EQ(rgb.get_valid_value_from_xy(0, 0, COMPO_ALPHA), 1.0f);
    c_img_2d rg;
    make(rg, 1, 1, qvk::RG_INT8, {1, 2});
    // Two channels aren't enough for a luminance, which then reads 1; the maximum is still taken
    // over the two that exist.
    EXPECT_EQ(rg.get_valid_value_from_xy(0, 0, COMPO_LUMINANCE), 1.0f);
    EXPECT_EQ(rg.get_valid_value_from_xy(0, 0, COMPO_MAX), u8_to_unit[2]);

    c_img_2d fp;
    ASSERT_EQ(fp.set_format_and_alloc(1, 1, qvk::RGBA_FP32, "test"), 0);
    const FLOAT32 values[4] = {0.25f, 0.5f, 0.0f, 1.0f};
    fp.set_xy_color4r_low(0, 0, values);
    // In a float image the difference keeps its sign: 0.25 - 0.5 is -0.25, where the 8-bit one
    // above stops at 0.
    EXPECT_EQ(fp.get_valid_value_from_xy(0, 0, COMPO_RED_MINUS_GREEN), -0.25f);

    // A YUV image has no channel map: 1.0 with the "rgb" report.
    c_img_2d yuv;
    // The view borrows the four bytes of the RGBA pixel, enough for two 4:2:2 pixels, so rgba has
    // to live as long as yuv.
    yuv.init_from_mem(2, 1, qvk::YUV_422, rgba.data);
    print_probe probe;
    EXPECT_EQ(yuv.get_valid_value_from_xy(0, 0, COMPO_RED), 1.0f);
    EXPECT_TRUE(probe.has("No rgb image data, wrong format"));
}

TEST(PixelAccess, NearestAndBilinearAddressing)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(10, 1, qvk::RED_INT8, "test"), 0);
    for (INT32 x = 0; x < 10; x++)
        at(image, x, 0)[0] = static_cast<UINT8>(10 * x);
    // Column x holds 10 * x, so scaling the sample back to a byte and dividing by 10 gives the
    // number of the column that was read. Rounding absorbs the float error.
    auto nearest = [&](FLOAT32 u, bool clamp) {
        return static_cast<INT32>(std::lround(image.get_valid_value_from_uv(u, 0.0f, clamp, COMPO_RED, false) * 255.0f / 10.0f));
    };
    // Clamped places stop at the first or last column. Wrapped ones drop whole turns: 1.25 is
    // place 2.5, column 2. Below zero the figures fit a cut toward zero before the width is added:
    // -0.25 is place -2.5, cut to -2, column 8, while -0.05 is cut to column 0.
    const struct {
        FLOAT32 u;
        bool clamp;
        INT32 column;
    } cases[] = {
        {0.95f, true, 9}, {1.0f, true, 9},   {3.0f, true, 9},    {-0.5f, true, 0},  {NAN, true, 0},
        {1.25f, false, 2}, {-0.25f, false, 8}, {-0.05f, false, 0}, {1.0f, false, 9}, {0.55f, false, 5},
        // Wrapped places that are infinite, or whose pixel place is: the
        // first pixel, never an index from the remainder of an infinity; a
        // wrapped place that is no number reads the last pixel, as 1 does.
        {INFINITY, false, 0}, {-INFINITY, false, 0}, {3e38f, false, 0}, {NAN, false, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearest(c.u, c.clamp), c.column) << c.u << " clamp " << c.clamp;

    // Wrapped bilinear at 0.96: columns 9 and 9, no wrap to column 0.
    EXPECT_EQ(image.get_valid_value_from_uv(0.96f, 0.0f, false, COMPO_RED, true), u8_to_unit[90]);
    // Wrapped bilinear at exactly 1: the sample lies on the last column
    // (x0 = x1 = 9, no fraction): column 9's value.
    EXPECT_EQ(image.get_valid_value_from_uv(1.0f, 0.0f, false, COMPO_RED, true), u8_to_unit[90]);
    // Wrapped bilinear at an infinite place: the last column, as at 1.
    EXPECT_EQ(image.get_valid_value_from_uv(-INFINITY, 0.0f, false, COMPO_RED, true), u8_to_unit[90]);
    // The colour readers take the same columns.
    FLOAT32 colour[4] = {0, 0, 0, 0};
    image.get_valid_color4r_from_uv_linear(colour, 1.0f, 0.0f);
    EXPECT_EQ(colour[0], u8_to_unit[90]);
    FLOAT32 colour3[3] = {0, 0, 0};
    image.get_valid_color3r_from_uv_linear(colour3, 1.0f, 0.0f, false);
    EXPECT_EQ(colour3[0], u8_to_unit[90]);
    // The nearest gradient at exactly 1 still takes the last pair of
    // columns, 8 and 9.
    FLOAT32 gradient_at_1[2] = {0, 0};
    image.get_gradient_from_uv_nearest(gradient_at_1, 1.0f, 0.0f, false, COMPO_RED);
    EXPECT_EQ(gradient_at_1[0], u8_to_unit[90] - u8_to_unit[80]);
    // Starts at 1 so that an output left unwritten can't pass for a result.
    FLOAT32 gradient[2] = {1, 1};
    image.get_gradient_from_uv_nearest(gradient, INFINITY, 0.0f, false, COMPO_RED);
    EXPECT_EQ(gradient[0], u8_to_unit[90] - u8_to_unit[80]);
    // Between columns 2 and 3.
    EXPECT_NEAR(image.get_valid_value_from_uv(0.25f, 0.0f, true, COMPO_RED, true),
                u8_to_unit[20] + 0.5f * (u8_to_unit[30] - u8_to_unit[20]), 1e-6);
}

TEST(PixelAccess, EllipseRectangleAndMaximum)
{
    c_img_2d image;
    make(image, 5, 5, qvk::RED_INT8, {0});
    at(image, 1, 1)[0] = 255;
    at(image, 3, 2)[0] = 255;
    FLOAT32 rect[4];
    EXPECT_TRUE(c_img_2d::find_rect_with_value(&image, rect, 0.9f, 1.0f, false, COMPO_RED));
    // The rectangle is left, top, right, bottom, in fractions of the last index, not of the size:
    // column 3 of 0..4 is 0.75 and row 2 is 0.5.
    EXPECT_FLOAT_EQ(rect[0], 0.25f);
    EXPECT_FLOAT_EQ(rect[1], 0.25f);
    EXPECT_FLOAT_EQ(rect[2], 0.75f);
    EXPECT_FLOAT_EQ(rect[3], 0.5f);
    EXPECT_FALSE(c_img_2d::find_rect_with_value(&image, rect, 0.3f, 0.4f, false, COMPO_RED));
    // With no match the rectangle is still written, and inside out: left is 5 / 4 = 1.25 and right
    // is 0. The return value has to be checked before it is used.
    EXPECT_FLOAT_EQ(rect[0], 1.25f);
    EXPECT_FLOAT_EQ(rect[2], 0.0f);

    // Columns come first, then rows. Limits beyond the image are cut to it, so -10 to 1000 covers
    // the full width.
    EXPECT_EQ(c_img_2d::get_value_max_from_rect(&image, -10, 1000, 0, 4, COMPO_RED), 1.0f);
    // Rows 3 to 2 are an empty range and give 0; were the limits exchanged, the bright pixel in
    // row 2 would be found.
    EXPECT_EQ(c_img_2d::get_value_max_from_rect(&image, 0, 4, 3, 2, COMPO_RED), 0.0f);
    EXPECT_EQ(c_img_2d::get_value_max_from_rect(&image, 0, 0, 0, 4, COMPO_RED), 0.0f);

    // Four points on an ellipse: right, top, left, bottom.
    c_img_2d ramp;
    ASSERT_EQ(ramp.set_format_and_alloc(4, 4, qvk::RED_INT8, "test"), 0);
    for (INT32 y = 0; y < 4; y++)
        for (INT32 x = 0; x < 4; x++)
            at(ramp, x, y)[0] = static_cast<UINT8>(16 * (4 * y + x));
    // The centre is pixel (2, 2) and the radius one pixel, so the samples are (3, 2), (2, 3), (1,
    // 2) and (2, 1). With 4 * y + x those are cells 11, 14, 9 and 6, the numbers used in the
    // expected mean.
    const FLOAT32 mean = ramp.get_mean_value_on_ellipse(0.5f, 0.5f, 0.25f, 0.25f, 4, true, COMPO_RED, false);
    const FLOAT32 want = (u8_to_unit[16 * 11] + u8_to_unit[16 * 14] + u8_to_unit[16 * 9] + u8_to_unit[16 * 6]) / 4;
    EXPECT_NEAR(mean, want, 1e-6);
    // No points gives 0 instead of a division by zero.
    EXPECT_EQ(ramp.get_mean_value_on_ellipse(0.5f, 0.5f, 0.25f, 0.25f, 0, true, COMPO_RED, false), 0.0f);
    // Past the sine table's angles more points only repeat them: a count of
    // 2^31 - 1 takes each angle once, as the table's own count does.
    EXPECT_EQ(ramp.get_mean_value_on_ellipse(0.5f, 0.5f, 0.25f, 0.25f, 2147483647, true, COMPO_RED, false),
              ramp.get_mean_value_on_ellipse(0.5f, 0.5f, 0.25f, 0.25f, SIN_TABLE_SIZE, true, COMPO_RED, false));
}

// An image whose format has no channels gives every sample of an ellipse 1
// and no gradient, with one report a call, not one a sample (2^18 samples
// printed for minutes).
TEST(PixelAccess, EllipseOfAFormatWithoutChannelsReportsOnce)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(4, 2, qvk::UYVY, "test"), 0);
    print_probe probe;
    EXPECT_EQ(image.get_mean_value_on_ellipse(0.5f, 0.5f, 0.25f, 0.25f, 1 << 18, true, COMPO_RED, true), 1.0f);
    FLOAT32 gradient[2] = {7, 7};
    image.get_mean_gradient_on_ellipse(gradient, 0.5f, 0.5f, 0.25f, 0.25f, 1 << 18, true, COMPO_RED, false);
    EXPECT_EQ(gradient[0], 0.0f);
    EXPECT_EQ(gradient[1], 0.0f);
    // A different message goes last, so that a count of repeats held back by the printer would
    // come out before the lines are read.
    print_error("after the ellipses");
    int reports = 0, repeats = 0;
    for (const std::string& line : probe.lines()) {
        // A bool adds 0 or 1, so each sum counts the lines that hold the text. Two calls were
        // made, hence two reports.
        reports += line.find("No rgb image data") != std::string::npos;
        repeats += line.find("repeated") != std::string::npos;
    }
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(repeats, 0);
}

// ------------------------------------------------------------ fills

TEST(Fills, FillRgbaByFormat)
{
    const FLOAT32 colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // Channels are written in the order of the format: BGRA begins with the blue 0. In 16 bits 0.5
    // is 0x7FFF, low byte first, and a format without alpha drops the fourth value.
    const struct {
        qvk::PIXEL_FORMAT format;
        std::vector<UINT8> bytes;
    } cases[] = {
        {qvk::BGRA_INT8, {0, 128, 255, 255}},
        {qvk::RGBA_INT8, {255, 128, 0, 255}},
        {qvk::RGB_INT16, {0xFF, 0xFF, 0xFF, 0x7F, 0, 0}},
    };
    for (const auto& c : cases) {
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(3, 2, c.format, "test"), 0);
        c_img_2d::fill_rgba(&image, colour);
        EXPECT_EQ(0, std::memcmp(at(image, 2, 1), c.bytes.data(), c.bytes.size())) << pixel_format_get(c.format).name;
    }
    c_img_2d rg;
    ASSERT_EQ(rg.set_format_and_alloc(2, 2, qvk::RG_FP32, "test"), 0);
    c_img_2d::fill_rgba(&rg, colour);
    FLOAT32 f[2];
    std::memcpy(f, at(rg, 1, 1), 8);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 0.5f);

    // A YUV image is refused with its message and keeps its stamp.
    c_img_2d yuv;
    std::vector<UINT8> memory(64, 3);
    yuv.init_from_mem(4, 2, qvk::YUV_422, memory.data());
    const UINT32 id = yuv.unique_id;
    print_probe probe;
    c_img_2d::fill_rgba(&yuv, colour);
    EXPECT_TRUE(probe.has("c_img_2d::fill_rgba() not implemented with this format YUV 4:2:2"));
    EXPECT_EQ(yuv.unique_id, id);
    EXPECT_EQ(memory[0], 3);

    c_img_3d volume;
    ASSERT_EQ(volume.set_format_and_alloc(3, 2, 4, qvk::RGBA_INT8, "test"), 0);
    c_img_3d::fill_rgba(&volume, colour);
    // The last four bytes of the volume are its last voxel, so the fill must have gone through all
    // four slices.
    EXPECT_EQ(0, std::memcmp(volume.data + volume.data_size - 4, "\xff\x80\x00\xff", 4));
}

TEST(Fills, SimdFillGivesTheSameBytes)
{
    const FLOAT32 colour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    std::vector<UINT8> plain;
    // Variant 0 is the plain serial fill and sets the reference; 1 turns SSE3 on, 2 adds the
    // parallel path. Variant 0 has to run first, as the others are compared with its bytes.
    for (INT32 variant = 0; variant < 3; variant++) {
        const bool sse3 = variant > 0;
        const bool saved = convert_use_SSE3;
        const bool saved_cpu = g_cpu ? g_cpu->SSE3_use : false;
        convert_use_SSE3 = sse3;
        if (g_cpu)
            g_cpu->SSE3_use = sse3;
        parallel_switch p(variant == 2);
        c_img_2d image;
        // 37 is not a multiple of four, the number of RGBA pixels in a 16-byte register, so the
        // vector path also has a remainder to handle in each row.
        ASSERT_EQ(image.set_format_and_alloc(37, 5, qvk::RGBA_INT8, "test"), 0);
        std::memset(image.data, 0, image.data_size);
        c_img_2d::fill_rgba(&image, colour);
        convert_use_SSE3 = saved;
        if (g_cpu)
            g_cpu->SSE3_use = saved_cpu;
        std::vector<UINT8> bytes(image.data, image.data + image.data_size);
        if (variant == 0)
            plain = bytes;
        else
            EXPECT_EQ(bytes, plain) << "variant " << variant;
    }
    // Equal bytes alone would pass if the three variants shared one error, so a known value is
    // checked too: 0.2 x 255 is 51, in the last pixel of the first row.
    EXPECT_EQ(plain[36 * 4], 51);
}

TEST(Fills, AlphaOperations)
{
    for (bool parallel : {false, true}) {
        parallel_switch p(parallel);
        c_img_2d image;
        make(image, 3, 4, qvk::RGBA_INT8, {255, 128, 0, 128});
        c_img_2d::premultiply_alpha(&image);
        // Colours are scaled by alpha / 255: 255 becomes 128, and 128 x 128 / 255 = 64.25 becomes
        // 64. Alpha itself stays 128.
        EXPECT_EQ(0, std::memcmp(at(image, 0, 0), "\x80\x40\x00\x80", 4));
        EXPECT_EQ(0, std::memcmp(at(image, 2, 3), "\x80\x40\x00\x80", 4));

        // These operations work in place, so the image is made anew before each one.
        make(image, 3, 4, qvk::RGBA_INT8, {10, 20, 30, 40});
        c_img_2d::move_compo_to_alpha(&image);
        // The red value, 10, ends up in alpha and the colour turns white.
        EXPECT_EQ(0, std::memcmp(at(image, 2, 3), "\xff\xff\xff\x0a", 4));

        make(image, 3, 4, qvk::RGBA_INT8, {10, 20, 30, 40});
        image.fill_alpha(0.5f);
        EXPECT_EQ(at(image, 2, 3)[3], 128);
        EXPECT_EQ(at(image, 2, 3)[0], 10);
    }
    c_img_2d image;
    make(image, 2, 1, qvk::RGBA_INT8, {200, 100, 50, 0});
    c_img_2d::fill_alpha_from_rgb(&image);
    // Alpha becomes the sum of the three colours, capped: 200 + 100 + 50 = 350 gives 255, while 10
    // + 20 + 30 below gives 60.
    EXPECT_EQ(at(image, 1, 0)[3], 255);
    make(image, 2, 1, qvk::RGBA_INT8, {10, 20, 30, 0});
    c_img_2d::fill_alpha_from_rgb(&image);
    EXPECT_EQ(at(image, 1, 0)[3], 60);
    make(image, 2, 1, qvk::RGBA_INT8, {10, 20, 30, 40});
    c_img_2d::inverse(&image);
    // Each colour becomes 255 minus itself: 245, 235, 225. Alpha keeps its 40.
    EXPECT_EQ(0, std::memcmp(at(image, 1, 0), "\xf5\xeb\xe1\x28", 4));

    c_img_2d rgb;
    make(rgb, 2, 1, qvk::RGB_INT8, {10, 20, 30});
    c_img_2d::compo_inverse(&rgb, 1);
    EXPECT_EQ(0, std::memcmp(at(rgb, 1, 0), "\x0a\xeb\x1e", 3));
    print_probe probe;
    // Channels count from 0, so 3 would be the fourth one, which an RGB image doesn't have. The
    // call prints its message and leaves the pixels alone, as the comparison below shows.
    c_img_2d::compo_inverse(&rgb, 3);
    EXPECT_TRUE(probe.has("This image don't have enough channel"));
    rgb.fill_alpha(0.5f);
    EXPECT_TRUE(probe.has("c_img_2d::fill_alpha() This image don't have alpha channel"));
    EXPECT_EQ(0, std::memcmp(at(rgb, 1, 0), "\x0a\xeb\x1e", 3));

    c_img_2d half_image;
    ASSERT_EQ(half_image.set_format_and_alloc(2, 2, qvk::RGBA_FP16, "test"), 0);
    half_image.fill_alpha(0.5f);
    UINT16 h;
    // Alpha is the fourth 2-byte channel, hence the offset of 6.
    std::memcpy(&h, at(half_image, 1, 1) + 6, 2);
    EXPECT_EQ(h, 0x3800);
}

// The test patterns in images of every channel count and type: the
// yellow bar (the second of eight) and the black one, each pixel as many of
// red, green, blue and alpha as the image has (red and blue exchanged in
// BGR), and nothing printed.
struct pattern_format_row {
    qvk::PIXEL_FORMAT format;
    FLOAT32 yellow[4];  // the image's own channels of the second bar, in memory order
    INT32 channels;
};
const pattern_format_row pattern_format_rows[] = {
    {qvk::RED_INT8, {1, 0, 0, 0}, 1},       {qvk::RG_INT8, {1, 1, 0, 0}, 2},
    {qvk::RGB_INT8, {1, 1, 0, 0}, 3},       {qvk::BGR_INT8, {0, 1, 1, 0}, 3},
    {qvk::RGB_INT16, {1, 1, 0, 0}, 3},      {qvk::RG_FP16, {1, 1, 0, 0}, 2},
    {qvk::RGBA_FP32, {1, 1, 0, 1}, 4},      {qvk::RGB_FP32, {1, 1, 0, 0}, 3},
};

// Reads channel k in memory order, not by colour, and scales integers to 0..1. The value is copied
// out with memcpy because the address has no promised alignment.
FLOAT32 channel_at(c_img_2d& image, INT32 x, INT32 y, INT32 k)
{
    const UINT8* p = at(image, x, y);
    switch (image.channel_type) {
    case PIXEL_TYPE::UINT_8: return p[k] / 255.0f;
    case PIXEL_TYPE::UINT_16: {
        UINT16 v;
        std::memcpy(&v, p + 2 * k, 2);
        return v / 65535.0f;
    }
    case PIXEL_TYPE::FP_16: {
        UINT16 v;
        std::memcpy(&v, p + 2 * k, 2);
        // The patterns checked here hold just 0 and 1, so no full half-float conversion is needed;
        // any other bits give -1, which fails the comparisons.
        return v == 0x3c00 ? 1.0f : v == 0 ? 0.0f : -1.0f;
    }
    default: {
        FLOAT32 v;
        std::memcpy(&v, p + 4 * k, 4);
        return v;
    }
    }
}

TEST(Fills, PatternsDrawInTheImagesOwnChannels)
{
    for (const pattern_format_row& row : pattern_format_rows) {
        SCOPED_TRACE(pixel_format_get(row.format).name);
        c_img_2d bars;
        ASSERT_EQ(bars.set_format_and_alloc(16, 2, row.format, "test"), 0);
        // A channel the pattern missed would keep 0x55, about 0.33 in an integer format, far
        // outside the tolerance of 0.01.
        std::memset(bars.data, 0x55, bars.data_size);
        print_probe probe;
        c_img_2d::fill_with_colorbar(&bars);
        EXPECT_TRUE(probe.quiet());
        for (INT32 k = 0; k < row.channels; k++) {
            // Eight bars over 16 columns are two columns each, so column 2 opens the second bar
            // and column 15 closes the last, black one, whose alpha is still 1.
            EXPECT_NEAR(channel_at(bars, 2, 1, k), row.yellow[k], 0.01f) << "channel " << k;
            EXPECT_NEAR(channel_at(bars, 15, 0, k), k == 3 ? 1.0f : 0.0f, 0.01f) << "channel " << k;
        }
        const FLOAT32 a[4] = {1, 0, 0, 1};
        const FLOAT32 b[4] = {0, 1, 0, 1};
        c_img_2d::fill_with_2x2(&bars, 10, a, b);
        c_img_2d::fill_with_colorbar_grey(&bars, 2);
        EXPECT_TRUE(probe.quiet());
        // The grey bars replace the 2x2 pattern, which is checked only for staying quiet. With two
        // steps the right half is white in the top row and black in the bottom one.
        EXPECT_NEAR(channel_at(bars, 15, 0, 0), 1.0f, 0.01f);
        EXPECT_NEAR(channel_at(bars, 15, 1, 0), 0.0f, 0.01f);
    }
}

TEST(Fills, PlanesToRgbaAndPatterns)
{
    c_img_2d rgb;
    ASSERT_EQ(rgb.set_format_and_alloc(2, 2, qvk::RGB_INT8, "test"), 0);
    // Three planes of four values, one after another: 1 to 4 red, 5 to 8 green, 9 to 12 blue. The
    // first pixel therefore gathers 1, 5, 9 and gets an alpha of 255.
    const UINT8 planes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::memcpy(rgb.data, planes, 12);
    c_img_2d::merge_channel_to_rgba(&rgb);
    const UINT8 want[16] = {1, 5, 9, 255, 2, 6, 10, 255, 3, 7, 11, 255, 4, 8, 12, 255};
    EXPECT_EQ(0, std::memcmp(rgb.data, want, 16));
    // The image itself is changed to four bytes a pixel, so its buffer grows from 12 to 16 bytes,
    // and a data pointer taken before the call must not be used after it.
    EXPECT_EQ(rgb.data_size, 16u);

    c_img_2d bars;
    ASSERT_EQ(bars.set_format_and_alloc(16, 2, qvk::RGBA_INT8, "test"), 0);
    const UINT32 id = bars.unique_id;
    c_img_2d::fill_with_colorbar(&bars);
    EXPECT_EQ(0, std::memcmp(at(bars, 1, 1), "\xff\xff\xff\xff", 4));
    EXPECT_EQ(0, std::memcmp(at(bars, 2, 1), "\xff\xff\x00\xff", 4));
    EXPECT_EQ(0, std::memcmp(at(bars, 15, 0), "\x00\x00\x00\xff", 4));
    EXPECT_EQ(bars.unique_id, id);

    c_img_2d grey;
    ASSERT_EQ(grey.set_format_and_alloc(4, 3, qvk::RGBA_INT8, "test"), 0);
    c_img_2d::fill_with_colorbar_grey(&grey, 2);
    // Two steps over four columns: 0, 0, 255, 255. The lower part of the image runs the other way,
    // hence 255 - top[x] in row 2.
    const UINT8 top[4] = {0, 0, 255, 255};
    for (INT32 x = 0; x < 4; x++) {
        EXPECT_EQ(at(grey, x, 0)[0], top[x]) << x;
        EXPECT_EQ(at(grey, x, 2)[0], 255 - top[x]) << x;
    }
    c_img_2d::fill_with_colorbar_grey(&grey, 1);  // one step: no trap

    const FLOAT32 a[4] = {1, 0, 0, 1};
    const FLOAT32 b[4] = {0, 0, 1, 1};
    c_img_2d tile;
    ASSERT_EQ(tile.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test"), 0);
    // The number fits four bits read from the highest, row by row, where 1 picks A: 9 is 1001, so
    // A B over B A, a checkerboard. The 10 below is 1010, A B over A B, upright stripes. A shows
    // in red, byte 0, and B in blue, byte 2.
    c_img_2d::fill_with_2x2(&tile, 9, a, b);
    EXPECT_EQ(at(tile, 0, 0)[0], 255);  // row 0 starts with A
    EXPECT_EQ(at(tile, 1, 0)[2], 255);
    EXPECT_EQ(at(tile, 0, 1)[2], 255);
    c_img_2d::fill_with_2x2(&tile, 10, a, b);
    EXPECT_EQ(at(tile, 0, 0)[0], 255);
    EXPECT_EQ(at(tile, 1, 0)[2], 255);
    EXPECT_EQ(at(tile, 0, 1)[0], 255);
    EXPECT_EQ(at(tile, 1, 1)[2], 255);
}

}  // namespace
