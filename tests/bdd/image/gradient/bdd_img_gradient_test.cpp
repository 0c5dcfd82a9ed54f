// The gradient module: the kernel's stores over the integer and float
// layouts, the colour pipeline (curves, HSV, folds, the rounded square),
// the entry checks, and the update over a bank slot with a GL context
// (what is computed, what is only uploaded, the test patterns).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/print_probe.h"
#include "bdd/image/gradient/bdd_img_gradient.h"
#include "bdd/img_bank.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_names.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"

namespace {

class c_gradient_bank : public c_bind_img<c_img_2d> {
public:
    c_gradient_bank() : c_bind_img<c_img_2d>(1, 8) {}
    INT32 get_index_cur() override { return cur; }
    INT32 get_index_ui() override { return cur; }
    INT32 cur = 0;
};

class Gradient : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        module = c_obj_ui::obj_new<c_bdd_img_gradient>(nullptr);
    }
    void TearDown() override
    {
        for (c_img_2d* img : images)
            delete img;
        images.clear();
        bdd_img_bank = nullptr;
        object_model_test::TearDown();
    }
    // An image of that size and format, every byte 0xAB, named "old.png".
    c_img_2d* image(INT32 width, INT32 height, qvk::PIXEL_FORMAT format)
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
    static UINT32 u16(const UINT8* p) { return static_cast<UINT32>(p[0]) | static_cast<UINT32>(p[1]) << 8; }
    void black_to_red()
    {
        module->start_color.red = 0;
        module->stop_color.red = 1;
    }
    c_bdd_img_gradient* module = nullptr;
    std::vector<c_img_2d*> images;
};

}  // namespace

// Horizontal and vertical ramps of four pixels, red 0 to 1, through each
// integer layout: the first channel of pixel i is (i + 0.5) / 4.
TEST_F(Gradient, RampsThroughTheIntegerLayouts)
{
    struct ramp_case {
        qvk::PIXEL_FORMAT format;
        INT32 channel_bytes;
        INT32 pixel_bytes;
        UINT32 want[4];
    };
    const ramp_case cases[] = {
        {qvk::RED_INT8, 1, 1, {32, 96, 160, 224}},       {qvk::RG_INT8, 1, 2, {32, 96, 160, 224}},
        {qvk::RGB_INT8, 1, 3, {32, 96, 160, 224}},       {qvk::RGBA_INT8, 1, 4, {32, 96, 160, 224}},
        {qvk::RED_INT16, 2, 2, {8192, 24576, 40960, 57344}}, {qvk::RG_INT16, 2, 4, {8192, 24576, 40960, 57344}},
        {qvk::RGB_INT16, 2, 6, {8192, 24576, 40960, 57344}}, {qvk::RGBA_INT16, 2, 8, {8192, 24576, 40960, 57344}},
    };
    black_to_red();
    for (INT32 mode : {0, 1}) {
        module->type = mode;
        module->apply_settings();
        for (const ramp_case& c : cases) {
            c_img_2d* img = mode == 0 ? image(4, 2, c.format) : image(2, 4, c.format);
            module->compute(img);
            for (INT32 i = 0; i < 4; i++) {
                const UINT8* p = mode == 0 ? img->data + i * c.pixel_bytes : img->data + i * img->stride;
                const UINT32 got = c.channel_bytes == 1 ? p[0] : u16(p);
                EXPECT_EQ(got, c.want[i]) << "mode " << mode << " format " << c.format << " pixel " << i;
            }
            EXPECT_STREQ("", img->file_name.c_str());
        }
    }
}

// One colour everywhere (start = stop), stored by each channel width.
TEST_F(Gradient, StoresSaturateAndTruncate)
{
    struct store_case {
        FLOAT32 c;
        UINT32 byte, word;
    };
    const store_case cases[] = {{1.0f, 255, 65535}, {0.5f, 128, 32768}, {0.999f, 255, 65470},
                                {2.0f, 255, 65535}, {-1.0f, 0, 0},      {NAN, 0, 0},
                                {1.0f / 256, 1, 256}, {0.0039f, 0, 255}};
    for (const store_case& c : cases) {
        module->start_color.red = module->stop_color.red = c.c;
        module->apply_settings();
        c_img_2d* b = image(1, 1, qvk::RED_INT8);
        c_img_2d* w = image(1, 1, qvk::RED_INT16);
        module->compute(b);
        module->compute(w);
        EXPECT_EQ(b->data[0], c.byte) << c.c;
        EXPECT_EQ(u16(w->data), c.word) << c.c;
    }
    module->start_color = module->stop_color = {1.0f, 0.5f, 1.0f, 1.0f, 1.0f};
    module->apply_settings();
    c_img_2d* rg = image(1, 1, qvk::RG_INT16);
    module->compute(rg);
    const UINT8 want[4] = {0xFF, 0xFF, 0x00, 0x80};
    EXPECT_EQ(0, std::memcmp(rg->data, want, 4));
    // Floats pass unscaled and unclamped.
    module->start_color = module->stop_color = {2.5f, -0.5f, 0.25f, 1.0f, 1.0f};
    module->apply_settings();
    c_img_2d* f = image(1, 1, qvk::RGBA_FP32);
    module->compute(f);
    const FLOAT32* px = reinterpret_cast<const FLOAT32*>(f->data);
    EXPECT_EQ(px[0], 2.5f);
    EXPECT_EQ(px[1], -0.5f);
    EXPECT_EQ(px[3], 1.0f);
}

TEST_F(Gradient, RowsKeepTheirPadding)
{
    black_to_red();
    module->apply_settings();
    for (qvk::PIXEL_FORMAT format : {qvk::RGB_INT16, qvk::RGB_FP16}) {
        c_img_2d* img = image(3, 4, format);
        ASSERT_EQ(20, img->stride);  // 18 bytes of pixels, two of padding
        module->compute(img);
        for (INT32 r = 0; r < 4; r++) {
            EXPECT_EQ(0xAB, img->data[r * 20 + 18]) << format;
            EXPECT_EQ(0xAB, img->data[r * 20 + 19]) << format;
            EXPECT_NE(0xAB, img->data[r * 20 + 17]) << format;
        }
    }
    c_img_2d* red = image(510, 1, qvk::RED_INT8);
    ASSERT_EQ(512, red->stride);
    module->compute(red);
    EXPECT_EQ(0xAB, red->data[510]);
    EXPECT_EQ(0xAB, red->data[511]);
}

TEST_F(Gradient, ShapingCurves)
{
    struct curve_case {
        const char* what;
        bool circle;
        FLOAT32 bias, gain;
        FLOAT64 t;
        FLOAT32 want, tolerance;
    };
    const curve_case cases[] = {
        {"circle", true, 0.5f, 0.5f, 0.5, 0.1339746f, 1e-4f}, {"bias", false, 0.25f, 0.5f, 0.5, 0.25f, 1e-6f},
        {"gain", false, 0.5f, 0.25f, 0.25, 0.375f, 1e-6f},    {"gain keeps the middle", false, 0.5f, 0.25f, 0.5, 0.5f, 1e-6f},
        {"none", false, 0.5f, 0.5f, 0.3, 0.3f, 1e-6f},
    };
    black_to_red();
    for (const curve_case& c : cases) {
        module->curve_circle = c.circle;
        module->bias = c.bias;
        module->gain = c.gain;
        module->apply_settings();
        FLOAT32 out[4];
        module->colour_of(c.t, out);
        EXPECT_NEAR(out[0], c.want, c.tolerance) << c.what;
    }
    // A weight a hair above 1 takes the stop colour; a value that is not a
    // number the start colour.
    FLOAT32 out[4];
    module->colour_of(NAN, out);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(Gradient, HsvBlendAndSeparateExponents)
{
    module->start_color = {1, 0, 0, 1, 1};  // red
    module->stop_color = {0, 0, 1, 1, 1};   // blue
    module->interpolate_hsv = true;
    module->apply_settings();
    FLOAT32 out[4];
    module->colour_of(0.5, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 1.0f, 1e-6f);  // through green
    EXPECT_NEAR(out[2], 0.0f, 1e-6f);
    module->gamma_alpha = 2;  // four exponents no longer equal: plain blend
    module->apply_settings();
    module->colour_of(0.5, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
}

TEST_F(Gradient, FoldsAndStopsInOrder)
{
    module->apply_settings();
    struct fold_case {
        FLOAT64 p, t;
    };
    const fold_case folds[] = {{0.25, 0.25}, {1.3, 0.7}, {1.0, 1.0}, {2.5, 0.5}, {-0.125, 0.125}, {-1.5, 0.5}};
    for (const fold_case& c : folds)
        EXPECT_NEAR(module->fold(c.p), c.t, 1e-9) << c.p;
    module->clamp = 1;
    module->apply_settings();
    EXPECT_NEAR(module->fold(1.7), 1.0, 1e-9);
    EXPECT_NEAR(module->fold(-0.3), 0.0, 1e-9);
    // mid_point 0 and 1: no division by zero.
    module->clamp = 0;
    module->mid_point = 0;
    module->apply_settings();
    EXPECT_EQ(module->mid_slope_up, 3.4028235e38f);
    EXPECT_NEAR(module->fold(0.5), 0.75, 1e-9);
    module->mid_point = 1;
    module->apply_settings();
    EXPECT_EQ(module->mid_slope_down, 3.4028235e38f);
    EXPECT_NEAR(module->fold(0.5), 0.25, 1e-9);
    // Equal positions keep the order 1, 2, 3; inactive colours are left out.
    module->color_active[0] = module->color_active[1] = module->color_active[2] = true;
    module->color_u[0] = 0.6f;
    module->color_u[1] = 0.3f;
    module->color_u[2] = 0.3f;
    module->color[1].red = 0.2f;
    module->color[2].red = 0.9f;
    module->apply_settings();
    ASSERT_EQ(module->stop_nb, 3);
    EXPECT_EQ(module->stop_u[0], 0.3f);
    EXPECT_EQ(module->stop_rgba[0][0], 0.2f);
    EXPECT_EQ(module->stop_rgba[1][0], 0.9f);
    EXPECT_EQ(module->stop_u[2], 0.6f);
    module->color_active[1] = false;
    module->apply_settings();
    EXPECT_EQ(module->stop_nb, 2);
    EXPECT_EQ(module->stop_rgba[0][0], 0.9f);
}

// Mode 3 with the defaults (inner rectangle |du|, |dv| <= 0.25, both
// scales 4): a band row (|dv| above 0.25) takes its row colour over the
// rectangle's width and the rounded distance beyond it; a row across the
// rectangle takes the horizontal distance alone, negative inside, so the
// fold mirrors the ramp back up to the stop colour at the centre columns.
// The radial mode folds back beyond distance 1.
TEST_F(Gradient, RoundedSquareAndRadial)
{
    module->start_color.grey = 0;  // black start, white stop
    module->type = 3;
    module->apply_settings();
    c_img_2d* img = image(16, 16, qvk::RGBA_INT8);
    module->compute(img);
    auto fold = [](double p) {
        double d = p - 2 * std::trunc(p * 0.5);
        if (d < 0)
            d += 2;
        return d < 1 ? d : 2 - d;
    };
    auto shape = [&](double lx, double ly) {
        if (ly > 0.25) {
            const double band = (ly - 0.25) * 4;
            if (lx <= 0.25)
                return fold(band);
            const double across = (lx - 0.25) * 4;
            return fold(std::sqrt(across * across + band * band));
        }
        return fold((lx - 0.25) * 4);
    };
    for (INT32 y = 0; y < 16; y++)
        for (INT32 x = 0; x < 16; x++) {
            const FLOAT32 du = (x + 0.5f) / 16 - 0.5f, dv = (y + 0.5f) / 16 - 0.5f;
            const UINT8* p = img->data + y * img->stride + 4 * x;
            const double want = std::fmin(255.0, std::floor(256 * shape(std::fabs(du), std::fabs(dv))));
            EXPECT_NEAR(p[0], want, 1) << x << " " << y;
            EXPECT_EQ(p[3], 255);
        }
    // Across the rectangle the ramp rises to the centre: columns 4 to 7 of
    // row 7 hold 32, 96, 160 and 224; a band row's inner pixels share one
    // value.
    const UINT8* row7 = img->data + 7 * img->stride;
    EXPECT_EQ(row7[4 * 4], 32);
    EXPECT_EQ(row7[5 * 4], 96);
    EXPECT_EQ(row7[6 * 4], 160);
    EXPECT_EQ(row7[7 * 4], 224);
    EXPECT_EQ(row7[8 * 4], 224);
    const UINT8* row3 = img->data + 3 * img->stride;
    for (INT32 x = 4; x < 12; x++)
        EXPECT_EQ(row3[4 * x], 32) << x;
    module->type = 2;
    module->apply_settings();
    c_img_2d* radial = image(64, 64, qvk::RGBA_INT8);
    module->compute(radial);
    EXPECT_EQ(radial->data[32 * radial->stride + 32 * 4], 5);
    EXPECT_EQ(radial->data[0], 155);
    EXPECT_EQ(radial->data[32 * radial->stride], 252);
}

TEST_F(Gradient, EntryChecksAndFormatsWithoutKernel)
{
    module->apply_settings();
    c_img_2d* small = image(4, 4, qvk::RED_FP32);
    small->data_size = 60;  // below 16 x 4
    const std::vector<UINT8> before = bytes(small);
    print_probe probe;
    module->compute_low<1, c_bdd_img_gradient::FP32>(small);
    EXPECT_TRUE(probe.has("c_img_base::is_valid() Houston we got a problem : image data_size 60 smaller than what it "
                          "is supposed to be 64"));
    EXPECT_TRUE(probe.has("in c_bdd_img_gradient::compute_low(), get_data() was not suposed to return nullptr."));
    EXPECT_EQ(before, bytes(small));
    EXPECT_STREQ("old.png", small->file_name.c_str());
    for (qvk::PIXEL_FORMAT f : {qvk::BGR_INT8, qvk::BGRA_INT8, qvk::BGR_FP32, qvk::BGRA_FP16}) {
        c_img_2d* img = image(3, 3, f);
        const std::vector<UINT8> kept = bytes(img);
        module->compute(img);
        EXPECT_EQ(kept, bytes(img)) << f;
    }
    // Depth formats draw like red; verbose names the mode.
    module->verbose = true;
    module->type = 1;
    module->apply_settings();
    c_img_2d* red = image(3, 3, qvk::RED_FP16);
    c_img_2d* depth = image(3, 3, qvk::DEPTH_16);
    print_probe verbose;
    module->compute(red);
    module->compute(depth);
    EXPECT_EQ(bytes(red), bytes(depth));
    EXPECT_TRUE(verbose.has("compute gradient vertical"));
}

// ---------------------------------------------------------------- update over a bank slot

// The slot texture table while a case's context lives (made after it,
// released before it).
struct tex_table {
    explicit tex_table(INT32 n) { c_tex2d_base::alloc(n); }
    ~tex_table() { c_tex2d_base::release(); }
};

class GradientUpdate : public Gradient {
protected:
    void SetUp() override
    {
        Gradient::SetUp();
        bdd_img_bank = &bank;
    }
    c_gradient_bank bank;
};

TEST_F(GradientUpdate, DefaultsComputeOnceThenOnlyWhatChanged)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const tex_table textures(bank.size);
    bank.cur = 2;
    module->update();
    c_img_2d* img = bank.img_at(2);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 256);
    EXPECT_EQ(img->height, 256);
    EXPECT_EQ(img->format, qvk::RGB_INT8);
    for (UINT8 b : bytes(img))
        ASSERT_EQ(b, 255);
    EXPECT_EQ(module->slot_use, 2);
    const UINT32 first = img->unique_id;
    img->data[0] = 7;  // a computation would rewrite it
    module->update();
    EXPECT_EQ(img->unique_id, first);
    module->verbose = true;
    module->texture_size_min = false;
    module->update();
    EXPECT_EQ(img->unique_id, first);
    // force_nearest alone: one upload, no computation.
    module->force_nearest = true;
    module->update();
    EXPECT_NE(img->unique_id, first);
    EXPECT_EQ(img->data[0], 7);
    const UINT32 second = img->unique_id;
    module->update();
    EXPECT_EQ(img->unique_id, second);
    EXPECT_FALSE(GOL::texture_2d_force_nearest);  // held on for the upload only
    // An inactive colour's change does nothing; a colour change computes.
    module->color[0].red = 0.3f;
    module->update();
    EXPECT_EQ(img->unique_id, second);
    module->start_color.blue = 0.5f;
    module->update();
    EXPECT_NE(img->unique_id, second);
    EXPECT_EQ(img->data[0], 255);
    EXPECT_EQ(img->data[2], 128);
    // Another slot computes there even with no setting changed.
    bank.cur = 3;
    module->update();
    ASSERT_NE(bank.img_at(3), nullptr);
    EXPECT_EQ(module->slot_use, 3);
}

TEST_F(GradientUpdate, TestPatterns)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const tex_table textures(bank.size);
    module->size_asked_x = 8;
    module->size_asked_y = 4;
    module->channel_nb = 4;
    module->type = 10;
    module->update();
    c_img_2d* img = bank.img_at(0);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->format, qvk::RGBA_INT8);
    const UINT8 bars[8][4] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
                              {255, 0, 255, 255},   {255, 0, 0, 255},   {0, 0, 255, 255},   {0, 0, 0, 255}};
    for (INT32 y = 0; y < 4; y++)
        for (INT32 x = 0; x < 8; x++)
            EXPECT_EQ(0, std::memcmp(img->data + y * img->stride + 4 * x, bars[x], 4)) << x << " " << y;
    // With three channels the patterns draw in the image's three: the bars'
    // red, green and blue; and every pattern draws over what was there.
    module->channel_nb = 3;
    module->type = 0;
    module->update();
    c_img_2d* rgb = bank.img_at(0);
    ASSERT_EQ(rgb->format, qvk::RGB_INT8);
    for (INT32 mode = 10; mode <= 19; mode++) {
        bank.img_at(0)->data[0] = 9;
        const std::vector<UINT8> before = bytes(bank.img_at(0));
        module->type = mode;
        module->update();
        EXPECT_NE(before, bytes(bank.img_at(0))) << mode;
        EXPECT_NE(bank.img_at(0)->data[0], 9) << mode;
        if (mode != 10)
            continue;
        for (INT32 y = 0; y < 4; y++) {
            for (INT32 x = 0; x < 8; x++) {
                EXPECT_EQ(0, std::memcmp(bank.img_at(0)->data + y * bank.img_at(0)->stride + 3 * x, bars[x], 3))
                    << x << " " << y;
            }
        }
    }
}

// An image the bank can't allocate: the update says so with its debug line
// only, and tries again only once the size changes.
TEST_F(GradientUpdate, ImageNotHadIsOneDebugLine)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const tex_table textures(bank.size);
    module->size_asked_x = 131072;
    module->size_asked_y = 131072;
    print_probe probe;
    module->update();
    module->update();
    EXPECT_EQ(probe.count("### DBG-> c_bdd_img_gradient::update() img->get_data() failed"), 1);
    EXPECT_EQ(probe.count("c_bdd_img_gradient::update() can't have the image"), 0);
    EXPECT_EQ(module->failed_slot, 0);
}
