// The gradient module's float and half-float kernels: the formats served,
// the stores, the entry checks and the horizontal and vertical modes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/print_probe.h"
#include "bdd/image/bdd_img.h"
#include "bdd/image/gradient/bdd_img_gradient.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "gol/tex/pixel_format.h"
#include "object/object_model_fixture.h"

namespace {

class c_gradient_bank : public c_bind_img<c_img_2d> {
public:
    c_gradient_bank() : c_bind_img<c_img_2d>(1, 8) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

class Gradient : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        module = c_obj_ui::obj_new<c_bdd_img_gradient>(nullptr);
        module->type_use = 0;
        const FLOAT32 start[4] = {0.0f, 0.25f, 2.5f, 1.0f};
        const FLOAT32 stop[4] = {1.0f, -0.5f, 0.5f, 0.0f};
        std::memcpy(module->start_color_use, start, sizeof start);
        std::memcpy(module->stop_color_use, stop, sizeof stop);
        module->start_offset_use = 0;
        module->stop_offset_use = 0;
    }
    // An image of that size and format, every byte 0xAB, named "old.png".
    static c_img_2d* image(INT32 width, INT32 height, qvk::PIXEL_FORMAT format)
    {
        c_img_2d* img = new c_img_2d();
        EXPECT_EQ(0, img->set_format_and_alloc(width, height, format, "test"));
        std::memset(img->data, 0xAB, static_cast<size_t>(img->stride) * static_cast<size_t>(height));
        img->file_name.set("old.png");
        images.push_back(img);
        return img;
    }
    static std::vector<UINT8> bytes(const c_img_2d* img)
    {
        return std::vector<UINT8>(img->data, img->data + static_cast<size_t>(img->stride) * img->height);
    }
    void TearDown() override
    {
        for (c_img_2d* img : images)
            delete img;
        images.clear();
        object_model_test::TearDown();
    }
    c_bdd_img_gradient* module = nullptr;
    static inline std::vector<c_img_2d*> images;
};

TEST_F(Gradient, DepthFormatsDrawLikeRed)
{
    for (auto pair : {std::pair{qvk::RED_FP32, qvk::DEPTH_32}, std::pair{qvk::RED_FP16, qvk::DEPTH_16}}) {
        c_img_2d* red = image(7, 3, pair.first);
        c_img_2d* depth = image(7, 3, pair.second);
        module->compute(red);
        module->compute(depth);
        EXPECT_EQ(bytes(red), bytes(depth));
        EXPECT_NE(std::vector<UINT8>(bytes(red).size(), 0xAB), bytes(red));
    }
}

TEST_F(Gradient, FloatStoreIsUnchangedAndChannelsMatch)
{
    c_img_2d* rgba = image(4, 2, qvk::RGBA_FP32);
    c_img_2d* rg = image(4, 2, qvk::RG_FP32);
    c_img_2d* red = image(4, 2, qvk::RED_FP32);
    for (c_img_2d* img : {rgba, rg, red})
        module->compute(img);
    const FLOAT32* p = reinterpret_cast<const FLOAT32*>(rgba->data);
    // Column 0 is the start colour itself: 2.5 and -0.5 pass unclamped.
    EXPECT_EQ(2.5f, p[2]);
    const FLOAT32* q = reinterpret_cast<const FLOAT32*>(rgba->data + rgba->stride) + 3 * 4;
    EXPECT_FLOAT_EQ(0.75f, q[0]);
    EXPECT_FLOAT_EQ(-0.3125f, q[1]);
    for (INT32 i = 0; i < 8; i++) {
        const FLOAT32* a = reinterpret_cast<const FLOAT32*>(rgba->data) + 4 * i;
        EXPECT_EQ(a[0], reinterpret_cast<const FLOAT32*>(red->data)[i]);
        EXPECT_EQ(a[0], reinterpret_cast<const FLOAT32*>(rg->data)[2 * i]);
        EXPECT_EQ(a[1], reinterpret_cast<const FLOAT32*>(rg->data)[2 * i + 1]);
    }
}

TEST_F(Gradient, HalfRowsKeepTheirPadding)
{
    c_img_2d* img = image(3, 4, qvk::RGB_FP16);
    ASSERT_EQ(20, img->stride);  // 18 bytes of pixels, two of padding
    module->compute(img);
    for (INT32 r = 0; r < 4; r++) {
        EXPECT_EQ(0xAB, img->data[r * 20 + 18]);
        EXPECT_EQ(0xAB, img->data[r * 20 + 19]);
        EXPECT_NE(0xAB, img->data[r * 20 + 17]);
    }
}

TEST_F(Gradient, VerticalRowsHoldOneColour)
{
    module->type_use = 1;
    for (INT32 width : {1, 2, 3, 4, 5}) {
        c_img_2d* img = image(width, 4, qvk::RGBA_FP32);
        module->compute(img);
        for (INT32 r = 0; r < 4; r++) {
            const UINT8* row = img->data + r * img->stride;
            for (INT32 c = 1; c < width; c++)
                EXPECT_EQ(0, std::memcmp(row, row + 16 * c, 16)) << width << " " << r;
        }
        const FLOAT32* last_row = reinterpret_cast<const FLOAT32*>(img->data + 3 * img->stride);
        EXPECT_FLOAT_EQ(0.75f, last_row[0]);
    }
}

TEST_F(Gradient, FormatsWithoutKernelAndModesNotDrawn)
{
    for (qvk::PIXEL_FORMAT f : {qvk::BGR_FP32, qvk::BGRA_FP16, qvk::BGR_FP16, qvk::BGRA_FP32}) {
        c_img_2d* img = image(3, 3, f);
        const std::vector<UINT8> before = bytes(img);
        module->compute(img);
        EXPECT_EQ(before, bytes(img)) << f;
        EXPECT_STREQ("old.png", img->file_name.c_str());
    }
    for (INT32 mode : {2, 9, 12}) {
        module->type_use = mode;
        c_img_2d* img = image(3, 3, qvk::RGBA_FP32);
        const std::vector<UINT8> before = bytes(img);
        module->compute(img);
        EXPECT_EQ(before, bytes(img)) << mode;
        EXPECT_STREQ("", img->file_name.c_str());
    }
}

TEST_F(Gradient, EntryChecks)
{
    c_img_2d* small = image(4, 4, qvk::RED_FP32);
    small->data_size = 60;  // below 16 x 4
    const std::vector<UINT8> before = bytes(small);
    print_probe probe;
    module->compute_low<1, false>(small);
    EXPECT_TRUE(probe.has("c_img_base::is_valid() Houston we got a problem : image data_size 60 smaller than what it "
                          "is supposed to be 64"));
    EXPECT_TRUE(probe.has("in c_bdd_img_gradient::compute_low(), get_data() was not suposed to return nullptr."));
    EXPECT_EQ(before, bytes(small));
    EXPECT_STREQ("old.png", small->file_name.c_str());

    c_img_2d* empty = image(4, 4, qvk::RED_FP32);
    empty->width = 0;
    const std::vector<UINT8> kept = bytes(empty);
    module->compute(empty);
    EXPECT_EQ(kept, bytes(empty));
    EXPECT_STREQ("", empty->file_name.c_str());

    // A data size of 0 skips the size test; verbose names the mode.
    c_img_2d* unsized = image(2, 2, qvk::RED_FP32);
    unsized->data_size = 0;
    module->verbose = true;
    module->type_use = 1;
    print_probe verbose;
    module->compute(unsized);
    EXPECT_TRUE(verbose.has("compute gradient vertical"));
    EXPECT_EQ(0.0f, reinterpret_cast<const FLOAT32*>(unsized->data)[0]);
}

TEST_F(Gradient, UpdateDrawsIntoTheBankOnChange)
{
    c_gradient_bank bank;
    bdd_img_bank = &bank;
    module->_active = 1;
    module->size_x = 8;
    module->size_y = 2;
    module->pixel_format = qvk::RED_FP32;
    module->image_dst = 3;
    module->update();
    c_img_2d* img = bank.img_at(3);
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(1, module->change_count);
    EXPECT_FLOAT_EQ(0.5f, reinterpret_cast<const FLOAT32*>(img->data)[4]);
    const UINT32 id = img->unique_id;
    module->update();
    EXPECT_EQ(id, img->unique_id);
    module->stop_color_red = 3;
    module->update();
    EXPECT_NE(id, img->unique_id);
    EXPECT_EQ(2, module->change_count);
    bdd_img_bank = nullptr;
}

}  // namespace
