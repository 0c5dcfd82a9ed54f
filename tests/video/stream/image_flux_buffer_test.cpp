// The image ring: sequence numbers of the images handed out, the lines for
// numbers it does not hold, a refill, a resize that is refused, the
// producer that finds the one image being read, and the consumer's take of
// a frame into an image of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/print_probe.h"
#include "files/pref/pref.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/stream/image_flux_buffer.h"
#include "video/texture_flux_master.h"

namespace {

// Gives each test a set up object model and a c_texture_flux_master instance, on which the
// dropped-frame test reads its count.
class ImageRing : public object_model_test {
protected:
    // The base class goes first, then the preference node, the video masters and init_masters,
    // after which the instance has to exist. A failed assertion here keeps the test body from
    // running, so the tests can use the pointer without a check.
    void SetUp() override
    {
        object_model_test::SetUp();
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        ASSERT_NE(c_texture_flux_master::instance, nullptr);
    }
};

// An image that, as it is deleted, asks from another thread whether the
// ring's mutex is free.
class probe_image : public c_img_2d {
public:
    // Both pointers are borrowed: the mutex and the counter must still exist when the image is
    // deleted.
    probe_image(qvk::c_mutex* m, std::atomic<INT32>* free_nb) : ring_mutex(m), free_seen(free_nb) {}
    ~probe_image() override
    {
        // The question is asked from a second thread because try_lock on the thread that already
        // holds a mutex gives no usable answer. The join keeps the members in place until the
        // thread is done with them.
        std::thread([this] {
            if (ring_mutex->try_lock()) {
                // Counts only when the lock was obtained, that is, when nobody held the mutex
                // while the image was being deleted. It is given back at once.
                free_seen->fetch_add(1);
                ring_mutex->unlock();
            }
        }).join();
    }
    qvk::c_mutex* ring_mutex;
    std::atomic<INT32>* free_seen;
};

}  // namespace

// Five requests to a ring of three: numbers run on from 0 to 4 while the used list keeps the last
// three, oldest at the front and newest at the back.
TEST_F(ImageRing, ThreeImagesAfterFiveFrames)
{
    c_image_flux_buffer ring;
    ring.set_image_nb(4, 2, qvk::RGBA_INT8, 3);
    c_img_2d* handed[5] = {};
    for (c_img_2d*& image : handed) {
        image = ring.get_free_image_locked();
        ASSERT_NE(image, nullptr);
        // Marks the image as filled; an image left marked as empty would be refused by the lookups
        // below.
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
        // Place in the used list that the number works out to, as it appears in the printed line.
        INT32 position;
    };
    // The place is the last position less the distance to the newest number. With three images and
    // newest number 4, number 1 gives 2 - 3 = -1, before the front, and number 5 gives 2 + 1 = 3,
    // past the end.
    for (const missing_case& c : {missing_case{1, -1}, missing_case{5, 3}}) {
        // A new probe for each case, so that a line printed for the first cannot satisfy the
        // second.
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
    // The line for a number not held begins with the same words, so the check above would accept
    // it too; this one tells the two apart.
    EXPECT_FALSE(probe.has("with index"));
}

// no_data decides whether the consumer may see an image. A refused image stays in the used list
// and is handed out as soon as the mark is cleared.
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

// A change of the image count replaces the contents of both lists, but the sequence goes on, so a
// consumer that compares numbers does not see them start again.
TEST_F(ImageRing, RefillLosesTheFramesAndKeepsTheNumbers)
{
    c_image_flux_buffer ring;
    ring.set_image_nb(8, 4, qvk::RGB_INT8, 2);
    EXPECT_EQ(ring.width, 8);
    EXPECT_EQ(ring.height, 4);
    // 8 pixels of 3 bytes, with no padding since 24 is a multiple of 4 already.
    EXPECT_EQ(ring.stride, 24);
    EXPECT_EQ(ring.bytes_per_pixel, 3);
    EXPECT_EQ(ring.channel_nb, 3);
    EXPECT_FLOAT_EQ(ring.inv_width, 0.125f);
    ASSERT_NE(ring.get_free_image_locked(), nullptr);
    ASSERT_NE(ring.get_free_image_locked(), nullptr);
    // The third request finds no free image and recycles a used one, yet it still takes a new
    // number: 0, 1, then 2.
    ASSERT_NE(ring.get_free_image_locked(), nullptr);
    EXPECT_EQ(ring.image_index(), 2);
    // Going from 2 to 3 images makes all three free and empties the used list.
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
    // The image handed out just before is still in use, which a refill would have undone.
    EXPECT_EQ(ring.used_nb(), 1);
}

TEST_F(ImageRing, ResizeToNoWidthChangesNothing)
{
    c_image_flux_buffer ring;
    ring.set_image_nb(8, 4, qvk::RGBA_INT8, 2);
    // A width of 0 refuses the call as a whole: the valid height and format passed with it are not
    // taken over either.
    c_image_flux_buffer::sync_low(&ring, 0, 16, qvk::RED_INT8);
    EXPECT_EQ(ring.width, 8);
    EXPECT_EQ(ring.format, qvk::RGBA_INT8);
    for (c_img_2d* image : ring._images_free)
        EXPECT_EQ(image->width, 8);
    // With a valid size the ring's own fields and the images in its free list change together. 16
    // pixels of one byte give a stride of 16.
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
    // The count lives in the master and not in the ring, so it is set to 0 before the exact values
    // are compared.
    master->image_flux_lock_fail = 0;
    master->image_flux_lock_fail_verbose = true;
    c_image_flux_buffer ring;
    // With the mutex in use, images are handed out locked, to producer and consumer alike, and
    // whoever receives one must unlock it.
    ring.set_use_mutex(true);
    // A single image leaves the producer no other to recycle than the one the consumer holds.
    ring.set_image_nb(4, 2, qvk::RGBA_INT8, 1);
    c_img_2d* image = ring.get_free_image_locked();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->locked, 1);
    image->no_data = 0;
    // Ends the producer's hold; the consumer's request below then takes the lock for itself.
    image->unlock();
    bool locked = false;
    ASSERT_EQ(ring.lock_and_get_image_index(0, true, &locked), image);
    EXPECT_TRUE(locked);
    // The producer, on its own thread, finds the image being read.
    std::thread producer([&] {
        print_probe probe;
        // The lock belongs to the main thread, so the request has to come from another thread to
        // meet it as taken. It must return at once with null and not wait for the reader.
        EXPECT_EQ(ring.get_free_image_locked(), nullptr);
        EXPECT_EQ(master->image_flux_lock_fail.load(), 1);
        EXPECT_TRUE(probe.has("c_image_flux_buffer::get_free_image_locked() trying to lock an already locked image : "
                              "happened 1"));
    });
    // Joined before the reader unlocks, so the request surely ran while the image was held.
    producer.join();
    EXPECT_EQ(ring.image_index(), 0) << "a dropped frame takes no number";
    image->unlock();
    EXPECT_EQ(ring.get_free_image_locked(), image);
    image->unlock();
    // The request that succeeded after the unlock adds nothing to the count of failures.
    EXPECT_EQ(master->image_flux_lock_fail.load(), 1);
}

// Without set_image_nb both lists are empty, so there is nothing to take and nothing to recycle.
TEST_F(ImageRing, AnEmptyRingHasNothingToHand)
{
    c_image_flux_buffer ring;
    print_probe probe;
    EXPECT_EQ(ring.get_free_image_locked(), nullptr);
    EXPECT_TRUE(probe.has("no free or used image avalaible should not happen"));
}

namespace {

// An image of that size and format whose byte i is (i + seed) & 0xFF.
c_img_2d* numbered_image(INT32 width, INT32 height, qvk::PIXEL_FORMAT format, UINT8 seed)
{
    // The caller owns the image and must check for null. Values wrap at 256: with seed 100, byte
    // 156 holds 0.
    c_img_2d* image = c_img_2d::create(nullptr, width, height, format, "image ring test");
    if (image != nullptr && image->data != nullptr)
        for (UINT32 i = 0; i < image->data_size; i++)
            image->data[i] = static_cast<UINT8>(i + seed);
    return image;
}

bool holds_numbers(const c_img_2d* image, UINT8 seed)
{
    // Compares the whole buffer, so a single byte that was overwritten gives false.
    for (UINT32 i = 0; i < image->data_size; i++)
        if (image->data[i] != static_cast<UINT8>(i + seed))
            return false;
    return true;
}

}  // namespace

// The consumer's take of a frame: alike images exchange their buffers (the
// ring image then holds the target's earlier pixels); any difference, a
// viewed buffer, a target another thread holds, or a caller that reads the
// frame again, gives a copy that leaves the frame as it was.
TEST_F(ImageRing, AFrameIsTakenByExchangeOnlyWhenTheImagesAreAlike)
{
    // The first fields describe the target and the call; exchanged is the outcome expected from
    // them.
    struct take_case {
        const char* name;
        INT32 target_width, target_height;
        qvk::PIXEL_FORMAT target_format;
        bool exchange_asked;
        bool viewed_target;
        bool target_held;
        bool exchanged;
    };
    // Apart from the red/blue twin, each row after the first changes one condition of the alike
    // case, and that one alone must lead to a copy. In the target 16 wide a row takes 64 bytes
    // against 32 in the frame, so frame row 1, which starts with the value 39, has to land at byte
    // 64.
    const take_case cases[] = {
        {"alike", 8, 4, qvk::RGBA_INT8, true, false, false, true},
        {"the red/blue twin", 8, 4, qvk::BGRA_INT8, true, false, false, true},
        {"no exchange asked", 8, 4, qvk::RGBA_INT8, false, false, false, false},
        {"a larger target", 16, 4, qvk::RGBA_INT8, true, false, false, false},
        {"a taller target", 8, 8, qvk::RGBA_INT8, true, false, false, false},
        {"a viewed target", 8, 4, qvk::RGBA_INT8, true, true, false, false},
        {"a target another thread holds", 8, 4, qvk::RGBA_INT8, true, false, true, false},
    };
    for (const take_case& c : cases) {
        SCOPED_TRACE(c.name);
        c_img_2d* frame = numbered_image(8, 4, qvk::RGBA_INT8, 7);
        // The seeds 7 and 100 differ, so the pixels tell afterwards which image a buffer came
        // from.
        c_img_2d* target = numbered_image(c.target_width, c.target_height, c.target_format, 100);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(target, nullptr);
        // Stands in the loop body so that it lives until after the target, which views its bytes,
        // is deleted.
        std::vector<UINT8> outside;
        if (c.viewed_target) {
            outside.assign(target->data_size, 0);
            target->attach_data(outside.data(), target->data_size, false);
        }
        // Noted after attach_data, so that for the viewed target the address is that of the
        // outside buffer.
        const UINT8* frame_pixels = frame->data;
        const UINT8* target_pixels = target->data;
        const UINT32 before = target->unique_id;
        target->changed = 0;
        std::thread holder;
        std::atomic<bool> held{false}, release{false};
        // The lock must be taken by another thread, and take_frame may start only once held says
        // that it has been.
        if (c.target_held) {
            holder = std::thread([&] {
                target->lock();
                held = true;
                while (!release)
                    std::this_thread::yield();
                target->unlock();
            });
            while (!held)
                std::this_thread::yield();
        }
        c_image_flux_buffer::take_frame(target, frame, c.exchange_asked);
        // Set only after take_frame has returned, so the target was held during the whole call. A
        // take_frame that waited for that lock would not come back.
        release = true;
        // Joined before the checks read the target and before it is deleted.
        if (holder.joinable())
            holder.join();

        EXPECT_EQ(target->data == frame_pixels, c.exchanged);
        EXPECT_EQ(target->format, qvk::RGBA_INT8) << "the target takes the frame's red/blue label";
        EXPECT_EQ(target->changed, 1);
        EXPECT_NE(target->unique_id, before);
        EXPECT_EQ(target->no_data, 0);
        EXPECT_EQ(target->cpu_keep, 1);
        // The frame's rows stand in the target's top-left corner.
        for (INT32 y = 0; y < 4; y++)
            for (INT32 x = 0; x < 8 * 4; x++)
                ASSERT_EQ(target->data[y * target->stride + x], static_cast<UINT8>(y * 8 * 4 + x + 7))
                    << "row " << y << " byte " << x;
        if (c.exchanged) {
            EXPECT_EQ(frame->data, target_pixels) << "the ring image holds the target's earlier buffer";
            // The exchange must hand over the buffers untouched: the target's earlier pixels are
            // all found in the frame.
            EXPECT_TRUE(holds_numbers(frame, 100));
            EXPECT_EQ(frame->data_size, target->data_size);
        } else {
            EXPECT_EQ(frame->data, frame_pixels);
            EXPECT_TRUE(holds_numbers(frame, 7)) << "a copy leaves the frame as it was";
        }
        delete target;
        delete frame;
    }
}

TEST_F(ImageRing, TeardownEmptiesBothListsUnderTheMutex)
{
    std::atomic<INT32> free_seen{0};
    // On the heap, so that the test chooses the moment of teardown and can count before and after
    // it.
    auto* ring = new c_image_flux_buffer();
    ring->set_image_nb(4, 2, qvk::RGBA_INT8, 2);
    ASSERT_NE(ring->get_free_image_locked(), nullptr);  // one image moves to the used list
    // The probes go straight into the lists, one in each, and the ring deletes them with its own
    // images.
    ring->_images_free.push_back(new probe_image(ring->_mutex, &free_seen));
    ring->_images_used.push_back(new probe_image(ring->_mutex, &free_seen));
    const INT32 before = c_obj::nb.load();
    delete ring;
    // Zero means that no probe found the mutex free. Probes that were not deleted would give zero
    // as well, which the object count below rules out.
    EXPECT_EQ(free_seen.load(), 0);
    // Four images and the mutex are gone (the ring itself too when counted).
    EXPECT_LE(c_obj::nb.load(), before - 5);
}
