// The water module: its wave steps, the drops and their generator, the
// image feed, the output pixels and the grids' life across size changes.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>

#include "base/clock.h"
#include "base/print_probe.h"
#include "bdd/image/bdd_img_water.h"
#include "bdd/img_bank.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif

namespace {

class Water : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_clock = clock_time;
        saved_last = ::time_last;
        c_bdd_img_water::water_rand = c_rand_lin(8);
        water = c_obj_ui::obj_new<c_bdd_img_water>(nullptr);
    }
    void TearDown() override
    {
        clock_time = saved_clock;
        ::time_last = saved_last;
        c_bdd_img_water::water_rand = c_rand_lin(8);
        object_model_test::TearDown();
    }
    static FLOAT32 at(const FLOAT32* f, INT32 w, INT32 x, INT32 y) { return f[y * w + x]; }
    c_bdd_img_water* water = nullptr;
    FLOAT64 saved_clock = 0, saved_last = 0;
};

}  // namespace

// With the defaults (wux_factor 0) nothing spreads: new = -previous-previous.
TEST_F(Water, DefaultStepSpreadsNoWave)
{
    ASSERT_TRUE(water->alloc_fields(6, 5));
    for (INT32 i = 0; i < 30; i++) {
        water->field_previous[i] = static_cast<FLOAT32>(i % 7);
        water->field_previous_previous[i] = 0.25f * static_cast<FLOAT32>(i % 5) - 0.5f;
    }
    water->step();
    for (INT32 y = 1; y < 4; y++)
        for (INT32 x = 1; x < 5; x++)
            EXPECT_EQ(at(water->field_new, 6, x, y), -at(water->field_previous_previous, 6, x, y)) << x << " " << y;
    EXPECT_EQ(at(water->field_new, 6, 0, 0), 0.0f);  // borders are not written
    EXPECT_EQ(water->out_field_max, 0.5f);
    // A wave: one lifted cell spreads to its neighbours, clamped.
    std::memset(water->field_previous, 0, 30 * sizeof(FLOAT32));
    std::memset(water->field_previous_previous, 0, 30 * sizeof(FLOAT32));
    water->field_previous[2 * 6 + 2] = 100;
    water->wux_factor = 1;
    water->clamp_max = 20;
    water->step();
    EXPECT_FLOAT_EQ(at(water->field_new, 6, 3, 2), 20.0f);  // 2 x 0.25 / 1.5 x 100 = 33.3, clamped to 20
    EXPECT_FLOAT_EQ(at(water->field_new, 6, 3, 3), 100.0f / 6);
    EXPECT_FLOAT_EQ(water->out_field_max, 100.0f / 3);
    // The 5 x 5 step with inter 0 keeps the previous grid.
    water->method_5x5 = true;
    water->step();
    EXPECT_EQ(at(water->field_new, 6, 2, 2), 100.0f);
}

// compute off, drops on, one second between frames: one drop lands where
// the generator from 8 puts it, shown as (0, 0, 255) there and
// (255, 128, 128) to its right.
TEST_F(Water, OneDropWhereTheGeneratorPutsIt)
{
    water->compute = false;
    water->drop_active = true;
    water->image_update = false;
    ::time_last = 99.0;
    clock_time = 100.0;
    water->update();
    ASSERT_EQ(water->width, 128);
    EXPECT_EQ(water->time_delta, 1.0);
    EXPECT_NEAR(at(water->field_new, 128, 41, 77), 0.98179f, 1e-5f);
    INT32 lifted = 0;
    for (INT32 i = 0; i < 128 * 128; i++)
        lifted += water->field_new[i] != 0;
    EXPECT_EQ(lifted, 1);
    EXPECT_EQ(c_bdd_img_water::water_rand.count, 3);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(128, 128, qvk::RGB_INT8, "test"), 0);
    std::memset(image.data, 7, image.data_size);
    water->move_to_tex(&image, water->field_new);
    const UINT8* drop = image.data + 77 * image.stride + 41 * 3;
    EXPECT_EQ(drop[0], 0);
    EXPECT_EQ(drop[1], 0);
    EXPECT_EQ(drop[2], 255);
    EXPECT_EQ(drop[3], 255);
    EXPECT_EQ(drop[4], 128);
    EXPECT_EQ(drop[5], 128);
    EXPECT_EQ(image.data[0], 7);  // the border is left alone
    // The next frame a second later: the old drop is gone (compute off
    // shows this frame's drops only), a new one fell.
    clock_time = 101.0;
    water->update();
    EXPECT_EQ(at(water->field_new, 128, 41, 77), 0.0f);
    EXPECT_EQ(c_bdd_img_water::water_rand.count, 6);
}

TEST_F(Water, OutputChecksItsImage)
{
    ASSERT_TRUE(water->alloc_fields(4, 4));
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(4, 4, qvk::RGB_FP32, "test"), 0);
    print_probe probe;
    water->move_to_tex(&image, water->field_new);
    EXPECT_TRUE(probe.has("c_bdd_img_water::move_to_tex() uint8 dst is Null"));
    water->img_out_float = true;
    water->field_new[5] = 0.25f;
    water->move_to_tex(&image, water->field_new);
    const FLOAT32* px = reinterpret_cast<const FLOAT32*>(image.data + image.stride) + 3;
    EXPECT_FLOAT_EQ(px[2], 0.75f);  // value 0.25 + 0.5
    EXPECT_FLOAT_EQ(px[0], 0.25f);  // (0 - 0.25) + 0.5
    EXPECT_FLOAT_EQ(px[1], 0.25f);
}

TEST_F(Water, SizeChangeReallocatesAndRestarts)
{
    water->compute = false;
    water->update();
    ASSERT_EQ(water->width, 128);
    water->drop_accumulator = 0.5f;
    water->field_previous[10] = 3;
    water->update();  // same size: no restart
    EXPECT_EQ(water->drop_accumulator, 0.5f);
    water->size_x = 16;
    water->size_y = 8;
    water->update();
    EXPECT_EQ(water->width, 16);
    EXPECT_EQ(water->height, 8);
    EXPECT_FALSE(water->restart_trig);
    EXPECT_EQ(water->drop_accumulator, 0.0f);
    for (const FLOAT32* f : {water->field_new, water->field_previous, water->field_previous_previous})
        for (INT32 i = 0; i < 16 * 8; i++)
            ASSERT_EQ(f[i], 0.0f);
}

// The image feed: a grey image above the threshold lifts rows 1 to H - 4
// (3 x 3), each cell held in [0, 1].
TEST_F(Water, ImageFeedLiftsTheRowsItCovers)
{
    ASSERT_TRUE(water->alloc_fields(8, 8));
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(8, 8, qvk::RGB_INT8, "test"), 0);
    std::memset(image.data, 255, image.data_size);
    water->field_previous[1 * 8 + 3] = -4;
    water->field_previous[2 * 8 + 3] = 5;
    water->add_image(&image, water->field_previous);
    EXPECT_EQ(water->field_previous[1 * 8 + 3], 0.0f);
    EXPECT_EQ(water->field_previous[2 * 8 + 3], 1.0f);
    EXPECT_GT(water->field_previous[4 * 8 + 1], 0.9f);
    EXPECT_EQ(water->field_previous[5 * 8 + 3], 0.0f);  // row H - 3 gets nothing
    EXPECT_EQ(water->field_previous[1 * 8 + 7], 0.0f);  // nor the last column
    water->image_threshold = 2;
    water->field_previous[4 * 8 + 1] = 0.5f;
    water->add_image(&image, water->field_previous);
    EXPECT_EQ(water->field_previous[4 * 8 + 1], 0.5f);
}

// Grids that cannot be had: one line, then the module idles (nothing
// allocated, nothing printed again) until the size changes. The address
// space is held low around the case so that the refusal is certain.
TEST_F(Water, GridsThatCannotBeHadAreReportedOnce)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 64ull << 30;  // 64 GiB: far below the 4 TiB a grid asks
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < low.rlim_cur)
        low.rlim_cur = saved.rlim_cur;
    // Under the address sanitizer the address space also holds its shadow
    // memory, which a lower limit would refuse; its allocator refuses a
    // block this large by itself.
    if (!address_sanitizer) {
        ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
    }
    water->size_x = 1048576;
    water->size_y = 1048576;
    print_probe probe;
    water->update();
    water->update();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_EQ(probe.count("c_bdd_img_water::update() can't allocate the grids of 1048576 x 1048576"), 1);
    EXPECT_EQ(water->width, 0);
    EXPECT_EQ(water->field_new, nullptr);
    water->size_x = water->size_y = 16;
    water->update();
    EXPECT_EQ(water->width, 16);
}
