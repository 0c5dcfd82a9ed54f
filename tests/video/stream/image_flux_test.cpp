// The frame stream: the destination format it picks, the row size of a
// frame given without stride, field separation, the red/blue labelling and
// the recycling of a relabelled image, a dropped threaded frame, its timing
// and source-buffer lines, and a threaded stream fed by one thread while
// another takes its newest images.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "files/pref/pref.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/stream/image_flux.h"
#include "video/stream/image_flux_buffer.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

// The stream only checks that a texture consumes it.
int texture_stand_in = 0;
// Gives a pointer that is not null but has no c_tex_video behind it: it may be passed on and
// compared, not read through.
c_tex_video* some_texture()
{
    return reinterpret_cast<c_tex_video*>(&texture_stand_in);
}

// Sets up the masters for the stream tests and puts back the global timing switch that they may
// change.
class FrameStream : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        video = c_tex_video_master::instance;
        flux = c_texture_flux_master::instance;
        ASSERT_NE(video, nullptr);
        ASSERT_NE(flux, nullptr);
        // Kept before the next line turns verbose off, since the source-buffer test asks for the
        // value the master was created with.
        verbose_at_creation = flux->verbose;
        flux->verbose = false;
        // convert_timing_print is global and would carry over into later tests; TearDown restores
        // it even when a test stops at an assertion.
        saved_timing = convert_timing_print;
    }
    void TearDown() override
    {
        convert_timing_print = saved_timing;
        object_model_test::TearDown();
    }
    // A stream bound to a texture, its ring holding n images.
    static void prepare(c_image_flux& stream, INT32 n, INT32 width, INT32 height, INT32 format)
    {
        // The order matters: set_frame_format settles the size and destination format from which
        // the ring is then built. Options such as _one_field and _force_format are therefore set
        // by the tests before they call this.
        stream.set_tex_video(some_texture());
        stream._opened = true;
        stream.set_frame_format(width, height, format);
        stream._buffer->set_image_nb(stream._size_x.load(), stream._size_y.load(), stream._format_dst.load(), n);
    }
    c_tex_video_master* video = nullptr;
    c_texture_flux_master* flux = nullptr;
    bool saved_timing = false;
    bool verbose_at_creation = false;
};

// Rows of width x height pixels of 3 bytes, row r holding the byte r.
std::vector<UINT8> rgb_rows(INT32 width, INT32 height)
{
    // The cast comes first so that the product is computed as size_t. Row numbers wrap at 256: row
    // 300 is filled with 44.
    std::vector<UINT8> bytes(static_cast<size_t>(width) * height * 3);
    for (INT32 r = 0; r < height; r++)
        for (INT32 i = 0; i < width * 3; i++)
            bytes[static_cast<size_t>(r) * width * 3 + i] = static_cast<UINT8>(r);
    return bytes;
}

}  // namespace

TEST_F(FrameStream, RowBytesOfAFrameGivenWithoutStride)
{
    struct row_case {
        INT32 bits, width;
        bool aligned;
        INT32 want;
    };
    const row_case cases[] = {{24, 722, false, 2166}, {24, 722, true, 2168}, {24, 5, true, 16},
                              {24, 5, false, 15},     {32, 7, false, 28},    {12, 3, false, 5}};
    for (const row_case& c : cases) {
        // bytes_per_row is given no alignment, it takes it from this setting of the master; hence
        // the setting changes with every row.
        video->src_aligned_4 = c.aligned;
        EXPECT_EQ(c_image_flux::bytes_per_row(c.bits, c.width), c.want)
            << c.bits << " bits x " << c.width << (c.aligned ? " aligned" : "");
    }
}

TEST_F(FrameStream, DestinationFormatBySourceAndForce)
{
    struct format_case {
        INT32 source, force, want;
    };
    // The result depends on the source and the force value together: 6 turns RGBA_INT8 into
    // RGBA_FP32 but leaves RED_INT8 as it is, and 3 keeps RGB_INT8 while UYVY still goes to
    // BGRA_INT8.
    const format_case cases[] = {
        {qvk::BGR_INT8, 0, qvk::RGBA_INT8},    {qvk::UYVY, 0, qvk::BGRA_INT8},
        {qvk::RED_INT8, 1, qvk::RED_INT8},     {qvk::RGB_INT8, 1, qvk::RED_INT8},
        {qvk::RED_INT16, 2, qvk::RED_INT16},   {qvk::RGB_INT8, 3, qvk::RGB_INT8},
        {qvk::UYVY, 3, qvk::BGRA_INT8},        {qvk::RGB_INT8, 4, qvk::RGBA_INT8},
        {qvk::BGR_INT8, 5, qvk::RGBA_INT8},    {qvk::RED_INT8, 6, qvk::RED_INT8},
        {qvk::RGBA_INT8, 6, qvk::RGBA_FP32},   {qvk::BGRA_INT8, 7, qvk::RGBA_FP16},
    };
    for (const format_case& c : cases) {
        c_image_flux stream(nullptr, false);
        // Set before the frame format, so that the force value is in place when the stream takes
        // the source format in.
        stream._force_format = c.force;
        stream.set_frame_format(16, 8, c.source);
        EXPECT_EQ(stream.destination_format(), c.want)
            << pixel_format_get(c.source).name << " forced " << c.force;
    }
}

TEST_F(FrameStream, FieldSeparationGivesTwoHalfImages)
{
    for (bool flip_order : {false, true}) {
        c_image_flux stream(nullptr, false);
        // Both field options come before prepare, so that the stream already knows of them when
        // its size is set.
        stream._one_field = true;
        stream._field_flip_order = flip_order;
        // Four images are more than the two that one frame needs, so neither field recycles the
        // image of the other.
        prepare(stream, 4, 720, 576, qvk::RGB_INT8);
        const std::vector<UINT8> frame = rgb_rows(720, 576);
        stream.got_frame(frame.data(), "test", 0, false);
        ASSERT_EQ(stream._buffer->used_nb(), 2);
        // One source frame takes two numbers, 0 for the older field and 1 for the newest.
        EXPECT_EQ(stream.get_image_index(), 1);
        c_img_2d* newest = stream._buffer->_images_used.back();
        c_img_2d* older = stream._buffer->_images_used.front();
        for (c_img_2d* image : {newest, older}) {
            EXPECT_EQ(image->width, 720);
            EXPECT_EQ(image->height, 288);
            EXPECT_EQ(image->no_data, 0);
        }
        // Row k of the newest image is source row 2k (odd rows with the
        // order flipped); the older image holds the other field.
        const UINT8 first = flip_order ? 1 : 0;
        // Checks the first rows, one in the middle and the last of 288. Row 287 of the newest
        // image is source row 574, or 575 flipped, which is stored as 62 or 63 after the wrap at
        // 256.
        for (INT32 k : {0, 1, 100, 287}) {
            EXPECT_EQ(newest->data[static_cast<size_t>(k) * newest->stride], static_cast<UINT8>(2 * k + first))
                << "row " << k << (flip_order ? " flipped" : "");
            EXPECT_EQ(older->data[static_cast<size_t>(k) * older->stride], static_cast<UINT8>(2 * k + 1 - first))
                << "row " << k << (flip_order ? " flipped" : "");
        }
    }
}

TEST_F(FrameStream, BlueFirstLabelAndTheRecycledImage)
{
    // The master's own switch is turned off, so that the stream's _flip_bgr is the one under test.
    video->flip_bgr = false;
    c_image_flux stream(nullptr, false);
    stream._flip_bgr = true;
    // With a single image, frames 1 and 2 have to reuse the image that frame 0 already labelled as
    // blue-first.
    prepare(stream, 1, 8, 4, qvk::BGR_INT8);
    EXPECT_EQ(stream._format_dst.load(), qvk::RGBA_INT8);
    const std::vector<UINT8> frame = rgb_rows(8, 4);
    c_img_2d* image = nullptr;
    // Address of the pixels at the first frame; later frames must write to the same place.
    const UINT8* storage = nullptr;
    UINT32 last_id = stream._id_unique.load();
    for (int n = 0; n < 3; n++) {
        stream.got_frame(frame.data(), "test", 0, true);
        image = stream._buffer->_images_used.back();
        if (storage == nullptr)
            storage = image->data;
        EXPECT_EQ(image->format, qvk::BGRA_INT8) << "frame " << n;
        EXPECT_EQ(image->no_data, 0) << "frame " << n << ": the recycled image takes the frame";
        EXPECT_NE(stream._id_unique.load(), last_id) << "frame " << n;
        last_id = stream._id_unique.load();
        EXPECT_EQ(stream._format_dst.load(), qvk::BGRA_INT8) << "frame " << n;
        // Image and stream carry the blue-first label while the ring keeps the format it was built
        // with. If the ring followed the label, its images would be resized.
        EXPECT_EQ(stream._buffer->format, qvk::RGBA_INT8) << "frame " << n << ": the ring is not resized";
        EXPECT_EQ(image->data, storage) << "frame " << n;
    }
    // A format without a red/blue twin keeps its own label.
    c_image_flux mono(nullptr, false);
    mono._flip_bgr = true;
    // Forces a one-channel destination, which has no red and blue to swap.
    mono._force_format = 1;
    prepare(mono, 1, 8, 4, qvk::RGB_INT8);
    mono.got_frame(frame.data(), "test", 0, false);
    EXPECT_EQ(mono._buffer->_images_used.back()->format, qvk::RED_INT8);
}

TEST_F(FrameStream, ThreadedFrameDroppedWhileTheOnlyImageIsRead)
{
    flux->image_flux_lock_fail = 0;
    flux->image_flux_lock_fail_verbose = true;
    // The second argument makes the stream threaded; its images are then handed out locked, as the
    // check of locked below shows.
    c_image_flux stream(nullptr, true);
    prepare(stream, 1, 8, 4, qvk::RGB_INT8);
    const std::vector<UINT8> frame = rgb_rows(8, 4);
    // Fills the only image, so that there is something to read when the producer comes back.
    stream.got_frame(frame.data(), "test", 0, false);
    bool locked = false;
    c_img_2d* reading = stream.lock_and_get_image_index(0, &locked);
    ASSERT_NE(reading, nullptr);
    EXPECT_TRUE(locked);
    // The id changes with each frame taken in, so an unchanged id shows that the next one was
    // dropped.
    const UINT32 id = stream._id_unique.load();
    // The frame must come from another thread than the reader's, whose lock it is meant to run
    // into.
    std::thread producer([&] {
        print_probe probe;
        stream.got_frame(frame.data(), "test", 0, false);
        EXPECT_TRUE(probe.has("trying to lock an already locked image : happened 1"));
    });
    producer.join();
    EXPECT_EQ(flux->image_flux_lock_fail.load(), 1);
    EXPECT_EQ(stream._id_unique.load(), id) << "the frame was dropped";
    // Once the reader lets go, the same frame goes through, so a drop leaves the stream usable.
    reading->unlock();
    stream.got_frame(frame.data(), "test", 0, false);
    EXPECT_NE(stream._id_unique.load(), id);
}

TEST_F(FrameStream, TimingLineOfEachConversion)
{
    convert_timing_print = true;
    c_image_flux stream(nullptr, false);
    // The name appears in brackets in the timing line, after the label passed to got_frame.
    stream._name.set("clip.avi");
    prepare(stream, 1, 8, 4, qvk::RGB_INT8);
    const std::vector<UINT8> frame = rgb_rows(8, 4);
    print_probe probe;
    stream.got_frame(frame.data(), "WinAvi Flux", 0, false);
    EXPECT_TRUE(probe.has("Frame conversion for WinAvi Flux (clip.avi) : ")) << probe.lines().size();
    // The switch is looked at for each frame: turned off, it silences a stream that is already
    // running.
    convert_timing_print = false;
    // A second probe, since the first has already seen a timing line.
    print_probe quiet;
    stream.got_frame(frame.data(), "WinAvi Flux", 0, false);
    EXPECT_FALSE(quiet.has("Frame conversion for"));
}

TEST_F(FrameStream, SourceBufferLinesOfACyclingSource)
{
    EXPECT_TRUE(verbose_at_creation) << "the flux master's verbose is on at creation";
    // SetUp turned verbose off; the address lines are wanted here.
    flux->verbose = true;
    c_image_flux stream(nullptr, false);
    prepare(stream, 2, 8, 4, qvk::RGB_INT8);
    // The contents are equal, so the stream can tell the three sources apart only by their
    // addresses.
    std::vector<UINT8> buffers[3] = {rgb_rows(8, 4), rgb_rows(8, 4), rgb_rows(8, 4)};
    print_probe probe;
    // The frames come from buffers 0, 1, 2, 0, 1, 2, 0. Four address lines are expected, the
    // fourth for the return to buffer 0, then one line that gives the cycle as 3; the remaining
    // frames add none.
    for (int n = 0; n < 7; n++)
        stream.got_frame(buffers[n % 3].data(), "test", 0, false);
    const std::string head = "image flux " + std::to_string(stream._flux_number);
    for (int count = 1; count <= 4; count++)
        EXPECT_EQ(probe.count(head + " (" + std::to_string(count) + ") image buffer address -> 0x"), 1)
            << "count " << count;
    // Counts without the numbered head, so that an address line with a count above 4 would show up
    // as well.
    EXPECT_EQ(probe.count("image buffer address"), 4);
    EXPECT_EQ(probe.count(head + " image buffer nb is 3"), 1);
}

TEST_F(FrameStream, ThreadedFieldsFedWhileTheViewTakesTheNewest)
{
    c_image_flux stream(nullptr, true);
    stream._one_field = true;
    // 64 x 32 split into fields gives images 16 rows high, which the view checks on each image it
    // takes.
    prepare(stream, 3, 64, 32, qvk::RGB_INT8);
    const std::vector<UINT8> frame = rgb_rows(64, 32);
    std::atomic<bool> done{false};
    // Set when the wait below gives up: the view's loop ends then, so that a
    // stalled stream fails the case instead of holding it for good.
    std::atomic<bool> given_up{false};
    // The view and its producer run in a task of their own, so that the test thread can limit the
    // wait.
    auto run = std::async(std::launch::async, [&] {
        // The ring's id before the first frame: read after the producer
        // started, it may already be the id of the ring the frames made.
        UINT32 seen = stream._id_unique.load();
        std::thread producer([&] {
            for (int n = 0; n < 400; n++)
                stream.got_frame(frame.data(), "test", 0, false);
            done = true;
        });
        INT32 taken = 0;
        // Goes on after the producer has finished until one image was taken; otherwise a producer
        // that is done before the view first runs would leave a count of 0.
        while ((!done.load() || taken == 0) && !given_up.load()) {
            const UINT32 id = stream._id_unique.load();
            // The same id means no new frame since the last one taken, so the view gives up its
            // turn and does not read that image again.
            if (id == seen) {
                std::this_thread::yield();
                continue;
            }
            bool locked = false;
            c_img_2d* image = stream._buffer->lock_and_get_image_index(0, true, &locked);
            // On null the id is not remembered, so the next round tries again for the same frame.
            if (image != nullptr) {
                seen = id;
                taken++;
                EXPECT_EQ(image->height, 16);
                // An image kept locked would make the producer drop every frame that needs it.
                if (locked)
                    image->unlock();
            }
        }
        // Joined inside the task, as the producer writes to the stream and to done, which belong
        // to the test.
        producer.join();
        return taken;
    });
    const bool ready = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Set in either case: when the task is ready the loop has already ended and the flag changes
    // nothing.
    given_up = true;
    // Waits for the task to end before the assertion can leave the test, while the variables it
    // uses still exist.
    const INT32 taken = run.get();
    ASSERT_TRUE(ready) << "the stream stalled: " << taken << " images taken, the producer "
                       << (done.load() ? "done" : "still feeding") << ", image index " << stream.get_image_index();
    EXPECT_GT(taken, 0);
    // A single frame already gives the numbers 0 and 1, one for each field.
    EXPECT_GE(stream.get_image_index(), 1);
}

TEST_F(FrameStream, PackedYuvLabelledRedFirst)
{
    video->flip_bgr = false;
    c_image_flux stream(nullptr, false);
    // One image again, so that the second frame meets an image that the first has already
    // relabelled.
    prepare(stream, 1, 8, 2, qvk::UYVY);
    EXPECT_EQ(stream._format_dst.load(), qvk::BGRA_INT8);
    // Grey UYVY pixels (U = V = 128, Y = 200).
    std::vector<UINT8> frame(8 * 2 * 2);
    // In UYVY the bytes run U, Y, V, Y: the even ones are colour and the odd ones brightness. Two
    // bytes per pixel make 32 bytes for 8 x 2.
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (i % 2 == 0) ? 128 : 200;
    for (int n = 0; n < 2; n++) {
        stream.got_frame(frame.data(), "test", 0, false);
        c_img_2d* image = stream._buffer->_images_used.back();
        EXPECT_EQ(image->no_data, 0) << "frame " << n;
        EXPECT_EQ(image->format, qvk::RGBA_INT8) << "frame " << n << ": blue-first bytes labelled red-first";
        EXPECT_EQ(stream._format_dst.load(), qvk::RGBA_INT8) << "frame " << n;
        EXPECT_EQ(stream._buffer->format, qvk::BGRA_INT8) << "frame " << n << ": the ring is not resized";
        // destination_format still answers with the format that follows from the source, although
        // _format_dst has moved on to the label.
        EXPECT_EQ(stream.destination_format(), qvk::BGRA_INT8) << "frame " << n;
    }
}

TEST_F(FrameStream, FramesWithoutTextureOrSourceAreLost)
{
    // Built by hand because prepare would bind a texture, and its absence is what this test is
    // about.
    c_image_flux stream(nullptr, false);
    stream._opened = true;
    stream.set_frame_format(8, 4, qvk::RGB_INT8);
    stream._buffer->set_image_nb(8, 4, stream._format_dst.load(), 1);
    const std::vector<UINT8> frame = rgb_rows(8, 4);
    const UINT32 id = stream._id_unique.load();
    print_probe probe;
    for (int n = 0; n < 3; n++)
        stream.got_frame(frame.data(), "test", 0, false);
    // Three frames are lost but at most one line may appear.
    EXPECT_LE(probe.count("c_image_flux::move_frame() _p_tex_video is NULL"), 1) << "printed once, then counted";
    EXPECT_EQ(stream._id_unique.load(), id);
    // The frame did take an image from the ring, but the image stays marked as empty, and this
    // mark is why the consumer gets null below.
    EXPECT_EQ(stream._buffer->_images_used.back()->no_data, 1);
    bool locked = false;
    EXPECT_EQ(stream.lock_and_get_image_index(0, &locked), nullptr) << "refused to the consumer";
    // A null source must return without reading the pixels and without a new id.
    stream.got_frame(nullptr, "test", 0, false);
    EXPECT_EQ(stream._id_unique.load(), id);
}
