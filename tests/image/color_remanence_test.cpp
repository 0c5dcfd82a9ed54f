// Colour conversions between RGB, HSV and grey, and the remanence of frames.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <vector>

#include "image/convert/color.h"
#include "image/img_2d.h"
#include "image/remanence.h"

namespace {

TEST(ColourConversions, HsvAndGrey)
{
    struct hsv_case {
        FLOAT32 r, g, b, h, s, v;
    } cases[] = {
        {1, 0, 0, 0, 1, 1}, {0, 1, 0, 1.0f / 3, 1, 1}, {1, 0, 1, 5.0f / 6, 1, 1}, {0, 0, 0, 0, 0, 0},
    };
    for (const hsv_case& c : cases) {
        FLOAT32 h, s, v;
        qvk::color::rgb_to_hsv(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-6);
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
    }
    FLOAT32 r, g, b, r2, g2, b2;
    qvk::color::hsv_to_rgb(1.25f, 1, 1, r, g, b);
    qvk::color::hsv_to_rgb(0.25f, 1, 1, r2, g2, b2);
    EXPECT_FLOAT_EQ(r, r2);
    EXPECT_NEAR(r, 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    qvk::color::hsv_to_rgb(-0.25f, 1, 1, r, g, b);
    EXPECT_NEAR(r, 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    // Hues past what an integer holds are whole turns (red); no number and
    // infinite turns are taken as 0.
    for (FLOAT32 h : {3e9f, -3e9f, 1e30f, -1e38f, NAN, INFINITY, -INFINITY}) {
        qvk::color::hsv_to_rgb(h, 1, 1, r, g, b);
        EXPECT_FLOAT_EQ(r, 1.0f) << h;
        EXPECT_FLOAT_EQ(g, 0.0f) << h;
        EXPECT_FLOAT_EQ(b, 0.0f) << h;
    }
    qvk::color::hsv_to_rgb(0.7f, 0, 0.3f, r, g, b);
    EXPECT_FLOAT_EQ(r, 0.3f);
    EXPECT_FLOAT_EQ(b, 0.3f);
    EXPECT_NEAR(qvk::color::rgb_to_grey(1, 1, 1), 1.0039f, 1e-4);
}

c_img_2d* frame(qvk::PIXEL_FORMAT format, INT32 w, INT32 h, std::vector<UINT8> bytes)
{
    c_img_2d* image = new c_img_2d();
    EXPECT_EQ(image->set_format_and_alloc(w, h, format, "test"), 0);
    for (INT32 y = 0; y < h; y++)
        std::copy(bytes.begin() + static_cast<long>(y) * w * image->bytes_per_pixel,
                  bytes.begin() + static_cast<long>(y + 1) * w * image->bytes_per_pixel,
                  image->data + static_cast<long>(y) * image->stride);
    return image;
}

TEST(Remanence, TrailDiffAndLayouts)
{
    // time 0, rgb on: colour bytes kept, alpha 255; rgb off: byte 2 in 0..2.
    {
        c_remanence rem;
        rem.set(0.0f, 1, 0, 0, 0.0f, 1.0f);
        c_img_2d* image = frame(qvk::RGBA_INT8, 1, 1, {10, 20, 30, 40});
        rem.apply_at(image, 1.0);
        EXPECT_EQ(image->data[0], 10);
        EXPECT_EQ(image->data[2], 30);
        EXPECT_EQ(image->data[3], 255);
        rem.set(0.0f, 0, 0, 0, 0.0f, 1.0f);
        image->data[0] = 10;
        image->data[1] = 20;
        image->data[2] = 30;
        rem.apply_at(image, 2.0);
        EXPECT_EQ(image->data[0], 30);
        EXPECT_EQ(image->data[1], 30);
        delete image;
    }
    // time 1, frames 0.1 s apart: a tenth of the way.
    {
        c_remanence rem;
        rem.set(1.0f, 0, 0, 0, 0.0f, 1.0f);
        c_img_2d* image = frame(qvk::RED_INT8, 2, 1, {0, 0});
        rem.apply_at(image, 1.0);
        image->data[0] = 100;
        image->data[1] = 200;
        rem.apply_at(image, 1.1);
        EXPECT_NEAR(image->data[0], 10, 1);
        EXPECT_NEAR(image->data[1], 20, 1);
        delete image;
    }
    // diff: a still picture fades to 0, a jump of 100 shows 100 x (1 - a).
    {
        c_remanence rem;
        rem.set(1.0f, 0, 0, 1, 0.0f, 1.0f);
        c_img_2d* image = frame(qvk::RED_INT8, 1, 1, {50});
        rem.apply_at(image, 1.0);
        EXPECT_EQ(image->data[0], 0);
        image->data[0] = 150;
        rem.apply_at(image, 1.5);
        EXPECT_NEAR(image->data[0], 50, 1);
        delete image;
    }
    // A 3-channel frame steps 3 bytes a pixel and stays inside the frame;
    // a frame of another channel count remakes the averages.
    {
        c_remanence rem;
        rem.set(0.0f, 1, 0, 0, 0.0f, 1.0f);
        c_img_2d* image = frame(qvk::RGB_INT8, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        rem.apply_at(image, 1.0);
        const UINT8 expect[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        EXPECT_EQ(std::memcmp(image->data, expect, 9), 0);
        c_img_2d* grey = frame(qvk::RED_INT8, 3, 1, {9, 8, 7});
        rem.apply_at(grey, 2.0);
        EXPECT_EQ(rem.channel_nb, 1);
        EXPECT_EQ(grey->data[2], 7);
        delete image;
        delete grey;
    }
    // Not 8-bit, or 2 channels: nothing happens.
    {
        c_remanence rem;
        c_img_2d* rg = frame(qvk::RG_INT8, 1, 1, {1, 2});
        rem.apply_at(rg, 1.0);
        EXPECT_EQ(rem.acc, nullptr);
        rem.apply_at(nullptr, 1.0);
        delete rg;
    }
}

}  // namespace
