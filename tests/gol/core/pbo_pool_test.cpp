// The pixel-buffer pool: availability, slot hand-out and return, sizing
// with glBufferData only when a slot grows (counted through the dispatch
// table), release, and images streamed through the pool on Mesa's software
// renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gol/core/gl_counting.h"
#include "base/print.h"
#include "base/print_probe.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/core/pbo_pool.h"

namespace {

using qgl::entry;

// The pool lives in globals, so each test begins with the same two switches and ends with its
// slots dropped. A test that needs another mode changes the switch in its own body.
class PboPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GOL::error_check = false;
        saved_can = GOL::b_pbo_can;
        saved_several = GOL::pbo_use_several;
        saved_dealloc = GOL::pbo_free_dealloc;
        saved_current = GOL::buffer_nb_current;
        saved_generated = GOL::buffer_nb_generated;
        saved_major = GOL::opengl_version_major;
        saved_minor = GOL::opengl_version_minor;
        saved_3_0 = GOL::OS::gl_version_3_0;
        // The starting mode: several slots may be in use at once, and a slot that is given back
        // keeps its buffer.
        GOL::pbo_use_several = true;
        GOL::pbo_free_dealloc = false;
    }
    void TearDown() override
    {
        // Contexts and fakes are locals of the test bodies and are gone by now. The slots are
        // dropped before the counters are restored, so a change made to the counters here doesn't
        // last.
        GOL::pbo_free_arrays();
        GOL::b_pbo_can = saved_can;
        GOL::pbo_use_several = saved_several;
        GOL::pbo_free_dealloc = saved_dealloc;
        GOL::buffer_nb_current = saved_current;
        GOL::buffer_nb_generated = saved_generated;
        GOL::opengl_version_major = saved_major;
        GOL::opengl_version_minor = saved_minor;
        GOL::OS::gl_version_3_0 = saved_3_0;
    }
    // A real context with the pool usable.
    static void start_on(gl_test_context&)
    {
        // pbo_check() judges by the GL version and the extensions, so the strings of the context
        // are read first.
        GOL::read_context_strings();
        GOL::pbo_check();
    }
    static GLint gl_integer(GLenum name)
    {
        // 0 is a real answer for a binding, meaning nothing is bound. Starting from -1 keeps a
        // failed query apart from it.
        GLint value = -1;
        qgl::glGetIntegerv(name, &value);
        return value;
    }

    bool saved_can = false, saved_several = true, saved_dealloc = false, saved_3_0 = false;
    INT32 saved_current = 0, saved_generated = 0, saved_major = 0, saved_minor = 0;
};

}  // namespace

// Goes through three cases: version 2.0 without the extension, 2.0 with one of the two accepted
// names, and 2.1 with no extensions.
TEST_F(PboPoolTest, AvailabilityFromVersionOrExtension)
{
    gl_fake gl;
    GOL::OS::gl_version_3_0 = false;
    GOL::opengl_version_major = 2;
    GOL::opengl_version_minor = 0;
    gl.string(GL_EXTENSIONS, "GL_ARB_multitexture GL_EXT_other");
    {
        print_probe probe;
        GOL::pbo_check();
        EXPECT_FALSE(GOL::b_pbo_can);
        EXPECT_TRUE(probe.has(
            "Need version 2.1 at minimum or extension GL_ARB_pixel_buffer_object or GL_NV_pixel_buffer_object"));
    }
    gl.string(GL_EXTENSIONS, "GL_ARB_multitexture GL_NV_pixel_buffer_object");
    GOL::pbo_check();
    EXPECT_TRUE(GOL::b_pbo_can);
    // Version 2.1 is enough by itself, so the extension string is emptied to take that route away.
    GOL::opengl_version_minor = 1;
    gl.string(GL_EXTENSIONS, "");
    GOL::pbo_check();
    EXPECT_TRUE(GOL::b_pbo_can);
    // The check just decides whether the pool may be used. Slots come from pbo_alloc_buf().
    EXPECT_EQ(GOL::pbo_slot_nb(), 0u);
    EXPECT_EQ(GOL::pbo_free_nb, 0);
}

TEST_F(PboPoolTest, EveryUseRefusedWithoutPixelBuffers)
{
    gl_fake gl;
    GOL::b_pbo_can = false;
    {
        print_probe probe;
        // Asking for slots without support is a quiet 0 and not an error. The calls in the table
        // below do print a line.
        EXPECT_EQ(GOL::pbo_alloc_buf(4), 0);
        EXPECT_TRUE(probe.quiet());
        EXPECT_EQ(GOL::pbo_slot_nb(), 0u);
        EXPECT_EQ(GOL::pbo_free_nb, 0);
    }
    // The lambdas capture nothing, so they convert to plain function pointers. Calls with a result
    // check the refusal value themselves: -1 for a slot, nullptr for a mapping.
    const struct {
        const char* name;
        void (*call)();
    } cases[] = {
        {"GOL::pbo_alloc", [] { EXPECT_EQ(GOL::pbo_alloc(-1, 16, true), -1); }},
        {"GOL::pbo_dealloc", [] { GOL::pbo_dealloc(1); }},
        {"GOL::pbo_do_bind", [] { GOL::pbo_do_bind(0, true); }},
        {"GOL::pbo_do_data", [] { GOL::pbo_do_data(16, false); }},
        {"GOL::pbo_do_map", [] { EXPECT_EQ(GOL::pbo_do_map(true), nullptr); }},
        {"GOL::pbo_do_map_range", [] { EXPECT_EQ(GOL::pbo_do_map_range(16), nullptr); }},
        {"GOL::pbo_do_unmap", [] { GOL::pbo_do_unmap(true); }},
    };
    for (const auto& c : cases) {
        print_probe probe;
        c.call();
        EXPECT_TRUE(probe.has(std::string(c.name) + "() when b_pbo_can is false")) << c.name;
    }
    GOL::pbo_deinit();
    // Covers the whole test, pbo_deinit() included: without support nothing may reach GL.
    EXPECT_EQ(qgl::total_calls(), 0u);
}

TEST_F(PboPoolTest, SlotsHandedOutLowestFirst)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_on(ctx);
    ASSERT_TRUE(GOL::b_pbo_can);
    // The counters are shared by the whole program and need not start at 0, so the checks compare
    // differences.
    INT32 current = GOL::buffer_nb_current;
    INT32 generated = GOL::buffer_nb_generated;
    {
        print_probe probe;
        EXPECT_EQ(GOL::pbo_alloc_buf(3), 3);
        EXPECT_TRUE(probe.has("OGL 3 PBO buffers allocated"));
    }
    EXPECT_EQ(GOL::buffer_nb_current, current + 3);
    EXPECT_EQ(GOL::buffer_nb_generated, generated + 3);
    EXPECT_EQ(GOL::pbo_free_nb, 3);
    for (INT32 slot = 0; slot < 3; slot++) {
        // Names are generated together with the pool, before a slot is handed out, and a slot that
        // has its name still counts as free.
        EXPECT_NE(GOL::pbo_slot_name(slot), 0u);
        EXPECT_TRUE(GOL::pbo_slot_free(slot));
    }

    // A negative number leaves the choice to the pool, and -5 works like -1. Reading and writing
    // draw from the same slots, so the three calls give 0, 1 and 2.
    EXPECT_EQ(GOL::pbo_alloc(-1, 16, true), 0);
    EXPECT_EQ(GOL::pbo_alloc(-5, 16, true), 1);
    EXPECT_EQ(GOL::pbo_alloc(-1, 16, false), 2);
    EXPECT_EQ(GOL::pbo_free_nb, 0);
    {
        print_probe probe;
        // The fourth request finds three used slots. It fails with -1 and a line, and the pool
        // doesn't grow.
        EXPECT_EQ(GOL::pbo_alloc(-1, 16, true), -1);
        EXPECT_TRUE(probe.has("PBO no more, can't alloc()"));
    }
    GOL::pbo_dealloc(2);
    EXPECT_EQ(GOL::pbo_free_nb, 1);
    EXPECT_TRUE(GOL::pbo_slot_free(2));
    // Already free: ignored.
    GOL::pbo_dealloc(2);
    // Counting the same slot twice would raise pbo_free_nb above the number of slots that are
    // really free.
    EXPECT_EQ(GOL::pbo_free_nb, 1);
    EXPECT_EQ(GOL::pbo_alloc(-1, 16, true), 2);
    // Handed out like the others, slot 0 goes back like them.
    GOL::pbo_dealloc(0);
    EXPECT_TRUE(GOL::pbo_slot_free(0));
    EXPECT_EQ(GOL::pbo_free_nb, 1);
    EXPECT_EQ(GOL::pbo_alloc(-1, 16, true), 0);
    EXPECT_EQ(GOL::pbo_free_nb, 0);
}

TEST_F(PboPoolTest, SharedSlotWhenSeveralAreNotAllowed)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_on(ctx);
    GOL::pbo_use_several = false;
    ASSERT_EQ(GOL::pbo_alloc_buf(2), 2);
    // Slot 0 is shared and never marked as used. That is why it can be handed out three times, why
    // pbo_free_nb stays at 2, and why giving it back must not raise the count to 3.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(GOL::pbo_alloc(-1, 64, true), 0);
    EXPECT_EQ(GOL::pbo_free_nb, 2);
    GOL::pbo_dealloc(0);
    EXPECT_EQ(GOL::pbo_free_nb, 2);
    // A slot asked by number is given as it is.
    EXPECT_EQ(GOL::pbo_alloc(1, 64, false), 1);
}

TEST_F(PboPoolTest, SlotGrowsOnlyForLargerSizes)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_on(ctx);
    ASSERT_EQ(GOL::pbo_alloc_buf(3), 3);
    // Started after the pool was made, so the counts cover the sizing alone.
    gl_counting_scope counting;
    {
        print_probe probe;
        EXPECT_EQ(GOL::pbo_alloc(1, 1000, true), 1);
        EXPECT_TRUE(probe.has("OGL PBO write buffers( 1 ) 1000 bytes allocated"));
    }
    EXPECT_EQ(qgl::call_count(entry::glBufferData), 1u);
    // Bound for the data, unbound after.
    EXPECT_EQ(qgl::call_count(entry::glBindBuffer), 2u);
    EXPECT_EQ(GOL::pbo_bound_name(true), 0u);
    // 800 bytes fit into the 1000 already there, so no GL call is made. The recorded size stays at
    // 1000, as it is the capacity and not the last request.
    EXPECT_EQ(GOL::pbo_alloc(1, 800, true), 1);
    EXPECT_EQ(qgl::call_count(entry::glBufferData), 1u);
    EXPECT_EQ(qgl::call_count(entry::glBindBuffer), 2u);
    EXPECT_EQ(GOL::pbo_slot_size(1), 1000);
    {
        print_probe probe;
        // 1200 is more than 1000, so the store is allocated again, this time for reading. One slot
        // can serve both directions.
        EXPECT_EQ(GOL::pbo_alloc(1, 1200, false), 1);
        EXPECT_TRUE(probe.has("OGL PBO read buffers( 1 ) 1200 bytes allocated"));
    }
    EXPECT_EQ(qgl::call_count(entry::glBufferData), 2u);

    // Bound directly and set back to 0 afterwards, so the pool's own note of what is bound still
    // agrees with GL.
    qgl::glBindBuffer(GL_PIXEL_PACK_BUFFER, GOL::pbo_slot_name(1));
    GLint size = 0;
    qgl::glGetBufferParameteriv(GL_PIXEL_PACK_BUFFER, GL_BUFFER_SIZE, &size);
    qgl::glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    EXPECT_EQ(size, 1200);
    // Adds up the current slot sizes, not the allocations made: 1200, and not 1000 + 1200.
    EXPECT_EQ(GOL::pbo_total_bytes(), 1200u);
    EXPECT_DOUBLE_EQ(GOL::pbo_size_used, 1200 / 1048576.0);
    EXPECT_DOUBLE_EQ(GOL::memory_used_pbo_MiB, GOL::pbo_size_used);
    EXPECT_EQ(GOL::pbo_alloc(2, 1048576, true), 2);
    // Slot 2 adds exactly 1 MiB to the 1200 bytes of slot 1, which makes about 1.0011.
    EXPECT_DOUBLE_EQ(GOL::pbo_memory_mb(), (1048576 + 1200) / 1048576.0);
}

TEST_F(PboPoolTest, GivenBackSlotsLoseTheirBuffersWhenAsked)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_on(ctx);
    GOL::pbo_free_dealloc = true;
    ASSERT_EQ(GOL::pbo_alloc_buf(3), 3);
    EXPECT_EQ(GOL::pbo_alloc(-1, 256, true), 0);
    EXPECT_EQ(GOL::pbo_alloc(-1, 256, true), 1);
    GLuint old_name = GOL::pbo_slot_name(1);
    // Slot 1 is bound on purpose, so that giving it back deletes a buffer the pool has noted as
    // bound.
    GOL::pbo_do_bind(1, true);
    INT32 current = GOL::buffer_nb_current;
    gl_counting_scope counting;
    GOL::pbo_dealloc(1);
    EXPECT_EQ(qgl::call_count(entry::glDeleteBuffers), 1u);
    EXPECT_EQ(GOL::pbo_slot_name(1), 0u);
    EXPECT_EQ(GOL::pbo_slot_size(1), 0);
    EXPECT_EQ(GOL::buffer_nb_current, current - 1);
    EXPECT_FALSE(qgl::glIsBuffer(old_name));
    // The deleted name is no longer taken as bound.
    EXPECT_EQ(GOL::pbo_bound_name(true), 0u);

    // Slots 1 and 2 are free and the lowest is taken. Slot 1 lost its name, so a new one is
    // generated, and buffer_nb_current returns to its earlier value.
    EXPECT_EQ(GOL::pbo_alloc(-1, 128, true), 1);
    EXPECT_EQ(qgl::call_count(entry::glGenBuffers), 1u);
    EXPECT_NE(GOL::pbo_slot_name(1), 0u);
    EXPECT_EQ(GOL::buffer_nb_current, current);
    // Sizing the slot has made bind calls of its own, which would spoil the next counts.
    qgl::reset_counts();
    // GL may hand out a deleted name again. If the pool still took the old name as bound, this
    // bind could be skipped and the new buffer would never be bound.
    GOL::pbo_do_bind(1, true);
    EXPECT_EQ(qgl::call_count(entry::glBindBuffer), 1u);
    EXPECT_EQ((GLuint)gl_integer(GL_PIXEL_UNPACK_BUFFER_BINDING), GOL::pbo_slot_name(1));
    GOL::pbo_do_bind(1, true);
    // The second bind of the same slot is recognised and sends nothing.
    EXPECT_EQ(qgl::call_count(entry::glBindBuffer), 1u);
    GOL::pbo_do_unbind(true);
    EXPECT_EQ(gl_integer(GL_PIXEL_UNPACK_BUFFER_BINDING), 0);
}

TEST_F(PboPoolTest, SlotsOutsideThePoolAreRefused)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_on(ctx);
    gl_counting_scope counting;
    // No pool yet: the shared slot does not exist either.
    GOL::pbo_use_several = false;
    {
        print_probe probe;
        // With no pool, the shared slot that -1 stands for and slot 0 asked by number both fail
        // the same way.
        EXPECT_EQ(GOL::pbo_alloc(-1, 16, true), -1);
        EXPECT_EQ(GOL::pbo_alloc(0, 16, true), -1);
        EXPECT_EQ(probe.count("PBO no more, can't alloc()"), 2);
    }
    ASSERT_EQ(GOL::pbo_alloc_buf(3), 3);
    {
        print_probe probe;
        // 3 is the first number past slots 0 to 2, and 1000 is far outside.
        EXPECT_EQ(GOL::pbo_alloc(3, 16, true), -1);
        EXPECT_EQ(GOL::pbo_alloc(1000, 16, true), -1);
        EXPECT_EQ(probe.count("PBO no more, can't alloc()"), 2);
    }
    {
        print_probe probe;
        GOL::pbo_dealloc(3);
        GOL::pbo_do_bind(7, false);
        EXPECT_TRUE(probe.has("GOL::pbo_dealloc() slot 3 outside the pool of 3 slots"));
        EXPECT_TRUE(probe.has("GOL::pbo_do_bind() slot 7 outside the pool of 3 slots"));
    }
    // The range check comes before any GL work, so a refused slot number is neither sized nor
    // bound.
    EXPECT_EQ(qgl::call_count(entry::glBufferData), 0u);
    EXPECT_EQ(qgl::call_count(entry::glBindBuffer), 0u);
    EXPECT_EQ(GOL::pbo_free_nb, 3);
}

TEST_F(PboPoolTest, GlRefusingTheNames)
{
    gl_fake gl;
    // Set by hand, as pbo_check() isn't called with the fake.
    GOL::b_pbo_can = true;
    // Nothing pending before the names are asked; glGenBuffers then fails.
    gl.errors({GL_NO_ERROR, GL_OUT_OF_MEMORY});
    print_probe probe;
    EXPECT_EQ(GOL::pbo_alloc_buf(2), 0);
    EXPECT_TRUE(probe.has("GL Error in"));
    EXPECT_TRUE(probe.has(": GOL::pbo_alloc_buf : GL_OUT_OF_MEMORY"));
    EXPECT_EQ(probe.count("OGL Can't allocate the PBO buffers"), 2);
    // No half-made pool remains after a failure: the slots are dropped and not kept with name 0.
    EXPECT_EQ(GOL::pbo_slot_nb(), 0u);
    EXPECT_EQ(GOL::pbo_free_nb, 0);
    // A failed generation leaves the switch on. The later pbo_alloc() therefore reports an empty
    // pool and not missing support.
    EXPECT_TRUE(GOL::b_pbo_can);
    EXPECT_EQ(GOL::pbo_alloc(-1, 16, true), -1);
    EXPECT_TRUE(probe.has("PBO no more, can't alloc()"));
}

// An error left by earlier GL calls is not blamed on the names: it is
// dropped (error checking off) or reported at the cleaning point (on), and
// the pool is made.
TEST_F(PboPoolTest, EarlierErrorIsNotTheAllocations)
{
    for (bool checking : {false, true}) {
        gl_fake gl;
        GOL::b_pbo_can = true;
        GOL::error_check = checking;
        // One queued error, which the cleaning before glGenBuffers uses up. The check after the
        // names then finds nothing, and the two slots are made.
        gl.errors({GL_INVALID_OPERATION});
        print_probe probe;
        EXPECT_EQ(GOL::pbo_alloc_buf(2), 2) << checking;
        EXPECT_FALSE(probe.has("OGL Can't allocate the PBO buffers")) << checking;
        // The old error is reported just in the round with checking on. In the other round it is
        // dropped without a line.
        EXPECT_EQ(probe.has("cleaning error before pbo gen buffer : GL_INVALID_OPERATION"), checking);
        GOL::pbo_free_arrays();
    }
    // SetUp() clears this flag, but TearDown() doesn't restore it, so the test puts it back
    // itself.
    GOL::error_check = false;
}

TEST_F(PboPoolTest, NoSlotsAskedSwitchesThePoolOff)
{
    gl_fake gl;
    GOL::b_pbo_can = true;
    print_probe probe;
    EXPECT_EQ(GOL::pbo_alloc_buf(0), 0);
    EXPECT_TRUE(probe.has("can't allocate pbo data needed, will not disbled pbo for this run"));
    // Asking for zero slots turns the pool off for later calls too, unlike a failure of
    // glGenBuffers.
    EXPECT_FALSE(GOL::b_pbo_can);
    EXPECT_EQ(qgl::call_count(entry::glGenBuffers), 0u);
}

TEST_F(PboPoolTest, UnmapOfACorruptStore)
{
    gl_fake gl;
    GOL::b_pbo_can = true;
    // Replaces one entry of the dispatch table. GL answers GL_FALSE to an unmap when the contents
    // of the store were lost while it was mapped.
    qgl::table.glUnmapBuffer = [](GLenum) -> GLboolean { return GL_FALSE; };
    print_probe probe;
    GOL::pbo_do_unmap(true);
    EXPECT_TRUE(probe.has("GOL::pbo_do_unmap() the data store contents have become corrupt during the time the data "
                          "store was mapped"));
}

TEST_F(PboPoolTest, ImagesStreamThroughThePool)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_on(ctx);
    ASSERT_EQ(GOL::pbo_alloc_buf(2), 2);
    const int w = 4, h = 4, bytes = w * h * 4;

    // Upload: mapped, filled, unmapped, then the texture reads the buffer.
    INT32 up = GOL::pbo_alloc(-1, bytes, true);
    // A hard stop, because the calls below would otherwise work with slot -1.
    ASSERT_GE(up, 0);
    // Mapping and unmapping take no slot number and act on the buffer bound for that direction, so
    // the bind has to come first.
    GOL::pbo_do_bind(up, true);
    auto* dst = static_cast<UINT8*>(GOL::pbo_do_map(true));
    ASSERT_NE(dst, nullptr);
    std::vector<UINT8> pixels(bytes);
    // The values pass 255 and wrap: 63 * 7 = 441 becomes 185. As 7 is odd, the 64 bytes are still
    // all different.
    for (int i = 0; i < bytes; i++)
        pixels[i] = (UINT8)(i * 7);
    std::memcpy(dst, pixels.data(), bytes);
    // GL can't read from a buffer that is mapped this way, so the unmap must come before the
    // upload.
    GOL::pbo_do_unmap(true);
    GLuint tex = 0;
    qgl::glGenTextures(1, &tex);
    qgl::glBindTexture(GL_TEXTURE_2D, tex);
    // With an unpack buffer bound, the last argument is an offset into it. nullptr means offset 0
    // here, not an image without data.
    GOL::tex_image_2d(0, GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The range mapping path for the same buffer.
    dst = static_cast<UINT8*>(GOL::pbo_do_map_range(bytes));
    ASSERT_NE(dst, nullptr);
    std::memcpy(dst, pixels.data(), bytes);
    GOL::pbo_do_unmap(true);
    GOL::tex_sub_image_2d(w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // If the buffer stayed bound, later uploads would take their client pointers for offsets into
    // it.
    GOL::pbo_do_unbind(true);
    std::vector<UINT8> back(bytes, 0);
    GOL::get_tex_image_2d(GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, pixels);

    // Read-back: the frame into a pack buffer, then mapped for reading.
    INT32 down = GOL::pbo_alloc(-1, bytes, false);
    ASSERT_GE(down, 0);
    // The upload slot was not given back, so the pool must choose another one.
    EXPECT_NE(down, up);
    qgl::glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    GOL::pbo_do_bind(down, false);
    // Again an offset and not a pointer: the pixels go to the start of the bound pack buffer, and
    // mapping that buffer makes them readable.
    GOL::read_pixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    auto* src = static_cast<const UINT8*>(GOL::pbo_do_map(false));
    ASSERT_NE(src, nullptr);
    // The clear colour has full red and blue and no green, so each pixel must read 255, 0, 255.
    // Alpha is not compared.
    for (int i = 0; i < w * h; i++) {
        EXPECT_EQ(src[i * 4 + 0], 255) << i;
        EXPECT_EQ(src[i * 4 + 1], 0) << i;
        EXPECT_EQ(src[i * 4 + 2], 255) << i;
    }
    GOL::pbo_do_unmap(false);
    GOL::pbo_do_unbind(false);
    EXPECT_EQ(qgl::glGetError(), (GLenum)GL_NO_ERROR);
    qgl::glDeleteTextures(1, &tex);
}

TEST_F(PboPoolTest, ReleaseWithGl)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_on(ctx);
    INT32 current = GOL::buffer_nb_current;
    ASSERT_EQ(GOL::pbo_alloc_buf(3), 3);
    // Taken before the release, since the slots that hold the names are gone afterwards.
    std::vector<GLuint> names = {GOL::pbo_slot_name(0), GOL::pbo_slot_name(1), GOL::pbo_slot_name(2)};
    {
        gl_counting_scope counting;
        GOL::pbo_deinit();
        // Without pbo_free_dealloc the three names go in a single call.
        EXPECT_EQ(qgl::call_count(entry::glDeleteBuffers), 1u);
    }
    EXPECT_EQ(GOL::buffer_nb_current, current);
    EXPECT_EQ(GOL::pbo_slot_nb(), 0u);
    EXPECT_EQ(GOL::pbo_free_nb, 0);
    for (GLuint name : names)
        EXPECT_FALSE(qgl::glIsBuffer(name));

    // Giving back slot by slot: the used slots lose their names (slot 0
    // too, handed out like the others while several are allowed).
    GOL::pbo_free_dealloc = true;
    // If several slots were not allowed, both requests below would return the shared slot 0.
    ASSERT_TRUE(GOL::pbo_use_several);
    ASSERT_EQ(GOL::pbo_alloc_buf(3), 3);
    EXPECT_EQ(GOL::pbo_alloc(-1, 32, true), 0);
    EXPECT_EQ(GOL::pbo_alloc(-1, 32, true), 1);
    const GLuint used[2] = {GOL::pbo_slot_name(0), GOL::pbo_slot_name(1)};
    {
        gl_counting_scope counting;
        GOL::pbo_deinit();
        // In this mode each used slot is given back by itself, so slots 0 and 1 cost one delete
        // call each.
        EXPECT_EQ(qgl::call_count(entry::glDeleteBuffers), 2u);
    }
    EXPECT_FALSE(qgl::glIsBuffer(used[0]));
    EXPECT_FALSE(qgl::glIsBuffer(used[1]));
    EXPECT_EQ(GOL::pbo_slot_nb(), 0u);
}
