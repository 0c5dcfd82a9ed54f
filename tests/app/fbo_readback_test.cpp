// Leaving a frame-buffer-object module: the output table, the read-back of
// colour and depth into the bank images (directly, and through a pair of
// pixel-pack buffers that runs one leave behind), mipmaps and filters with
// and without direct state access, the texture binding put back, and a
// leave while frame buffers are unusable; on Mesa's software renderer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "files/pref/pref.h"
#include "object/root.h"
#include "video/texture_flux_master.h"
#include "gol/core/gl_fake.h"
#include "gol/tex/texture.h"
#include "app/fbo_test_env.h"

namespace {

using qgl::entry;
using FboReadbackTest = fbo_module_test;

// Channels in memory order r, g, b, a, one byte each. The tests spell out the byte order they
// expect from these fields, so an exchange of red and blue is written as b, g, r, a.
struct rgba8 {
    UINT8 r, g, b, a;
};
constexpr rgba8 RED = {255, 0, 0, 255};
constexpr rgba8 GREEN = {0, 255, 0, 255};
constexpr rgba8 BLUE = {0, 0, 255, 255};
// Four different values, so a swap of any two channels shows in a byte compare; the plain colours
// above could hide one. As fractions they are 0.2, 0.4, 0.8 and 0.6, and alpha is not 255, so a
// dropped or forced alpha shows too.
constexpr rgba8 ODD = {51, 102, 204, 153};

// Turns an expected byte into the float the drawing takes: 51 gives 0.2, which an eight-bit
// channel stores as 51 again, so the read-back can be compared exactly.
float unit(UINT8 v)
{
    return v / 255.0f;
}

// Every pixel of the image holds the bytes, in the order given.
::testing::AssertionResult all_pixels(const c_img_2d* image, const std::vector<UINT8>& bytes)
{
    if (image == nullptr || image->data == nullptr)
        return ::testing::AssertionFailure() << "no image data";
    // The pixel size comes from the expected bytes, not from the image's format. The caller has to
    // pass as many bytes as one pixel holds, three for RGB and four for RGBA.
    const size_t bpp = bytes.size();
    for (INT32 y = 0; y < image->height; y++)
        for (INT32 x = 0; x < image->width; x++) {
            // Rows are reached through the stride, so padding at the end of a row is stepped over
            // and not compared. With a stride of 192 and three bytes a pixel, pixel 2 of row 1
            // starts at 192 + 6 = 198.
            const UINT8* p = image->data + (size_t)y * (size_t)image->stride + (size_t)x * bpp;
            if (std::memcmp(p, bytes.data(), bpp) != 0)
                return ::testing::AssertionFailure()
                       << "pixel " << x << ", " << y << " is " << (int)p[0] << " " << (int)p[1] << " "
                       << (int)p[2];
        }
    return ::testing::AssertionSuccess();
}

// A buffer can be mapped through either entry point, so both are added up. The tests use the sum
// as the number of buffers handed over by a leave, whichever call made the mapping.
std::uint64_t maps()
{
    return qgl::call_count(entry::glMapBuffer) + qgl::call_count(entry::glMapBufferRange);
}

}  // namespace

// Checks the format choice alone; no GL context is needed. The swap exchanges RGBA and BGRA in
// both directions and leaves one- and two-channel, depth and depth-stencil formats as they are.
// The component type has no say: BGRA_FP32 gives GL_BGRA just as an eight-bit image would.
TEST_F(FboReadbackTest, ReadFormats)
{
    struct {
        INT32 format;
        bool swap;
        GLenum gl;
    } cases[] = {
        {qvk::RGB_INT8, false, GL_RGB},       {qvk::BGR_INT8, false, GL_BGR},
        {qvk::RGBA_INT8, false, GL_RGBA},     {qvk::BGRA_FP32, false, GL_BGRA},
        {qvk::RGBA_INT8, true, GL_BGRA},      {qvk::BGRA_INT8, true, GL_RGBA},
        {qvk::RED_INT8, false, GL_RED},       {qvk::RG_FP16, true, GL_RG},
        {qvk::DEPTH_16, false, GL_DEPTH_COMPONENT}, {qvk::DEPTH_32, false, GL_DEPTH_COMPONENT},
        {qvk::DEPTH_24_STENCIL_8, false, GL_DEPTH_STENCIL}, {qvk::DEPTH_32_STENCIL_8, true, GL_DEPTH_STENCIL},
    };
    for (const auto& c : cases) {
        // The swap is a global, not an argument, so it has to be set before each call.
        move_from_gpu_bgr = c.swap;
        EXPECT_EQ(fbo::read_format(c.format), (UINT32)c.gl) << c.format << " " << c.swap;
    }
}

TEST_F(FboReadbackTest, KnownColourReadDirectly)
{
    FBO_GL_OR_SKIP();
    struct {
        INT32 channels;
        bool bgr;
        bool swap;
        INT32 pixel_format;
        std::vector<UINT8> bytes;
    } cases[] = {
        {3, false, false, qvk::RGB_INT8, {ODD.r, ODD.g, ODD.b}},
        {4, false, false, qvk::RGBA_INT8, {ODD.r, ODD.g, ODD.b, ODD.a}},
        {4, true, false, qvk::BGRA_INT8, {ODD.b, ODD.g, ODD.r, ODD.a}},
        // Read with red and blue exchanged against the image's order.
        {4, false, true, qvk::RGBA_INT8, {ODD.b, ODD.g, ODD.r, ODD.a}},
    };
    // Each case gets its own slot, 5 to 8, so pixels left by one case cannot satisfy the next.
    INT32 slot = 5;
    for (const auto& c : cases) {
        move_from_gpu_bgr = c.swap;
        c_fbo* m = new_module();
        m->_active = 1;
        m->size_asked_x = 64;
        m->size_asked_y = 32;
        m->channel_nb = c.channels;
        m->bgr = c.bgr;
        m->attachments[0].bind_2d_asked = slot;
        m->attachments[0].on_cpu = true;
        render_colour(m, unit(ODD.r), unit(ODD.g), unit(ODD.b), unit(ODD.a));
        ASSERT_EQ(c_fbo::current, m);
        // Taken after the drawing and before the leave, so a different id afterwards is the work
        // of the read-back.
        const UINT32 id_before = bind_img_2d->img_at(slot)->unique_id;
        leave_current();
        c_img_2d* image = bind_img_2d->img_at(slot);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format, c.pixel_format);
        EXPECT_EQ(image->width, 64);
        EXPECT_EQ(image->height, 32);
        // In the last case the image is still labelled RGBA_INT8 while its bytes are 204, 102, 51,
        // 153: the swap changes the order of the data, not the format the image reports.
        EXPECT_TRUE(all_pixels(image, c.bytes)) << c.channels << " " << c.bgr << " " << c.swap;
        EXPECT_NE(image->unique_id, id_before);
        EXPECT_EQ(image->changed, 0);
        EXPECT_EQ(image->no_data, 0);
        // The leave ends with the window's frame buffer bound, number 0, whatever was read.
        EXPECT_EQ(GOL::state_cache.framebuffer_bound, 0);
        destroy(m);
        slot++;
    }
}

TEST_F(FboReadbackTest, ThroughBuffersOneLeaveBehind)
{
    FBO_GL_OR_SKIP();
    ASSERT_TRUE(GOL::b_pbo_can);
    move_from_gpu_use_pbo = true;
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 32;
    m->size_asked_y = 16;
    m->channel_nb = 4;
    m->attachments[0].bind_2d_asked = 3;
    m->attachments[0].on_cpu = true;
    m->attachments[0].on_cpu_use_pbo = true;
    // A reference, not a copy, so the slot numbers read through it below are the ones the leave
    // has stored.
    const fbo_attachment& a = m->attachments[0];
    const std::vector<UINT8> red = {RED.r, RED.g, RED.b, RED.a};
    const std::vector<UINT8> green = {GREEN.r, GREEN.g, GREEN.b, GREEN.a};

    // The first leave starts a read and hands nothing over: the other
    // buffer of the pair has never been filled.
    render_colour(m, 1, 0, 0, 1);
    {
        // The drawing stays outside the block, so the counts are those of the leave alone.
        gl_fake counting;
        leave_current();
        EXPECT_EQ(qgl::call_count(entry::glReadPixels), 1u);
        EXPECT_EQ(maps(), 0u);
    }
    // Slot 0 is a valid pool slot, hence the test for 0 or more rather than for a nonzero number.
    ASSERT_GE(a.pbo[0], 0);
    ASSERT_GE(a.pbo[1], 0);
    EXPECT_NE(a.pbo[0], a.pbo[1]);
    c_img_2d* image = bind_img_2d->img_at(3);
    ASSERT_NE(image, nullptr);
    const UINT32 id_after_first = image->unique_id;
    // The image already exists after the first leave, but the red frame is still waiting in a
    // pixel buffer.
    EXPECT_FALSE(all_pixels(image, red));

    // The second leave copies the first frame; the third the second.
    render_colour(m, 0, 1, 0, 1);
    {
        gl_fake counting;
        leave_current();
        // One buffer is mapped per leave: the one filled by the leave before, while the other
        // takes the new read.
        EXPECT_EQ(maps(), 1u);
    }
    EXPECT_TRUE(all_pixels(image, red));
    EXPECT_NE(image->unique_id, id_after_first);
    EXPECT_EQ(image->no_data, 0);
    EXPECT_EQ(image->changed, 0);
    render_colour(m, 0, 0, 1, 1);
    leave_current();
    // The leaves so far: the first reads red, the second reads green and hands over red, the third
    // reads blue and hands over green. Blue is still waiting when the size changes below, and is
    // not handed over.
    EXPECT_TRUE(all_pixels(image, green));

    // A new size is a new set-up: the next leave hands nothing over again,
    // even when the buffers need not grow.
    m->size_asked_x = 16;
    render_colour(m, 1, 1, 1, 1);
    ASSERT_TRUE(m->attach);
    {
        gl_fake counting;
        leave_current();
        EXPECT_EQ(maps(), 0u);
    }
    render_colour(m, 0, 0, 0, 1);
    leave_current();
    // Looked up again, because the image in the slot now has another size.
    image = bind_img_2d->img_at(3);
    EXPECT_EQ(image->width, 16);
    // White was drawn before the previous leave; the black frame just drawn is the one still
    // waiting.
    EXPECT_TRUE(all_pixels(image, {255, 255, 255, 255}));
}

TEST_F(FboReadbackTest, NoBufferToBeHadReadsDirectly)
{
    FBO_GL_OR_SKIP();
    // The global switch and the attachment's own flag both ask for buffers, so the empty pool is
    // what forces the direct read.
    move_from_gpu_use_pbo = true;
    GOL::pbo_deinit();  // an empty pool
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 16;
    m->size_asked_y = 16;
    m->channel_nb = 4;
    m->attachments[0].bind_2d_asked = 2;
    m->attachments[0].on_cpu = true;
    m->attachments[0].on_cpu_use_pbo = true;
    render_colour(m, 0, 0, 1, 1);
    print_probe probe;
    leave_current();
    EXPECT_TRUE(probe.has("could not allocate pbo for color attachment 0"));
    // The direct read hands over the frame in the same leave, without the delay of one leave that
    // the buffers bring.
    EXPECT_TRUE(all_pixels(bind_img_2d->img_at(2), {BLUE.r, BLUE.g, BLUE.b, BLUE.a}));
}

// The failure line names the attachment's place in attach order: the third
// attachment, attached alone, is the first one read.
TEST_F(FboReadbackTest, NoBufferLineNamesTheAttachOrder)
{
    FBO_GL_OR_SKIP();
    move_from_gpu_use_pbo = true;
    GOL::pbo_deinit();
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 16;
    m->size_asked_y = 16;
    m->channel_nb = 4;
    for (fbo_attachment& a : m->attachments)
        a.active = false;
    m->attachments[2].active = true;
    m->attachments[2].bind_2d_asked = 2;
    m->attachments[2].on_cpu = true;
    m->attachments[2].on_cpu_use_pbo = true;
    render_colour(m, 0, 1, 0, 1);
    print_probe probe;
    leave_current();
    EXPECT_TRUE(probe.has("could not allocate pbo for color attachment 0"));
    EXPECT_FALSE(probe.has("could not allocate pbo for color attachment 2"));
    // The number in the printed line is only a place in the order; the pixels still go to the slot
    // this attachment asked for.
    EXPECT_TRUE(all_pixels(bind_img_2d->img_at(2), {GREEN.r, GREEN.g, GREEN.b, GREEN.a}));
}

TEST_F(FboReadbackTest, DepthReadBack)
{
    FBO_GL_OR_SKIP();
    // The direct read uses depth that is not a texture; the read through buffers uses a depth
    // texture and needs a second leave before anything is handed over.
    for (bool through_buffers : {false, true}) {
        move_from_gpu_use_pbo = true;
        c_fbo* m = new_module();
        m->_active = 1;
        m->size_asked_x = 16;
        m->size_asked_y = 8;
        m->attachments[0].bind_2d_asked = 1;
        m->depth_use = true;
        m->depth_format = 2;  // 32-bit float depth
        m->depth_as_texture = through_buffers;
        m->depth_bind_2d_asked = 7;
        m->depth_on_cpu = true;
        m->depth_on_cpu_use_pbo = through_buffers;
        // A depth clear writes nothing while the depth mask is off. The mask is set by a plain GL
        // call, so the cached state is set with it to keep the two in agreement.
        qgl::glDepthMask(GL_TRUE);
        GOL::state_cache.depth_mask = true;
        const int rounds = through_buffers ? 2 : 1;
        // Both values are exact in binary floating point, so the compare below needs no tolerance.
        const float depths[2] = {0.25f, 0.75f};
        for (int r = 0; r < rounds; r++) {
            fbo::update(m);
            m->draw();
            // The clear has to fall between the draw and the leave, while the module's frame
            // buffer is the target.
            qgl::glClearDepth(depths[r]);
            qgl::glClear(GL_DEPTH_BUFFER_BIT);
            leave_current();
        }
        c_img_2d* image = bind_img_2d->img_at(7);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format, qvk::DEPTH_32);
        ASSERT_NE(image->data, nullptr);
        const float* values = reinterpret_cast<const float*>(image->data);
        // 0.25 is right for both passes. The direct read hands over its only frame; through
        // buffers the second leave hands over the first frame, and 0.75 is still waiting.
        for (INT32 i = 0; i < 16 * 8; i++)
            ASSERT_EQ(values[i], 0.25f) << "pixel " << i << (through_buffers ? " through buffers" : "");
        if (through_buffers) {
            EXPECT_EQ(GOL::fbo_outputs.depth, 7);
            EXPECT_GE(m->depth_pbo[0], 0);
            EXPECT_GE(m->depth_pbo[1], 0);
        }
        destroy(m);
    }
}

// The pack-buffer pairs that a module's read-back took go back to the pool
// with the module, the pool's first slot among them.
TEST_F(FboReadbackTest, ReadBackBuffersGoBackWithTheModule)
{
    FBO_GL_OR_SKIP();
    ASSERT_TRUE(GOL::b_pbo_can);
    struct read_case {
        const char* what;
        bool depth;
    };
    const read_case cases[] = {{"colour", false}, {"depth", true}};
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        move_from_gpu_use_pbo = true;
        // Counted before the module exists. The pair should lower it by two after one leave, and
        // the destroy should bring it back to this number.
        const INT32 free_before = GOL::pbo_free_nb;
        c_fbo* m = new_module();
        m->_active = 1;
        m->size_asked_x = 16;
        m->size_asked_y = 8;
        m->attachments[0].bind_2d_asked = 1;
        // Exactly one of colour and depth is read back in each case, so a single pair is taken and
        // the expected drop is 2, not 4.
        m->attachments[0].on_cpu = !c.depth;
        m->attachments[0].on_cpu_use_pbo = !c.depth;
        m->depth_use = c.depth;
        m->depth_as_texture = c.depth;
        m->depth_format = 2;
        m->depth_bind_2d_asked = 7;
        m->depth_on_cpu = c.depth;
        m->depth_on_cpu_use_pbo = c.depth;
        render_colour(m, 1, 0, 0, 1);
        leave_current();
        const INT32* pair = c.depth ? m->depth_pbo : m->attachments[0].pbo;
        // Copied out before the destroy, because the pointer leads into the module, which is gone
        // when the slots are checked.
        const INT32 held[2] = {pair[0], pair[1]};
        ASSERT_GE(held[0], 0);
        ASSERT_GE(held[1], 0);
        // One of the pair has to be slot 0, or the case would prove less: a release that took 0 to
        // mean "no buffer" would keep just that slot.
        EXPECT_TRUE(held[0] == 0 || held[1] == 0) << "the pool hands out its first free slots";
        EXPECT_EQ(GOL::pbo_free_nb, free_before - 2);
        destroy(m);
        for (INT32 slot : held)
            EXPECT_TRUE(GOL::pbo_slot_free(slot)) << "slot " << slot;
        EXPECT_EQ(GOL::pbo_free_nb, free_before);
    }
}

TEST_F(FboReadbackTest, FiltersAndMipmapsWithoutDirectStateAccess)
{
    FBO_GL_OR_SKIP();
    GOL::direct_state_access_use = false;
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 64;
    m->size_asked_y = 64;
    m->attachments[0].bind_2d_asked = 4;
    render_colour(m, 1, 0, 0, 1);
    // Slot 9 stands for whatever the caller had bound. It is bound after the drawing, so only the
    // leave can disturb it.
    c_tex2d::bind_slot(9);
    // Nothing asked: no texture binding changes.
    {
        gl_fake counting;
        leave_current();
        EXPECT_EQ(qgl::call_count(entry::glBindTexture), 0u);
        EXPECT_EQ(qgl::call_count(entry::glTexParameteri), 0u);
    }
    EXPECT_EQ(GOL::texture_unit_cur->bind_2d, 9);

    // A filter asked: the slot is bound for it, then slot 9 again.
    m->attachments[0].minification = 1;  // "Nearest"
    m->attachments[0].magnification = 2;  // "Linear"
    render_colour(m, 1, 0, 0, 1);
    c_tex2d::bind_slot(9);
    leave_current();
    EXPECT_EQ(GOL::texture_unit_cur->bind_2d, 9);
    // glGetTexParameteriv answers for the bound texture, so the module's slot has to be bound
    // before the filters are asked for.
    c_tex2d::bind_slot(4);
    // Neither filter constant is 0, so a query that wrote nothing would fail the checks below.
    GLint min = 0, mag = 0;
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(min, GL_NEAREST);
    EXPECT_EQ(mag, GL_LINEAR);

    // Mipmaps, when the 2D mipmap generation is on.
    GOL::texture_2d_mipmap_generate = true;
    // The setting alone is not what the texture code reads; the refresh carries it into
    // c_tex2d_base::mipmap_generate, which the next line checks.
    GOL::tex_filter_state_refresh();
    ASSERT_TRUE(c_tex2d_base::mipmap_generate);
    m->attachments[0].mipmap_generate = true;
    render_colour(m, 0, 1, 0, 1);
    leave_current();
    c_tex2d::bind_slot(4);
    GLint level_1 = 0;
    qgl::glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level_1);
    // Level 1 is half of the 64-pixel base. A level that was never made reports a width of 0.
    EXPECT_EQ(level_1, 32);
}

TEST_F(FboReadbackTest, FiltersWithDirectStateAccess)
{
    FBO_GL_OR_SKIP();
    if (!qgl::is_loaded(entry::glTextureParameteri))
        GTEST_SKIP() << "no direct state access on this context";
    GOL::direct_state_access_use = true;
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 32;
    m->size_asked_y = 32;
    m->attachments[0].bind_2d_asked = 6;
    // Only the minification filter is asked for, which is why a single parameter call is expected
    // below.
    m->attachments[0].minification = 1;
    render_colour(m, 1, 0, 0, 1);
    c_tex2d::bind_slot(2);
    {
        gl_fake counting;
        leave_current();
        // Direct state access names the texture in the call itself, so there is no binding to
        // change and none to put back.
        EXPECT_EQ(qgl::call_count(entry::glBindTexture), 0u);
        EXPECT_EQ(qgl::call_count(entry::glTextureParameteri), 1u);
    }
    EXPECT_EQ(GOL::texture_unit_cur->bind_2d, 2);
    c_tex2d::bind_slot(6);
    GLint min = 0;
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(min, GL_NEAREST);
}

TEST_F(FboReadbackTest, LeaveWhileUnusableDoesNothing)
{
    FBO_GL_OR_SKIP();
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 16;
    m->size_asked_y = 16;
    // With a read-back asked for, a leave that did its work would have to issue GL calls, so a
    // count of zero says something.
    m->attachments[0].on_cpu = true;
    render_colour(m, 1, 0, 0, 1);
    // Turned off only after the drawing, so the module is current and its frame buffer bound when
    // the leave is refused.
    GOL::fbo_allow = false;
    {
        gl_fake counting;
        fbo::leave();
        EXPECT_EQ(qgl::total_calls(), 0u);
    }
    // No slot has been entered in the output table, and the module's frame buffer is still the
    // bound one: the refused leave changed neither.
    EXPECT_EQ(GOL::fbo_outputs.color[0], -42);
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, m->id);
    // Allowed again so that the module can be left in the ordinary way before the second half.
    GOL::fbo_allow = true;

    // No current module: only the window is bound.
    leave_current();
    // Bound by hand, because the leave above has already gone back to the window and there would
    // be nothing to undo.
    GOL::bind_framebuffer(m->id);
    {
        gl_fake counting;
        fbo::leave();
        EXPECT_EQ(qgl::call_count(entry::glBindFramebuffer), 1u);
        EXPECT_EQ(qgl::call_count(entry::glReadPixels), 0u);
    }
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, 0);
}

// The pool as the running program makes it: the texture-stream master
// created by the preferences' start, its rows loaded from its file, the
// frame start's step allocating the pool once; a read-back through pixel
// buffers then hands over the drawn pixels one leave behind.
TEST_F(FboReadbackTest, PoolFromTheTextureStreamMasterRows)
{
    c_root::pref_node();
    video_pref_masters_plug();
    c_pref::init_masters();  // before the GL start, as in the program
    c_texture_flux_master* master = c_texture_flux_master::instance;
    ASSERT_NE(master, nullptr);
    // Placed after the checks on the master, so those still run where no GL context can be had.
    FBO_GL_OR_SKIP();
    ASSERT_TRUE(GOL::b_pbo_can);
    GOL::pbo_deinit();  // no pool until the master asks for one

    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qvk_flux_rows_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = std::string(pattern) + "/rows";
    {
        std::ofstream out(base + ".tex_flux_master");
        out << "texture_flux_master ( Version 0 )\n\t{\n\tpbo_use = ON ;\n\tpbo_requested_nb = 3 ;\n"
               "\tpbo_use_several = ON ;\n\tmove_from_gpu_use_pbo = ON ;\n\tmove_from_gpu_bgr = OFF ;\n\t}\n";
    }
    // The loader is given the name without its extension, while the file written above carries it.
    ASSERT_EQ(c_obj_ui::load_from_file(master, base.c_str()), 0);
    EXPECT_TRUE(master->pbo_use);
    EXPECT_EQ(master->pbo_requested_nb, 3);
    std::filesystem::remove_all(pattern);
    // These are the globals the read-back code looks at, so loading the rows has to reach them as
    // well as the master's own fields.
    EXPECT_TRUE(move_from_gpu_use_pbo);
    EXPECT_FALSE(move_from_gpu_bgr);

    texture_flux_frame_update();
    EXPECT_EQ(GOL::pbo_slot_nb(), 3u);
    // A larger request after the pool exists has no effect: the count stays at 3, which is still
    // enough for the one pair taken below.
    master->pbo_requested_nb = 5;
    texture_flux_frame_update();
    EXPECT_EQ(GOL::pbo_slot_nb(), 3u) << "allocated once per run";

    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 16;
    m->size_asked_y = 8;
    m->channel_nb = 4;
    m->attachments[0].bind_2d_asked = 1;
    m->attachments[0].on_cpu = true;
    m->attachments[0].on_cpu_use_pbo = true;
    render_colour(m, unit(ODD.r), unit(ODD.g), unit(ODD.b), unit(ODD.a));
    leave_current();
    // Black replaces the first colour, so finding that colour in the image afterwards proves it
    // came from the earlier leave's buffer and not from a direct read.
    render_colour(m, 0, 0, 0, 1);
    {
        gl_fake counting;
        leave_current();
        EXPECT_EQ(maps(), 1u);
    }
    EXPECT_TRUE(all_pixels(bind_img_2d->img_at(1), {ODD.r, ODD.g, ODD.b, ODD.a}));
    EXPECT_GE(m->attachments[0].pbo[0], 0);
    EXPECT_GE(m->attachments[0].pbo[1], 0);
}
