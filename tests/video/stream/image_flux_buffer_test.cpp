// The image ring: sequence numbers of the images handed out, the lines for
// numbers it does not hold, a refill, a resize that is refused, and the
// producer that finds the one image being read.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/print_probe.h"
#include "files/pref/pref.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/stream/image_flux_buffer.h"
#include "video/texture_flux_master.h"

namespace {

class ImageRing : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        ASSERT_NE(c_texture_flux_master::instance, nullptr);
    }
};

}  // namespace

TEST_F(ImageRing, ThreeImagesAfterFiveFrames)
{
    c_image_flux_buffer ring;
    ring.set_image_nb(4, 2, qvk::RGBA_INT8, 3);
    c_img_2d* handed[5] = {};
    for (c_img_2d*& image : handed) {
        image = ring.get_free_image_locked();
        ASSERT_NE(image, nullptr);
        image->no_data = 0;
    }
    EXPECT_EQ(ring.image_index(), 4);
    // The ring recycles its oldest image: frames 3 and 4 reuse those of 0 and 1.
    EXPECT_EQ(handed[3], handed[0]);
    EXPECT_EQ(handed[4], handed[1]);
    bool locked = false;
    EXPECT_EQ(ring.lock_and_get_image_index(4, false, &locked), ring._images_used.back());
    EXPECT_EQ(ring.lock_and_get_image_index(4, false, &locked), handed[4]);
    EXPECT_EQ(ring.lock_and_get_image_index(2, false, &locked), ring._images_used.front());
    EXPECT_EQ(ring.lock_and_get_image_index(2, false, &locked), handed[2]);
    EXPECT_FALSE(locked) << "a ring without its mutex hands images out unlocked";
    struct missing_case {
        INT32 index;
        INT32 position;
    };
    for (const missing_case& c : {missing_case{1, -1}, missing_case{5, 3}}) {
        print_probe probe;
        EXPECT_EQ(ring.lock_and_get_image_index(c.index, false, &locked), nullptr) << "index " << c.index;
        EXPECT_TRUE(probe.has("c_image_flux_buffer::lock_and_get_image_index() no _images_used with index " +
                              std::to_string(c.position)))
            << "index " << c.index;
    }
}

TEST_F(ImageRing, NewestOfAnEmptyRing)
{
    c_image_flux_buffer ring;
    ring.set_image_nb(4, 2, qvk::RGBA_INT8, 2);
    print_probe probe;
    bool locked = false;
    EXPECT_EQ(ring.lock_and_get_image_index(0, true, &locked), nullptr);
    EXPECT_TRUE(probe.has("c_image_flux_buffer::lock_and_get_image_index() no _images_used"));
    EXPECT_FALSE(probe.has("with index"));
}

TEST_F(ImageRing, ImagesMarkedEmptyAreRefused)
{
    c_image_flux_buffer ring;
    ring.set_image_nb(4, 2, qvk::RGBA_INT8, 2);
    c_img_2d* image = ring.get_free_image_locked();
    ASSERT_NE(image, nullptr);
    image->no_data = 1;
    bool locked = false;
    EXPECT_EQ(ring.lock_and_get_image_index(0, true, &locked), nullptr);
    image->no_data = 0;
    EXPECT_EQ(ring.lock_and_get_image_index(0, true, &locked), image);
}

TEST_F(ImageRing, RefillLosesTheFramesAndKeepsTheNumbers)
{
    c_image_flux_buffer ring;
    ring.set_image_nb(8, 4, qvk::RGB_INT8, 2);
    EXPECT_EQ(ring.width, 8);
    EXPECT_EQ(ring.height, 4);
    EXPECT_EQ(ring.stride, 24);
    EXPECT_EQ(ring.bytes_per_pixel, 3);
    EXPECT_EQ(ring.channel_nb, 3);
    EXPECT_FLOAT_EQ(ring.inv_width, 0.125f);
    ASSERT_NE(ring.get_free_image_locked(), nullptr);
    ASSERT_NE(ring.get_free_image_locked(), nullptr);
    ASSERT_NE(ring.get_free_image_locked(), nullptr);
    EXPECT_EQ(ring.image_index(), 2);
    ring.set_image_nb(8, 4, qvk::RGB_INT8, 3);
    EXPECT_EQ(ring.free_nb(), 3);
    EXPECT_EQ(ring.used_nb(), 0);
    EXPECT_EQ(ring.image_index(), 2);
    for (c_img_2d* image : ring._images_free) {
        EXPECT_EQ(image->width, 8);
        EXPECT_EQ(image->format, qvk::RGB_INT8);
        EXPECT_EQ(image->cpu_keep, 1);
    }
    c_img_2d* next = ring.get_free_image_locked();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ring.image_index(), 3);
    // The same count again changes nothing.
    ring.set_image_nb(8, 4, qvk::RGB_INT8, 3);
    EXPECT_EQ(ring.used_nb(), 1);
}

TEST_F(ImageRing, ResizeToNoWidthChangesNothing)
{
    c_image_flux_buffer ring;
    ring.set_image_nb(8, 4, qvk::RGBA_INT8, 2);
    c_image_flux_buffer::sync_low(&ring, 0, 16, qvk::RED_INT8);
    EXPECT_EQ(ring.width, 8);
    EXPECT_EQ(ring.format, qvk::RGBA_INT8);
    for (c_img_2d* image : ring._images_free)
        EXPECT_EQ(image->width, 8);
    c_image_flux_buffer::sync_low(&ring, 16, 2, qvk::RED_INT8);
    EXPECT_EQ(ring.stride, 16);
    for (c_img_2d* image : ring._images_free) {
        EXPECT_EQ(image->width, 16);
        EXPECT_EQ(image->format, qvk::RED_INT8);
    }
    print_probe probe;
    c_image_flux_buffer::sync_low(nullptr, 16, 2, qvk::RED_INT8);
    EXPECT_TRUE(probe.has("c_image_flux_buffer::sync_low() called with a null pointer, returning"));
}

TEST_F(ImageRing, ProducerDropsTheFrameOfAnImageBeingRead)
{
    c_texture_flux_master* master = c_texture_flux_master::instance;
    master->image_flux_lock_fail = 0;
    master->image_flux_lock_fail_verbose = true;
    c_image_flux_buffer ring;
    ring.set_use_mutex(true);
    ring.set_image_nb(4, 2, qvk::RGBA_INT8, 1);
    c_img_2d* image = ring.get_free_image_locked();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->locked, 1);
    image->no_data = 0;
    image->unlock();
    bool locked = false;
    ASSERT_EQ(ring.lock_and_get_image_index(0, true, &locked), image);
    EXPECT_TRUE(locked);
    // The producer, on its own thread, finds the image being read.
    std::thread producer([&] {
        print_probe probe;
        EXPECT_EQ(ring.get_free_image_locked(), nullptr);
        EXPECT_EQ(master->image_flux_lock_fail.load(), 1);
        EXPECT_TRUE(probe.has("c_image_flux_buffer::get_free_image_locked() trying to lock an already locked image : "
                              "happened 1"));
    });
    producer.join();
    EXPECT_EQ(ring.image_index(), 0) << "a dropped frame takes no number";
    image->unlock();
    EXPECT_EQ(ring.get_free_image_locked(), image);
    image->unlock();
    EXPECT_EQ(master->image_flux_lock_fail.load(), 1);
}

TEST_F(ImageRing, AnEmptyRingHasNothingToHand)
{
    c_image_flux_buffer ring;
    print_probe probe;
    EXPECT_EQ(ring.get_free_image_locked(), nullptr);
    EXPECT_TRUE(probe.has("no free or used image avalaible should not happen"));
}
