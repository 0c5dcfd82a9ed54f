// The spot simulation on images: which images a start takes, the sizing of
// an image without data, the load of field C from brightness and the grey
// display written into the simulation image.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "bdd/geometry/spots_image.h"
#include "image/img_2d.h"
#include "math/spots.h"

namespace {

class SpotsImage : public ::testing::Test {
protected:
    void TearDown() override
    {
        n_spots::sim_image = nullptr;
        spot_deinit();
        g_spots = spot_state();
    }
    static void sized(c_img_2d& image, INT32 w, INT32 h, qvk::PIXEL_FORMAT format = qvk::RGBA_INT8)
    {
        ASSERT_EQ(image.set_format_and_alloc(w, h, format, "test"), 0);
    }
};

}  // namespace

TEST_F(SpotsImage, StartTakesRgbaImagesUpTo512)
{
    struct row {
        INT32 w, h;
        qvk::PIXEL_FORMAT format;
        bool taken;
        const char* message;
    };
    const row rows[] = {
        {64, 32, qvk::RGBA_INT8, true, nullptr},
        {512, 512, qvk::RGBA_INT8, true, nullptr},
        {513, 8, qvk::RGBA_INT8, false, "n_spots::start() image 513 x 8 is larger than 512 x 512"},
        {8, 600, qvk::RGBA_INT8, false, "n_spots::start() image 8 x 600 is larger than 512 x 512"},
        {8, 8, qvk::PIXEL_FORMAT(0), false, "n_spots::start() only deal with RGBA format"},
    };
    n_spots::sim_image = nullptr;
    for (const row& r : rows) {
        c_img_2d image;
        sized(image, r.w, r.h, r.format);
        print_probe probe;
        n_spots::start(&image, false);
        EXPECT_EQ(n_spots::sim_image == &image, r.taken) << r.w << " x " << r.h;
        if (r.taken) {
            EXPECT_EQ(g_spots.width, r.w);
            EXPECT_EQ(g_spots.height, r.h);
            EXPECT_EQ(image.cpu_keep, 1);
        } else {
            EXPECT_TRUE(probe.has(r.message)) << r.message;
        }
        // The hold goes before the image it names.
        n_spots::sim_image = nullptr;
    }
}

TEST_F(SpotsImage, AnImageWithoutDataTakesTheSimulationImageSize)
{
    c_img_2d empty;
    empty.format = qvk::RGBA_INT8;
    // No simulation image yet: nothing to size it to, nothing happens.
    n_spots::start(&empty, true);
    EXPECT_EQ(n_spots::sim_image, nullptr);
    EXPECT_EQ(g_spots.model, 0);
    EXPECT_EQ(empty.data, nullptr);
    c_img_2d first;
    sized(first, 16, 8);
    n_spots::start(&first, true);
    ASSERT_EQ(n_spots::sim_image, &first);
    n_spots::start(&empty, false);
    EXPECT_EQ(n_spots::sim_image, &empty);
    EXPECT_EQ(empty.width, 16);
    EXPECT_EQ(empty.height, 8);
    EXPECT_EQ(g_spots.model, 2);
    n_spots::sim_image = nullptr;
}

TEST_F(SpotsImage, BrightnessLoadsBetaAndShowWritesGrey)
{
    c_img_2d image;
    sized(image, 2, 2);
    n_spots::start(&image, false);
    ASSERT_EQ(n_spots::sim_image, &image);
    c_img_2d picture;
    sized(picture, 2, 2);
    UINT8* p = picture.data;
    for (int k = 0; k < 4; ++k)
        p[k] = 0;  // black
    for (int k = 4; k < 8; ++k)
        p[k] = 255;  // white
    n_spots::init_from_image(&picture);
    EXPECT_EQ(n_spots::sim_image, &picture);
    EXPECT_NEAR(spot_at(SPOT_C, 0, 0), 11.9f, 1e-5);
    EXPECT_NEAR(spot_at(SPOT_C, 1, 0), 12.0992f, 1e-4);
    // Field B is 4 everywhere: grey 127, the image stamped.
    const UINT32 stamp = picture.unique_id;
    ASSERT_EQ(n_spots::show(), &picture);
    EXPECT_NE(picture.unique_id, stamp);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(picture.data[4 * i], 127);
        EXPECT_EQ(picture.data[4 * i + 3], 255);
    }
    // A picture that is not RGBA 8-bit is refused and changes nothing.
    c_img_2d grey;
    sized(grey, 2, 2, qvk::PIXEL_FORMAT(0));
    print_probe probe;
    n_spots::init_from_image(&grey);
    EXPECT_TRUE(probe.has("n_spots::init_from_image() only deal with RGBA format"));
    EXPECT_EQ(n_spots::sim_image, &picture);
    n_spots::sim_image = nullptr;
    EXPECT_EQ(n_spots::show(), nullptr);
}
