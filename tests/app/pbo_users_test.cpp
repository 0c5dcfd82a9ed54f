// Pixel-buffer users on Mesa's software renderer: frames streamed into a 2D
// texture slot through one or two pool buffers, the ring order, the first
// upload after a set-up, a change of frame size, the bank slot chosen by the
// bind index, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/image_banks.h"
#include "base/print_probe.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/pbo_pool.h"
#include "image/img_pbo.h"
#include "gol/tex/texture.h"
#include "image/img_2d.h"
#include "object/bind.h"
#include "object/object_model_fixture.h"
#include "gol/tex/tex_fixture.h"
#include "tree/layer_current.h"
// X headers last: they define names such as None.
#include "gol/core/gl_test_context.h"

namespace {

// Records the names bound to the unpack target, then binds them.
std::vector<GLuint> unpack_binds;
// The table entry that bind_recorder() replaced. Null means the recorder is not installed, and
// TearDown() relies on that to decide whether there is an entry to put back.
decltype(qgl::table.glBindBuffer) bind_next = nullptr;
// Takes the place of an entry in the dispatch table, so its signature and its APIENTRY calling
// convention have to match glBindBuffer.
void APIENTRY bind_recorder(GLenum target, GLuint name)
{
    // Name 0 unbinds, so it is left out. The list then holds real buffer names alone, and back()
    // gives the last buffer that was bound.
    if (target == GL_PIXEL_UNPACK_BUFFER && name != 0)
        unpack_binds.push_back(name);
    // The call is passed on for other targets and for name 0 as well, so the GL state stays what
    // the code under test expects.
    bind_next(target, name);
}

// A layer whose effective 2D slot is 3.
char layer_storage;
// The argument is ignored, which lets a test pass the address of layer_storage although no layer
// object lives there.
INT32 slot_of_layer(const c_layer*)
{
    return 3;
}

// Fixture for streams that share process-wide state: the pool, the 2D table, the GOL switches and
// the dispatch table. SetUp() saves the switches and TearDown() puts them back, so a test may
// change them freely.
class PboUsers : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        tex_settings_plain();
        saved_double = GOL::pbo_use_double_buffer;
        saved_range = GOL::pbo_use_buffer_range;
        saved_several = GOL::pbo_use_several;
        saved_can = GOL::b_pbo_can;
        GOL::pbo_use_several = true;
        // The list is a namespace variable and would otherwise still hold the names recorded by an
        // earlier test.
        unpack_binds.clear();
    }
    void TearDown() override
    {
        // Without this condition a test that did not call record_binds() would write a null
        // pointer into the dispatch table.
        if (bind_next)
            qgl::table.glBindBuffer = bind_next;
        bind_next = nullptr;
        bind_img_banks_release();
        bind_img_layers = bind_img_layer_access();
        layer_current_set(nullptr, nullptr);
        tex_tables_reset();
        GOL::pbo_deinit();
        GOL::pbo_use_double_buffer = saved_double;
        GOL::pbo_use_buffer_range = saved_range;
        GOL::pbo_use_several = saved_several;
        GOL::b_pbo_can = saved_can;
        saved.restore();
        object_model_test::TearDown();
    }
    // A context with the pool (8 slots), the 2D table and unit 0 on slot 0.
    bool start(gl_test_context& ctx)
    {
        // The order counts: the context must be usable before its strings are read, and b_pbo_can
        // is looked at after pbo_check(). Returning false makes the caller's ASSERT_TRUE fail the
        // test instead of skipping it.
        if (!ctx.ok())
            return false;
        GOL::read_context_strings();
        GOL::pbo_check();
        if (!GOL::b_pbo_can)
            return false;
        GOL::pbo_alloc_buf(8);
        c_tex2d_base::alloc(8);
        return true;
    }
    static void record_binds()
    {
        // Call this once per test. A second call would save bind_recorder itself in bind_next, and
        // the recorder would then call itself without end.
        bind_next = qgl::table.glBindBuffer;
        qgl::table.glBindBuffer = &bind_recorder;
    }
    // A 4 x 2 RGBA frame whose bytes all read `value`.
    static void fill(c_img_2d& image, UINT8 value, INT32 width = 4, INT32 height = 2)
    {
        // With the default size this gives 4 x 2 pixels of 4 bytes, so data_size is 32 and the
        // memset covers the whole frame.
        image.set_format_and_alloc(width, height, qvk::RGBA_INT8, "test");
        std::memset(image.data, value, image.data_size);
    }
    // The first byte of the texture bound to unit 0.
    static UINT8 texture_byte()
    {
        // The size is asked from GL rather than assumed, so the read-back also fits after a stream
        // has changed its frame size.
        INT32 w = tex_level_parameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH);
        INT32 h = tex_level_parameter(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT);
        // The 4 spare bytes keep the vector non-empty when the texture has no size, so pixels[0]
        // can be read. A 4 x 2 texture gets 36 bytes.
        std::vector<UINT8> pixels(static_cast<size_t>(w * h * 4 + 4), 0);
        qgl::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels[0];
    }

    tex_settings_saved saved;
    bool saved_double = false, saved_range = false, saved_several = true, saved_can = false;
};

}  // namespace

TEST_F(PboUsers, OneSlotUsesTheSameBufferForEverything)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(start(ctx));
    // The switch is set before alloc_for_image(), which gives the stream one slot here and two
    // when the switch is on.
    GOL::pbo_use_double_buffer = false;
    // Declared after the context and therefore destroyed before it, so the stream's destructor
    // runs while the context still exists.
    c_pbo pbo;
    c_img_2d image;
    fill(image, 0x11);
    pbo.alloc_for_image(&image, 2);
    ASSERT_EQ(pbo.slots.size(), 1u);
    EXPECT_GE(pbo.slots[0], 0);
    EXPECT_EQ(pbo.bind_index, 2);
    EXPECT_EQ(pbo.gl_format, static_cast<UINT32>(GL_RGBA));
    EXPECT_EQ(c_tex2d_base::table[2].width, 4);
    // Recording starts after the set-up, so the list holds just the binds of the copies and
    // uploads below.
    record_binds();
    pbo.load_data(&image, 2);
    EXPECT_TRUE(pbo.pending);
    // Set by hand so that the check after the upload can see move_to_gpu() clear it.
    image.changed = 1;
    pbo.move_to_gpu(&image, false);
    EXPECT_FALSE(pbo.pending);
    EXPECT_EQ(image.changed, 0);
    EXPECT_EQ(texture_byte(), 0x11);
    fill(image, 0x22);
    pbo.load_data(&image, 2);
    pbo.move_to_gpu(&image, false);
    EXPECT_EQ(texture_byte(), 0x22);
    // Two frames, with one bind for the copy and one for the upload of each: 2 x 2 = 4.
    ASSERT_EQ(unpack_binds.size(), 4u);
    for (GLuint name : unpack_binds)
        EXPECT_EQ(name, GOL::pbo_slot_name(pbo.slots[0]));
    EXPECT_EQ(pbo.position, 0);
    // GL keeps an error flag until it is read, so one check at the end also covers the calls
    // before it.
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PboUsers, TwoSlotsAlternateAndTheFirstUploadSendsTheFirstFrame)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(start(ctx));
    GOL::pbo_use_double_buffer = true;
    GOL::pbo_use_buffer_range = true;
    c_pbo pbo;
    c_img_2d image;
    fill(image, 0x10);
    pbo.alloc_for_image(&image, 1);
    ASSERT_EQ(pbo.slots.size(), 2u);
    // The rest of the test tells the two slots apart by their buffer names, which needs two
    // different slots.
    ASSERT_NE(pbo.slots[0], pbo.slots[1]);
    GLuint name_0 = GOL::pbo_slot_name(pbo.slots[0]);
    GLuint name_1 = GOL::pbo_slot_name(pbo.slots[1]);
    record_binds();
    // Frame 1 goes to slot 0 and the ring moves to 1.
    pbo.load_data(&image, 1);
    EXPECT_EQ(pbo.position, 1);
    ASSERT_EQ(unpack_binds.back(), name_0);
    // Slot 1 holds nothing yet: the upload takes slot 0, frame 1.
    pbo.move_to_gpu(&image, false);
    EXPECT_EQ(unpack_binds.back(), name_0);
    EXPECT_EQ(texture_byte(), 0x10);
    // Frame 2 goes to slot 1; the upload reads slot 0 (frame 1 again).
    fill(image, 0x20);
    // Starting from position 1, the copy fills slot 1 with 0x20 and the ring wraps to 0. The
    // upload reads the slot at the new position, which still holds 0x10.
    pbo.load_data(&image, 1);
    EXPECT_EQ(pbo.position, 0);
    EXPECT_EQ(unpack_binds.back(), name_1);
    pbo.move_to_gpu(&image, false);
    EXPECT_EQ(unpack_binds.back(), name_0);
    EXPECT_EQ(texture_byte(), 0x10);
    // From now on uploads lag copies by one frame.
    fill(image, 0x30);
    // 0x30 overwrites slot 0 and the position becomes 1, so the next upload reads slot 1 and sends
    // 0x20.
    pbo.load_data(&image, 1);
    EXPECT_EQ(unpack_binds.back(), name_0);
    pbo.move_to_gpu(&image, false);
    EXPECT_EQ(unpack_binds.back(), name_1);
    EXPECT_EQ(texture_byte(), 0x20);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    pbo.dealloc();
    EXPECT_TRUE(pbo.slots.empty());
    EXPECT_TRUE(GOL::pbo_slot_free(1));
}

TEST_F(PboUsers, AFrameOfAnotherSizeSetsTheStreamUpAgain)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(start(ctx));
    GOL::pbo_use_double_buffer = true;
    c_pbo pbo;
    c_img_2d image;
    fill(image, 0x40);
    // There is no alloc_for_image() before this. load_data() finds that the frame does not match
    // the stream's size and does the set-up itself.
    pbo.load_data(&image, 0);
    pbo.move_to_gpu(&image, false);
    EXPECT_EQ(pbo.width, 4);
    fill(image, 0x50, 8, 4);
    pbo.load_data(&image, 0);
    EXPECT_EQ(pbo.width, 8);
    EXPECT_EQ(pbo.height, 4);
    // 8 x 4 pixels of 4 bytes make 128 bytes.
    EXPECT_EQ(pbo.byte_size, 128u);
    EXPECT_EQ(tex_level_parameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(c_tex2d_base::table[0].height, 4);
    // After the new set-up the ring starts afresh, so this upload sends the frame just copied
    // although two slots are in use. The 0x40 frame of the old size is not sent.
    pbo.move_to_gpu(&image, false);
    EXPECT_EQ(texture_byte(), 0x50);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PboUsers, AnUploadWithoutANewFrameDoesNothing)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(start(ctx));
    c_pbo pbo;
    c_img_2d image;
    fill(image, 0x60);
    pbo.load_data(&image, 0);
    gl_counting count;
    pbo.move_to_gpu(&image, false);
    pbo.move_to_gpu(&image, false);
    // The first call sends the frame and clears pending; the second finds nothing pending and
    // returns without an upload.
    EXPECT_EQ(count(qgl::entry::glTexSubImage2D), 1u);
}

TEST_F(PboUsers, BindIndexResolvedByTheBank)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(start(ctx));
    // A bank of 8 slots, the same number as the 2D table from start(), so valid indices run from 0
    // to 7. TearDown() releases it.
    bind_img_2d = new c_bind_img_2d(1, 8);
    bind_img_layers.slot_2d = &slot_of_layer;
    layer_current_set(reinterpret_cast<c_layer*>(&layer_storage), "layer");
    o_str three("three.tga");
    o_str seven("seven.tga");
    bind_img_2d->bind_ui->set_item_name(3, &three);
    bind_img_2d->bind_ui->set_item_name(7, &seven);
    c_pbo pbo;
    c_img_2d image;
    fill(image, 0x70);
    // An index of -1 asks for the slot of the current layer, which slot_of_layer() gives as 3.
    pbo.alloc_for_image(&image, -1);
    EXPECT_EQ(pbo.bind_index, 3);
    EXPECT_EQ(GOL::texture_unit_cur->bind_2d, 3);
    EXPECT_EQ(c_tex2d_base::index_cur, 3);
    EXPECT_EQ(c_tex2d_base::table[3].width, 4);
    // The streamed slot loses its file name; no other slot does.
    EXPECT_EQ(bind_img_2d->bind_ui->items[3].len, 0);
    EXPECT_STREQ(bind_img_2d->bind_ui->items[7].c_str(), "seven.tga");
    // 8 is the first index past the end. The low case uses -4 because -1 has its own meaning. The
    // two texts are spaced differently around the closing parenthesis and are matched as they
    // stand.
    const struct {
        INT32 asked;
        const char* message;
    } cases[] = {{8, "in C++ c_bind_img<class c_img_2d>::get_index_valid( 8 )index too high, maximum is 7"},
                 {-4, "in C++ c_bind_img<class c_img_2d>::get_index_valid( -4 ) index too low, start at 0"}};
    for (const auto& c : cases) {
        // A new probe for each case, so the message of one case cannot satisfy the check of the
        // next.
        print_probe probe;
        pbo.alloc_for_image(&image, c.asked);
        EXPECT_TRUE(probe.has(c.message));
        // A refused index falls back to slot 0; the stream does not stay on slot 3.
        EXPECT_EQ(pbo.bind_index, 0);
    }
}

TEST_F(PboUsers, RefusalsKeepTheTexture)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(start(ctx));
    c_pbo pbo;
    c_img_2d image;
    fill(image, 0x80);
    pbo.load_data(&image, 0);
    pbo.move_to_gpu(&image, false);
    // Pixel buffers switched off: two lines each, nothing sent.
    GOL::b_pbo_can = false;
    {
        print_probe probe;
        pbo.load_data(&image, 0);
        EXPECT_TRUE(probe.has("GOL::pbo_do_bind() when b_pbo_can is false"));
        EXPECT_TRUE(probe.has("c_pbo::load_data() could not bind pbo : skip the load"));
        EXPECT_FALSE(pbo.pending);
        // The refused copy left pending false, which would end move_to_gpu() early. Forcing it to
        // true takes the call as far as the bind.
        pbo.pending = true;
        pbo.move_to_gpu(&image, false);
        EXPECT_TRUE(probe.has("c_pbo::move_to_gpu() could not bind pbo : skip the sub_image"));
        // A refused upload does not use up the frame: it stays pending.
        EXPECT_TRUE(pbo.pending);
    }
    GOL::b_pbo_can = true;
    pbo.pending = false;
    // A slot the pool refused.
    INT32 held = pbo.slots[0];
    pbo.slots[0] = -1;
    {
        print_probe probe;
        pbo.load_data(&image, 0);
        EXPECT_TRUE(probe.has("PBO not assigned"));
        pbo.pending = true;
        pbo.move_to_gpu(&image, false);
        // The probe counts from its creation: one line from the copy and one from the upload.
        EXPECT_EQ(probe.count("PBO not assigned"), 2);
    }
    pbo.slots[0] = held;
    pbo.pending = false;
    // Data shorter than stride x height: not copied, the previous frame stays.
    fill(image, 0x90);
    // Just the recorded size shrinks. The memory still holds the 32 bytes of 0x90 that fill()
    // wrote, so setting the size back later is enough to make the frame good again.
    image.data_size = 16;
    {
        print_probe probe;
        pbo.load_data(&image, 0);
        EXPECT_TRUE(probe.has("c_img_base::is_valid() Houston we got a problem : image data_size 16 smaller than what "
                              "it is supposed to be 32"));
        EXPECT_TRUE(pbo.pending);
    }
    gl_counting count;
    pbo.move_to_gpu(&image, false);
    EXPECT_EQ(count(qgl::entry::glTexSubImage2D), 0u);
    EXPECT_EQ(texture_byte(), 0x80);
    // The next good frame goes through.
    image.data_size = 32;
    pbo.load_data(&image, 0);
    pbo.move_to_gpu(&image, false);
    EXPECT_EQ(texture_byte(), 0x90);
    EXPECT_FALSE(pbo.pending);
    // No set-up at all.
    c_pbo empty;
    // Size and format are set to match the image, so load_data() sees no reason to set the stream
    // up and meets the empty slot list.
    empty.width = 4;
    empty.height = 2;
    empty.pixel_format = qvk::RGBA_INT8;
    print_probe probe;
    empty.load_data(&image, 0);
    EXPECT_TRUE(probe.has("PBOs not allocated"));
    EXPECT_FALSE(empty.pending);
}

TEST_F(PboUsers, UnsupportedChannelCountSkipsUploads)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(start(ctx));
    c_pbo pbo;
    c_img_2d unknown;
    unknown.set_format_and_alloc(4, 2, qvk::Y41P, "test");
    print_probe probe;
    pbo.alloc_for_image(&unknown, 0);
    EXPECT_TRUE(probe.has("GOL::get_gl_format_from_channel_nb() channel_nb 0 not supported"));
    // The enum value serves here as a mark for "no usable format", stored in the stream; it is not
    // an error read from GL.
    EXPECT_EQ(pbo.gl_format, static_cast<UINT32>(GL_INVALID_VALUE));
    pbo.load_data(&unknown, 0);
    gl_counting count;
    pbo.move_to_gpu(&unknown, false);
    EXPECT_EQ(count(qgl::entry::glTexSubImage2D), 0u);
}

TEST_F(PboUsers, DepthFormatsUseDepthPixelFormats)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(start(ctx));
    // The GL format does not follow from the channel count alone: depth with stencil needs the
    // packed format, and BGRA has four channels like RGBA but another order.
    const struct {
        qvk::PIXEL_FORMAT format;
        UINT32 gl_format;
    } cases[] = {{qvk::DEPTH_16, GL_DEPTH_COMPONENT},
                 {qvk::DEPTH_32, GL_DEPTH_COMPONENT},
                 {qvk::DEPTH_24_STENCIL_8, GL_DEPTH_STENCIL},
                 {qvk::BGRA_INT8, GL_BGRA},
                 {qvk::RED_FP32, GL_RED}};
    for (const auto& c : cases) {
        c_pbo pbo;
        c_img_2d image;
        image.set_format_and_alloc(2, 2, c.format, "test");
        pbo.alloc_for_image(&image, 0);
        // The format is printed on failure because the five cases share this one line.
        EXPECT_EQ(pbo.gl_format, c.gl_format) << c.format;
        EXPECT_EQ(pbo.pixel_format, c.format);
    }
}
