// GL frame buffers and render buffers: the frame-buffer output table, the
// colour-attachment limit, the completeness names, binding through the GL
// layer, attach and detach with their redundant warnings, and the render
// buffer size limit; on Mesa's software renderer and through the dispatch
// table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/fbo.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"

namespace {

using qgl::entry;

// The code under test keeps its state in GOL globals that outlive a test, so the same defaults are
// written before and after each case. A case may then change a limit or leave a name in the cache
// without steering the next one.
class FboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GOL::error_check = false;
        GOL::fbo_verbose = false;
        // A later bind of a name the cache already holds sends nothing to GL. A name left from an
        // earlier context could therefore hide a bind that a new context needs.
        GOL::state_cache = GOL::state_cache_rec();
        // Makes the next render buffer ask GL for the maximum again; RenderBufferSizeLimit counts
        // on seeing exactly one such query.
        GOL::forget_renderbuffer_size_max();
        GOL::fbo_outputs_reset();
        GOL::fbo_color_attachment_max = GOL::FBO_COLOR_ATTACHMENT_LIMIT;
    }
    void TearDown() override
    {
        GOL::fbo_verbose = false;
        GOL::state_cache = GOL::state_cache_rec();
        GOL::forget_renderbuffer_size_max();
        GOL::fbo_outputs_reset();
        GOL::fbo_color_attachment_max = GOL::FBO_COLOR_ATTACHMENT_LIMIT;
        // ColourAttachmentLimitFromTheContext ends with -3 here, which a later limit update would
        // turn into 0 usable points.
        GOL::fbo_color_attachment_nb_max = 0;
    }

    // Gives a texture with storage but undefined contents. The caller owns the name and must
    // delete it, as a frame buffer it is attached to does not.
    static GLuint make_texture(int width, int height)
    {
        GLuint name = 0;
        qgl::glGenTextures(1, &name);
        qgl::glBindTexture(GL_TEXTURE_2D, name);
        qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // GL's default minifying filter wants a full mipmap chain, and only level 0 exists here.
        qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        qgl::glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    }
};

// A scripted attachment query: the type answered for every point.
GLint fake_attachment_type = GL_NONE;
// The target and the attachment point are ignored, and a query for anything but the type, the
// object name included, gets 0.
void APIENTRY fake_attachment_query(GLenum, GLenum, GLenum pname, GLint* params)
{
    *params = pname == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE ? fake_attachment_type : 0;
}
// These two swallow the detach calls so that no context is needed; the layer's counters still
// record that a call was made.
void APIENTRY ignore_framebuffer_texture(GLenum, GLenum, GLenum, GLuint, GLint) {}
void APIENTRY ignore_framebuffer_renderbuffer(GLenum, GLenum, GLenum, GLuint) {}

}  // namespace

// Outputs 0 to 7 read the colour entries, 16 the depth entry and 17 the stencil entry. The gap
// from 8 to 15 and whatever lies above 17 give FBO_OUTPUT_NONE, while a negative output falls back
// to colour 0, so -7 gives 100.
TEST_F(FboTest, OutputTableLookup)
{
    GOL::fbo_outputs_reset();
    // Each entry gets a different slot, so a lookup that reads the wrong entry shows up: output 7
    // must give 107 and nothing else.
    for (INT32 k = 0; k < 8; k++)
        GOL::fbo_output_set_color(k, 100 + k);
    GOL::fbo_output_set_depth(200);
    GOL::fbo_outputs.stencil = 300;
    struct {
        INT32 output;
        INT32 slot;
    } cases[] = {
        {-7, 100}, {0, 100}, {1, 101}, {7, 107}, {8, GOL::FBO_OUTPUT_NONE}, {15, GOL::FBO_OUTPUT_NONE},
        {16, 200}, {17, 300}, {18, GOL::FBO_OUTPUT_NONE}, {1000, GOL::FBO_OUTPUT_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GOL::fbo_output_lookup(c.output), c.slot) << "output " << c.output;

    // A valid output whose entry was not set since the reset answers the reset value itself, -42.
    GOL::fbo_outputs_reset();
    for (INT32 output : {0, 3, 7, 16, 17})
        EXPECT_EQ(GOL::fbo_output_lookup(output), -42) << "output " << output;
}

TEST_F(FboTest, OutputWriteOutsideTheColourEntriesIsRefused)
{
    print_probe probe;
    // 8 is one past the last colour entry and -1 one before the first. Each refused write prints
    // one line, hence the count of 2.
    GOL::fbo_output_set_color(8, 5);
    GOL::fbo_output_set_color(-1, 5);
    EXPECT_EQ(probe.count("GOL::fbo_output_set_color()"), 2);
    // Depth and stencil still hold the value from SetUp's reset, which shows that the refused
    // writes did not land in them.
    EXPECT_EQ(GOL::fbo_outputs.depth, -42);
    EXPECT_EQ(GOL::fbo_outputs.stencil, -42);
}

// fbo_color_attachment_nb_max is what the context reports and fbo_color_attachment_max is what the
// code uses. The update clamps the first into 0 to 8: 16 becomes 8 and -3 becomes 0.
TEST_F(FboTest, ColourAttachmentLimitFromTheContext)
{
    struct {
        INT32 context;
        INT32 used;
    } cases[] = {{0, 0}, {1, 1}, {4, 4}, {8, 8}, {16, 8}, {-3, 0}};
    EXPECT_EQ(GOL::fbo_color_attachment_max, 8);
    for (const auto& c : cases) {
        GOL::fbo_color_attachment_nb_max = c.context;
        GOL::fbo_color_attachment_max_update();
        EXPECT_EQ(GOL::fbo_color_attachment_max, c.used) << c.context;
    }
}

// GL_FRAMEBUFFER_COMPLETE is no error and has no name of its own, so it gets the same fallback
// text as an unknown value such as 0x1234.
TEST_F(FboTest, StatusNames)
{
    struct {
        GLenum status;
        const char* name;
    } cases[] = {
        {GL_FRAMEBUFFER_UNDEFINED, "GL_FRAMEBUFFER_UNDEFINED"},
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, "GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER, "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER, "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER"},
        {GL_FRAMEBUFFER_UNSUPPORTED, "GL_FRAMEBUFFER_UNSUPPORTED"},
        {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"},
        {GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS, "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS"},
        {GL_FRAMEBUFFER_COMPLETE, "Unknown Error"},
        {0x1234, "Unknown Error"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GOL::get_framebuffer_status_name(c.status), c.name);
}

// detach first asks GL what sits at the point and then picks the call by that type. The scripted
// query lets each type be tried, including ones a real driver would not report.
TEST_F(FboTest, DetachByAttachedType)
{
    gl_fake gl;
    qgl::table.glGetFramebufferAttachmentParameteriv = &fake_attachment_query;
    qgl::table.glFramebufferTexture2D = &ignore_framebuffer_texture;
    qgl::table.glFramebufferRenderbuffer = &ignore_framebuffer_renderbuffer;
    c_frame_buffer_object* fbo = nullptr;
    {
        // Construction on the stand-in GL: one name asked, bound and unbound.
        fbo = new c_frame_buffer_object();
        EXPECT_EQ(qgl::call_count(entry::glGenFramebuffers), 1u);
    }
    struct {
        GLint type;
        const char* line;  // expected error line, or null
        entry call;        // the detach call expected, or entry::count
    } cases[] = {
        {GL_NONE, nullptr, entry::count},
        {GL_FRAMEBUFFER_DEFAULT, "unbind_attachment error, we don't deal with GL_FRAMEBUFFER_DEFAULT", entry::count},
        {0x7777, "unbind_attachment error, unknown attached resource type", entry::count},
        // The name query answers 0: each detach also warns of a redundant bind.
        {GL_TEXTURE, "\tRedundant bind of texture ( id = 0 )", entry::glFramebufferTexture2D},
        {GL_RENDERBUFFER, "\tRedundant bind of Renderbuffer ( id = 0 )", entry::glFramebufferRenderbuffer},
    };
    for (const auto& c : cases) {
        // Must be set before detach, which reads the type through the scripted query.
        fake_attachment_type = c.type;
        // Counts and printed lines are taken afresh for each row, so a call or a warning of the
        // row before can't satisfy this one.
        qgl::reset_counts();
        print_probe probe;
        fbo->detach(GL_COLOR_ATTACHMENT0);
        if (c.line)
            EXPECT_TRUE(probe.has(c.line)) << c.type;
        else
            EXPECT_TRUE(probe.quiet()) << c.type;
        // The sum catches a detach through the wrong call: for the texture row a total of 1 with 1
        // texture call leaves 0 render buffer calls.
        const std::uint64_t detaches =
            qgl::call_count(entry::glFramebufferTexture2D) + qgl::call_count(entry::glFramebufferRenderbuffer);
        EXPECT_EQ(detaches, c.call == entry::count ? 0u : 1u) << c.type;
        if (c.call != entry::count) {
            EXPECT_EQ(qgl::call_count(c.call), 1u);
        }
        EXPECT_FALSE(fbo->is_complete());
    }
    // detach_all: every colour point up to the limit, then depth and stencil.
    fake_attachment_type = GL_NONE;
    // With a limit of 3 the points are colour 0, 1 and 2, then depth and stencil. Each is asked
    // once for its type, and GL_NONE ends it there without a name query, which makes 5.
    GOL::fbo_color_attachment_max = 3;
    qgl::reset_counts();
    fbo->detach_all();
    EXPECT_EQ(qgl::call_count(entry::glGetFramebufferAttachmentParameteriv), 5u);
    // Deleted while gl is still in scope: the destructor gives the name back to GL, and this test
    // has no context.
    delete fbo;
}

// The steps build on each other: the frame buffer stays bound from the direct bind on, and each
// attach or detach clears the complete state until check_valid sets it again.
TEST_F(FboTest, CompletenessAttachAndBindOnMesa)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Starts from the window in both GL and the cache, so the check after construction shows that
    // the constructor left the window bound.
    GOL::bind_framebuffer(0);
    c_frame_buffer_object fbo;
    ASSERT_NE(fbo.get_name(), 0u);
    // A generated name counts as a frame buffer only after its first bind, so this also proves
    // that the constructor bound it.
    EXPECT_TRUE(qgl::glIsFramebuffer(fbo.get_name()));
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, 0);
    EXPECT_FALSE(fbo.is_complete());

    // Not complete: bind gives the window.
    EXPECT_FALSE(fbo.bind());
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, 0);

    // Bound through the GL layer because fbo.bind() gives the window while the object is not
    // complete, and the checks and attaches below work on the bound frame buffer.
    GOL::bind_framebuffer((INT32)fbo.get_name());
    {
        print_probe probe;
        EXPECT_FALSE(fbo.check_valid());
        EXPECT_TRUE(probe.has("FBO internal id " + std::to_string(fbo.get_name()) +
                              " : GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"));
    }

    GLuint texture = make_texture(16, 8);
    {
        print_probe probe;
        fbo.attach_texture(GL_COLOR_ATTACHMENT0, texture);
        EXPECT_TRUE(probe.quiet());
    }
    // attached_name and attached_type are static and ask GL about the bound frame buffer, so the
    // answer belongs to fbo only while it is bound.
    EXPECT_EQ(c_frame_buffer_object::attached_name(GL_COLOR_ATTACHMENT0), texture);
    EXPECT_EQ(c_frame_buffer_object::attached_type(GL_COLOR_ATTACHMENT0), (UINT32)GL_TEXTURE);
    {
        print_probe probe;
        EXPECT_TRUE(fbo.check_valid());
        EXPECT_TRUE(probe.has("c_frame_buffer_object::check_valid() FBO " + std::to_string(fbo.get_name()) +
                              " : GL_FRAMEBUFFER_COMPLETE"));
    }

    // The same texture again: both warning lines, and the attach is done.
    {
        gl_fake counting;
        print_probe probe;
        fbo.attach_texture(GL_COLOR_ATTACHMENT0, texture);
        EXPECT_TRUE(probe.has("FBO " + std::to_string(fbo.get_name()) + " : Attach Texture PERFORMANCE WARNING"));
        EXPECT_TRUE(probe.has("\tRedundant bind of texture ( id = " + std::to_string(texture) + " )"));
        // The redundant attach is warned about but not skipped, and it clears the complete state
        // although nothing changed. Hence the check_valid that follows, without which bind would
        // give the window.
        EXPECT_EQ(qgl::call_count(entry::glFramebufferTexture2D), 1u);
        EXPECT_FALSE(fbo.is_complete());
    }
    EXPECT_TRUE(fbo.check_valid());

    // Complete: bind binds the name; a second bind sends nothing.
    GOL::bind_framebuffer(0);
    EXPECT_TRUE(fbo.bind());
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, (INT32)fbo.get_name());
    {
        gl_fake counting;
        GOL::fbo_verbose = true;
        print_probe probe;
        EXPECT_TRUE(fbo.bind());
        EXPECT_EQ(qgl::call_count(entry::glBindFramebuffer), 0u);
        EXPECT_TRUE(probe.has("GOL try to bind again FBO cur " + std::to_string(fbo.get_name())));
        // Turned off again so that the quiet checks further down see no verbose lines.
        GOL::fbo_verbose = false;
    }

    // A render buffer at the depth point, then the texture detached.
    c_render_buffer depth;
    // The same 16 by 8 size as the texture, so that the two attachments agree.
    ASSERT_TRUE(depth.storage(GL_DEPTH_COMPONENT24, 16, 8));
    fbo.attach_render_buffer(GL_DEPTH_ATTACHMENT, depth.get_name());
    EXPECT_EQ(c_frame_buffer_object::attached_type(GL_DEPTH_ATTACHMENT), (UINT32)GL_RENDERBUFFER);
    EXPECT_TRUE(fbo.check_valid());
    {
        print_probe probe;
        fbo.attach_render_buffer(GL_DEPTH_ATTACHMENT, depth.get_name());
        EXPECT_TRUE(probe.has("FBO " + std::to_string(fbo.get_name()) + " : attach_render_buffer PERFORMANCE WARNING"));
        EXPECT_TRUE(probe.has("\tRedundant bind of Renderbuffer ( id = " + std::to_string(depth.get_name()) + " )"));
    }
    {
        print_probe probe;
        // No redundant warning here, unlike in DetachByAttachedType: the attached names are not 0,
        // so binding 0 really changes each point.
        fbo.detach_all();
        EXPECT_TRUE(probe.quiet());
    }
    EXPECT_EQ(c_frame_buffer_object::attached_type(GL_COLOR_ATTACHMENT0), (UINT32)GL_NONE);
    EXPECT_EQ(c_frame_buffer_object::attached_type(GL_DEPTH_ATTACHMENT), (UINT32)GL_NONE);
    EXPECT_FALSE(fbo.is_complete());
    GOL::bind_framebuffer(0);
    qgl::glDeleteTextures(1, &texture);
    // GL keeps an error until it is asked for, so this covers the calls of the whole test.
    EXPECT_EQ(qgl::glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(FboTest, RenderBufferSizeLimit)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The real maximum is queried once, by the first render buffer.
    GLint real_max = 0;
    // Asked before the counting starts, so that it does not add to the one query expected below.
    qgl::glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &real_max);
    {
        gl_fake counting;
        c_render_buffer a;
        c_render_buffer b;
        EXPECT_EQ(qgl::call_count(entry::glGetIntegerv), 1u);
        EXPECT_EQ(qgl::call_count(entry::glGenRenderbuffers), 2u);
    }
    EXPECT_EQ(GOL::renderbuffer_size_max, real_max);

    // A small limit for the test: exactly the limit is allocated, one pixel
    // more in either direction is refused.
    GOL::renderbuffer_size_max = 32;
    // Built after the limit is set: a limit already known is kept, otherwise the real maximum
    // would replace 32 and the 33 rows would be allocated.
    c_render_buffer buffer;
    struct {
        INT32 width, height;
        bool allocated;
    } cases[] = {{32, 32, true}, {33, 32, false}, {32, 33, false}, {1, 1, true}};
    for (const auto& c : cases) {
        gl_fake counting;
        print_probe probe;
        EXPECT_EQ(buffer.storage(GL_RGBA8, c.width, c.height), c.allocated);
        // A refused size must not reach GL at all, beyond storage returning false.
        EXPECT_EQ(qgl::call_count(entry::glRenderbufferStorage), c.allocated ? 1u : 0u);
        const std::string line =
            "FBO Renderbuffer : Size too big ( " + std::to_string(c.width) + ", " + std::to_string(c.height) + " )";
        EXPECT_EQ(probe.has(line), !c.allocated);
    }
    EXPECT_EQ(GOL::state_cache.renderbuffer_bound, buffer.get_name());
    // The second storage of the same buffer sends no second bind.
    {
        gl_fake counting;
        buffer.storage(GL_RGBA8, 8, 8);
        EXPECT_EQ(qgl::call_count(entry::glBindRenderbuffer), 0u);
    }
}

TEST_F(FboTest, RenderBufferDeletionForgetsTheBinding)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GLuint name = 0;
    {
        c_render_buffer buffer;
        name = buffer.get_name();
        ASSERT_NE(name, 0u);
        // storage binds the buffer, which fills the cache and turns the generated name into a real
        // render buffer for glIsRenderbuffer.
        buffer.storage(GL_RGBA8, 4, 4);
        EXPECT_EQ(GOL::state_cache.renderbuffer_bound, name);
        EXPECT_TRUE(qgl::glIsRenderbuffer(name));
    }
    // GL may hand out a deleted name again. If the cache kept it, a new buffer with that number
    // would look bound already and its bind would be skipped.
    EXPECT_EQ(GOL::state_cache.renderbuffer_bound, 0u);
    EXPECT_FALSE(qgl::glIsRenderbuffer(name));
}

TEST_F(FboTest, DeletingTheBoundFrameBufferLeavesTheWindowBound)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GLuint name = 0;
    {
        c_frame_buffer_object fbo;
        name = fbo.get_name();
        // The object has no attachment, so its own bind() would give the window and the case would
        // not be reached.
        GOL::bind_framebuffer((INT32)name);
    }
    EXPECT_FALSE(qgl::glIsFramebuffer(name));
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, 0);
    // GL itself falls back to 0 when the bound frame buffer is deleted, and the cache must agree
    // with it. Starting at -1 makes a query that writes nothing fail the test.
    GLint bound = -1;
    qgl::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}
