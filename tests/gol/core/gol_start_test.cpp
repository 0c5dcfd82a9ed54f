// GL start on Mesa's software renderer, the default state, flush and
// finish, frame-buffer binding, GPU memory figures and the GL name helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/print.h"
#include "base/print_probe.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"

namespace {

// Prefix of the layer's ordinary print lines. Some tests compare whole captured lines with it, so
// it has to match the printed text to the character, spaces included.
const std::string PLAIN = "# OpenGL : ";
const std::string BAD = "# Bad NewS ---> # OpenGL : ";
const std::string ERR = "!!! ERR-> # OpenGL : ";

bool has(const std::vector<GLenum>& list, GLenum value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The layer keeps its switches and shadows in globals, which outlive a test. TearDown therefore
// puts the ones listed back to fixed values, not to saved ones. A test that changes other globals,
// such as the flush and finish flags or the buffer counters, resets them itself at its end.
class GolStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GOL::error_check = false;
        GOL::fbo_verbose = false;
        // A fresh shadow record: a binding remembered from an earlier test could equal the one
        // asked for here, and the call expected by the test would then be dropped.
        GOL::state_cache = GOL::state_cache_rec();
    }
    void TearDown() override
    {
        GOL::fbo_verbose = false;
        GOL::line_force = false;
        GOL::fog_allow = true;
        GOL::logic_op_allow = true;
        GOL::dither_use = true;
        GOL::opengl_memory_allow = false;
        GOL::b_memory_info_can = false;
        GOL::memory_info_kind = 0;
        GOL::state_cache = GOL::state_cache_rec();
    }
};

void APIENTRY ignore_bind(GLenum, GLuint) {}
void APIENTRY ignore_void() {}
// What the faked glGenLists returns. GL uses 0 there to report failure, so 0 plays the failing
// driver and another value plays the first name of a range.
GLuint gen_lists_answer = 0;
GLuint APIENTRY gen_lists_fake(GLsizei)
{
    return gen_lists_answer;
}
GLuint gen_buffers_answer = 0;
// Hands out consecutive names: an answer of 20 with n = 3 gives 20, 21, 22. An answer of 0 stands
// for failure and fills the array with zeros; plain addition would give 0, 1, 2 and make the later
// entries look like valid names.
void APIENTRY gen_buffers_fake(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; i++)
        names[i] = gen_buffers_answer ? gen_buffers_answer + (GLuint)i : 0;
}
void APIENTRY delete_buffers_fake(GLsizei, const GLuint*) {}

}  // namespace

TEST_F(GolStartTest, BindFramebufferSkipsTheSameName)
{
    gl_fake gl;
    qgl::table.glBindFramebuffer = &ignore_bind;
    // The first call differs from the fresh shadow and is sent. The second finds 5 already
    // recorded and is dropped, so the count stays at 1.
    GOL::bind_framebuffer(5);
    GOL::bind_framebuffer(5);
    EXPECT_EQ(qgl::call_count(qgl::entry::glBindFramebuffer), 1u);
    GOL::fbo_verbose = true;
    {
        // Each probe lives in its own block, because the whole list of captured lines is compared
        // and must hold only the lines of that block.
        print_probe probe;
        GOL::bind_framebuffer(5);
        EXPECT_EQ(probe.lines(), std::vector<std::string>{PLAIN + "GOL try to bind again FBO cur 5"});
        EXPECT_EQ(qgl::call_count(qgl::entry::glBindFramebuffer), 1u);
    }
    {
        print_probe probe;
        // Binding 0 is reported as an unbind but is sent like any other change: one call so far
        // plus these two makes 3.
        GOL::bind_framebuffer(0);
        GOL::bind_framebuffer(9);
        EXPECT_EQ(probe.lines(), (std::vector<std::string>{PLAIN + "GOL unbind FBO", PLAIN + "GOL bind FBO 9"}));
        EXPECT_EQ(qgl::call_count(qgl::entry::glBindFramebuffer), 3u);
    }
    // Forced: the next bind is sent whatever was bound.
    GOL::state_cache.framebuffer_bound = GOL::FRAMEBUFFER_FORCE;
    // 9 is still bound from the block above, so without the force value this call would be dropped
    // and the count would stay at 3.
    GOL::bind_framebuffer(9);
    EXPECT_EQ(qgl::call_count(qgl::entry::glBindFramebuffer), 4u);
}

TEST_F(GolStartTest, FlushFinishFollowThePreferences)
{
    // Three preferences, then the calls expected. In flush_finish() the flush follows flush_allow
    // alone, while glFinish needs both finish_allow and finish_force. finish_if_allowed() ignores
    // the force flag: the first row (false, true, false) gives no call from flush_finish() but one
    // glFinish from finish_if_allowed().
    const struct {
        bool flush, finish, force;
        unsigned flushes, finishes, finishes_if_allowed;
    } cases[] = {
        {false, true, false, 0, 0, 1}, {true, true, true, 1, 1, 1}, {true, false, true, 1, 0, 0},
        {false, false, false, 0, 0, 0}, {true, true, false, 1, 0, 1},
    };
    for (const auto& c : cases) {
        gl_fake gl;
        qgl::table.glFlush = &ignore_void;
        qgl::table.glFinish = &ignore_void;
        GOL::flush_allow = c.flush;
        GOL::finish_allow = c.finish;
        GOL::finish_force = c.force;
        GOL::flush_finish();
        EXPECT_EQ(qgl::call_count(qgl::entry::glFlush), c.flushes);
        EXPECT_EQ(qgl::call_count(qgl::entry::glFinish), c.finishes);
        // Without this the glFlush and glFinish calls of flush_finish() would be added to those of
        // finish_if_allowed(), which is to send no flush at all.
        qgl::reset_counts();
        GOL::finish_if_allowed();
        EXPECT_EQ(qgl::call_count(qgl::entry::glFinish), c.finishes_if_allowed);
        EXPECT_EQ(qgl::call_count(qgl::entry::glFlush), 0u);
    }
    // TearDown does not touch these three flags, and the last row leaves finish_force off.
    GOL::flush_allow = GOL::finish_allow = GOL::finish_force = true;
}

TEST_F(GolStartTest, GpuMemoryFigures)
{
    using namespace GOL;
    gl_fake gl;
    // The driver answers in KiB and the layer keeps MiB: 4194304 / 1024 = 4096. The free figure
    // 1049599 is one short of 1025 * 1024, so it shows that the division drops the fraction and
    // gives 1024.
    gl.integer(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, {4194304});
    gl.integer(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, {1049599});
    // One query, four values: free memory, largest free block, free auxiliary memory, largest free
    // auxiliary block. Divided by 1024 and cut they give 2, 2, 1 and 0; 3071 and 1023 lie just
    // below the next whole MiB.
    gl.integer(GL_TEXTURE_FREE_MEMORY_ATI, {2048, 3071, 1024, 1023});
    // -1 cannot come from a reading, so finding it again later proves that the update wrote
    // nothing.
    opengl_memory_total_MiB = opengl_memory_free_MiB = -1;
    // Not allowed, or not offered: nothing changes.
    b_memory_info_can = true;
    memory_info_kind = 2;
    opengl_memory_allow = false;
    gpu_memory_update();
    EXPECT_FLOAT_EQ(opengl_memory_total_MiB, -1);
    // The two conditions are tried one at a time, each with the other fulfilled, so either of them
    // alone has to stop the update.
    opengl_memory_allow = true;
    b_memory_info_can = false;
    gpu_memory_update();
    EXPECT_FLOAT_EQ(opengl_memory_total_MiB, -1);

    b_memory_info_can = true;
    gpu_memory_update();
    EXPECT_FLOAT_EQ(opengl_memory_total_MiB, 4096);
    EXPECT_FLOAT_EQ(opengl_memory_free_MiB, 1024);  // rounded toward zero
    EXPECT_FLOAT_EQ(opengl_memory_free_largest_MiB, 0);
    EXPECT_FLOAT_EQ(opengl_memory_auxiliary_free_MiB, 0);

    // The same update now takes the other query. Free memory goes from 1024 to 2, which shows that
    // the figure was read anew and not left over from kind 2.
    memory_info_kind = 1;
    gpu_memory_update();
    EXPECT_FLOAT_EQ(opengl_memory_free_MiB, 2);
    EXPECT_FLOAT_EQ(opengl_memory_free_largest_MiB, 2);
    EXPECT_FLOAT_EQ(opengl_memory_auxiliary_free_MiB, 1);
    EXPECT_FLOAT_EQ(opengl_memory_auxiliary_free_largest_MiB, 0);
    // No total query for this kind: the total keeps its value.
    EXPECT_FLOAT_EQ(opengl_memory_total_MiB, 4096);
    // These figures are globals that TearDown leaves alone.
    opengl_memory_total_MiB = opengl_memory_free_MiB = opengl_memory_free_largest_MiB = 0;
    opengl_memory_auxiliary_free_MiB = opengl_memory_auxiliary_free_largest_MiB = 0;
}

TEST_F(GolStartTest, MemoryInfoKind)
{
    // Extension lists and the kind expected from them. The first row offers both memory
    // extensions, and the ATI one has to win; the last offers neither, which gives kind 0 and
    // memory figures marked as not available.
    const struct {
        std::vector<std::string> extensions;
        INT32 kind;
    } cases[] = {
        {{"GL_ATI_meminfo", "GL_NVX_gpu_memory_info"}, 1},
        {{"GL_NVX_gpu_memory_info"}, 2},
        {{"GL_ARB_multitexture"}, 0},
    };
    for (const auto& c : cases) {
        gl_fake gl;
        GOL::OS::gl_version_3_0 = true;
        gl.extensions(c.extensions);
        // 8388608 KiB are 8192 MiB. The fake would answer this query in each row, but only kind 2
        // asks it, so the total stays 0 for the others.
        gl.integer(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, {8388608});
        GOL::opengl_memory_allow = true;
        // Cleared in each round: the kind 2 row leaves 8192 behind, and the kind 0 row after it
        // expects 0.
        GOL::opengl_memory_total_MiB = 0;
        GOL::check_memory_info();
        EXPECT_EQ(GOL::memory_info_kind, c.kind);
        EXPECT_EQ(GOL::b_memory_info_can, c.kind != 0);
        // The figures are read at once.
        EXPECT_FLOAT_EQ(GOL::opengl_memory_total_MiB, c.kind == 2 ? 8192.0f : 0.0f);
    }
    GOL::opengl_memory_total_MiB = 0;
}

TEST_F(GolStartTest, NameHelpers)
{
    using namespace GOL;
    gl_fake gl;
    qgl::table.glGenBuffers = &gen_buffers_fake;
    qgl::table.glDeleteBuffers = &delete_buffers_fake;
    qgl::table.glGenLists = &gen_lists_fake;
    // The counters are global and the checks below use absolute values, so they have to start from
    // 0.
    buffer_nb_current = buffer_nb_generated = 0;

    // gen_buffer() takes a variable that must hold 0. A value other than 0 may be the name of a
    // live buffer, and overwriting it would lose that name, so the call is refused with a message:
    // the 3 stays, GL is not asked and nothing is counted.
    GLuint name = 3;
    {
        print_probe probe;
        gen_buffer(&name);
        EXPECT_TRUE(probe.has("!!! ERR-> ask to generate a buffer id from a non zero value"));
        EXPECT_EQ(name, 3u);
        EXPECT_EQ(qgl::call_count(qgl::entry::glGenBuffers), 0u);
        EXPECT_EQ(buffer_nb_current, 0);
    }
    name = 0;
    gen_buffers_answer = 11;
    gen_buffer(&name);
    EXPECT_EQ(name, 11u);
    EXPECT_EQ(buffer_nb_current, 1);
    EXPECT_EQ(buffer_nb_generated, 1);
    {
        // A separate variable, since name still holds 11 and is needed for the deletion below.
        // When GL hands back 0 the error is printed and neither counter moves.
        GLuint failed = 0;
        gen_buffers_answer = 0;
        print_probe probe;
        gen_buffer(&failed);
        EXPECT_TRUE(probe.has(
            "!!! ERR-> GOL did not generates a buffer, Should not happen: GOL not reliable from here"));
        EXPECT_EQ(buffer_nb_current, 1);
        EXPECT_EQ(buffer_nb_generated, 1);
    }
    // The counters grow by the number of names, not by the number of calls: 1 + 3 = 4. The fake
    // answers 20, 21, 22, so the last entry proves that the whole array was filled.
    GLuint several[3] = {0, 0, 0};
    gen_buffers_answer = 20;
    gen_buffers(3, several);
    EXPECT_EQ(several[2], 22u);
    EXPECT_EQ(buffer_nb_current, 4);
    EXPECT_EQ(buffer_nb_generated, 4);
    // Deletion goes through a pointer so that the caller's variable can be set to 0. That makes a
    // second deletion of the same variable harmless, as tried next.
    delete_buffer(&name);
    EXPECT_EQ(name, 0u);
    EXPECT_EQ(buffer_nb_current, 3);
    // Name 0 is no buffer: no GL call, no count.
    const UINT64 deletes = qgl::call_count(qgl::entry::glDeleteBuffers);
    delete_buffer(&name);
    EXPECT_EQ(buffer_nb_current, 3);
    EXPECT_EQ(qgl::call_count(qgl::entry::glDeleteBuffers), deletes);
    buffer_nb_current = buffer_nb_generated = 0;

    // A 0 from glGenLists is passed on to the caller as well as reported, so callers can test the
    // result. On success the result is the first name of the range.
    gen_lists_answer = 0;
    {
        print_probe probe;
        EXPECT_EQ(gen_lists(2), 0u);
        EXPECT_TRUE(probe.has("!!! ERR-> glGenLists() didn't generate list"));
    }
    gen_lists_answer = 40;
    EXPECT_EQ(gen_lists(2), 40u);
}

TEST_F(GolStartTest, LightSwitch)
{
    // A known start value, as the order of the two messages depends on it: the first toggle has to
    // report Off, the second On.
    GOL::light_allow = true;
    print_probe probe;
    GOL::toggle_light_allow();
    EXPECT_FALSE(GOL::light_allow);
    GOL::toggle_light_allow();
    EXPECT_TRUE(GOL::light_allow);
    EXPECT_EQ(probe.lines(),
              (std::vector<std::string>{"# Switch Light_Allow to Off.", "# Switch Light_Allow to On."}));
}

// The start on Mesa's software renderer: report, limits, checks, client state.
TEST_F(GolStartTest, InitOnRealContext)
{
    gl_test_context ctx(32, 32);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::OS::init_pending = true;
    GOL::OS::init();
    // Created after the loader's init, so that the lines captured are those of GOL::init() alone.
    print_probe probe;
    GOL::init();
    EXPECT_TRUE(probe.has(PLAIN + "Using GLEW " + GOL::OS::loader_version()));
    EXPECT_EQ(probe.count("################## Open GL Context ##################"), 2);
    EXPECT_TRUE(probe.has(PLAIN + "Vendor   : " + GOL::get_vendor()));
    EXPECT_TRUE(probe.has(PLAIN + "Renderer : " + GOL::get_renderer()));
    EXPECT_TRUE(probe.has(PLAIN + "Profile  : " + GOL::get_profile()));
    EXPECT_TRUE(probe.has(PLAIN + "\tRED\tGREEN\tBLUE\tALPHA\tDEPTH\tINDEX\tSTENCIL"));
    EXPECT_EQ(GOL::bit_nb_red, 8);
    EXPECT_EQ(GOL::bit_nb_depth, 24);
    EXPECT_EQ(GOL::bit_nb_stencil, 8);
    // The alpha depth is not fixed by the test; only the agreement between the flag and the bit
    // count is checked.
    EXPECT_EQ(GOL::alpha_present, GOL::bit_nb_alpha > 0);
    // Mesa's compatibility contexts have frame buffer objects and VAOs.
    EXPECT_TRUE(GOL::fbo_can);
    EXPECT_TRUE(probe.has(PLAIN + "FBO can use"));
    EXPECT_TRUE(probe.has(PLAIN + "Automatic generation of MipMap possible"));
    EXPECT_GE(GOL::fbo_color_attachment_nb_max, 1);
    // The shadow has to say 0 when init is done. The bind_framebuffer(0) further down relies on it
    // to be dropped.
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, 0);
    EXPECT_TRUE(GOL::VAO_can);
    // Limits differ between Mesa builds, so they are only required to be positive, and the printed
    // line is compared with the variable instead of a fixed number.
    EXPECT_GT(GOL::texture_size_max, 0);
    EXPECT_TRUE(probe.has(PLAIN + "Texture Max Size : " + std::to_string(GOL::texture_size_max)));
    EXPECT_TRUE(probe.has(PLAIN + "preferred pixel read type : "));
    EXPECT_GT(GOL::viewport_max_x, 0);
    EXPECT_GT(GOL::viewport_max_y, 0);
    EXPECT_TRUE(probe.has(PLAIN + "Viewport max dimension : " + std::to_string(GOL::viewport_max_x) + "x" +
                          std::to_string(GOL::viewport_max_y)));
    // GL guarantees at least eight lights.
    EXPECT_GE(GOL::opengl_light_nb, 8);
    EXPECT_TRUE(probe.has(PLAIN + "Number of lights : " + std::to_string(GOL::opengl_light_nb)));
    EXPECT_TRUE(probe.has(PLAIN + "Shaders infos :"));
    EXPECT_TRUE(probe.has(PLAIN + "\tRecommended maximum vertex array Vertices : "));
    EXPECT_TRUE(probe.has(PLAIN + "Buffers : STEREO OFF DOUBLE ON ACCUM "));
    EXPECT_TRUE(probe.has(PLAIN + "\tGranularity : "));
    EXPECT_GT(GOL::point_size_max, 0.0f);
    EXPECT_GT(GOL::line_aliased_size_max, 0.0f);
    EXPECT_TRUE(probe.has(PLAIN + "Extensions : "));
    EXPECT_FALSE(probe.has("at begin of GOL::init()"));
    // Queries a GL does not know (Mesa has no colour matrix stack) are
    // reported once, after the report, while error checking is off.
    EXPECT_EQ(probe.count("GL Error in"), probe.count("GL Error in Starting : after print_implementation() : "));
    // Together with the equality above this leaves either no error line at all or a single one,
    // and that one carries the label of print_implementation(). An error from another step of the
    // start would break the equality.
    EXPECT_LE(probe.count("GL Error in"), 1);
    // The checks of the other parts of the layer ran: pixel buffers and
    // shaders are offered by a 4.5 compatibility context.
    EXPECT_EQ(GOL::b_pbo_can, GOL::is_version_reached(2, 1));
    EXPECT_EQ(GOL::shader_can, GOL::is_version_reached(2, 0));
    EXPECT_TRUE(probe.has(PLAIN + "preferred pixel read format : GL_RGBA"));
    // Mesa's software renderer reports no GPU memory.
    EXPECT_FALSE(GOL::b_memory_info_can);

    // Client state and the enables set last.
    EXPECT_TRUE(qgl::glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(qgl::glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(qgl::glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(qgl::glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(qgl::glIsEnabled(GL_AUTO_NORMAL));
    EXPECT_TRUE(GOL::state_cache.vertex_array);
    EXPECT_EQ(GOL::state_cache.list_base, -1);
    // glGetError returns a pending error flag, so this shows that init leaves none behind for the
    // caller to trip over.
    EXPECT_EQ(qgl::glGetError(), (GLenum)GL_NO_ERROR);

    // After the check, unbinding again sends nothing; binding something
    // else in between makes it send.
    gl_fake counter;
    GOL::bind_framebuffer(0);
    EXPECT_EQ(qgl::call_count(qgl::entry::glBindFramebuffer), 0u);
    GLuint fbo = GOL::gen_framebuffer();
    ASSERT_NE(fbo, 0u);
    // Two real changes, to the new name and back to 0, hence two calls. The frame buffer is then
    // deleted while it is not bound.
    GOL::bind_framebuffer((INT32)fbo);
    GOL::bind_framebuffer(0);
    EXPECT_EQ(qgl::call_count(qgl::entry::glBindFramebuffer), 2u);
    GOL::delete_framebuffer(fbo);
    GLuint rbo = GOL::gen_renderbuffer();
    ASSERT_NE(rbo, 0u);
    // Only the shadow is set, without a GL bind, to watch what the deletion does to it. GL drops
    // the binding of a deleted render buffer and may hand out the same name again; a shadow still
    // holding it would make the next bind of that name look unnecessary.
    GOL::state_cache.renderbuffer_bound = rbo;
    GOL::delete_renderbuffer(rbo);
    EXPECT_EQ(GOL::state_cache.renderbuffer_bound, 0u);
    EXPECT_EQ(qgl::glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GolStartTest, ResetStateOnRealContext)
{
    gl_test_context ctx(32, 32);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct reset_case {
        bool line_force, fog_allow, logic_op_allow, dither;
    };
    // The first row holds the values TearDown restores, the second the opposite of each, so both
    // outcomes of each switch are seen.
    const reset_case cases[] = {
        {false, true, true, true},
        {true, false, false, false},
    };
    for (const reset_case& c : cases) {
        SCOPED_TRACE(c.line_force);
        // Disturb the state first.
        qgl::glEnable(GL_DEPTH_TEST);
        // These calls go straight to GL and the shadows do not learn of them. In the second round
        // the shadows still describe the state after the first reset, so a reset that trusted them
        // would leave the disturbed values in place.
        qgl::glDisable(GL_BLEND);
        qgl::glEnable(GL_FOG);
        qgl::glEnable(GL_LIGHT3);
        qgl::glEnable(GL_CLIP_PLANE2);
        qgl::glLineWidth(3.0f);
        qgl::glFrontFace(GL_CW);
        GOL::line_force = c.line_force;
        GOL::fog_allow = c.fog_allow;
        GOL::logic_op_allow = c.logic_op_allow;
        GOL::dither_use = c.dither;
        // Created after the disturbing calls, so that the recorded enables and the glLogicOp count
        // belong to reset_state() only.
        gl_fake gl;
        gl.record_enables();
        GOL::reset_state();
        EXPECT_EQ(qgl::glGetError(), (GLenum)GL_NO_ERROR);

        EXPECT_FALSE(qgl::glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(qgl::glIsEnabled(GL_BLEND));
        EXPECT_FALSE(qgl::glIsEnabled(GL_LIGHT3));
        EXPECT_FALSE(qgl::glIsEnabled(GL_CLIP_PLANE2));
        EXPECT_EQ(qgl::glIsEnabled(GL_DITHER) == GL_TRUE, c.dither);
        EXPECT_TRUE(qgl::glIsEnabled(GL_CULL_FACE));
        // In a compatibility context GL_POLYGON_MODE returns two values, front and back, so a
        // single GLint would be overrun.
        GLint value[2] = {0, 0};
        qgl::glGetIntegerv(GL_POLYGON_MODE, value);
        EXPECT_EQ(value[0], c.line_force ? GL_LINE : GL_FILL);
        qgl::glGetIntegerv(GL_FRONT_FACE, value);
        EXPECT_EQ(value[0], GL_CCW);
        qgl::glGetIntegerv(GL_CULL_FACE_MODE, value);
        EXPECT_EQ(value[0], GL_BACK);
        GLfloat width = 0;
        qgl::glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_FLOAT_EQ(width, 1.0f);

        // Fog is touched only while allowed.
        EXPECT_EQ(has(gl.disabled, GL_FOG), c.fog_allow);
        // Fog was switched on above. Where it is not allowed the reset leaves it on, and the
        // shadow has to say so too, or a later switch would be judged against the wrong value.
        EXPECT_EQ(qgl::glIsEnabled(GL_FOG) == GL_TRUE, !c.fog_allow);
        EXPECT_TRUE(GOL::state_cache.fog_on == !c.fog_allow);
        EXPECT_EQ(qgl::call_count(qgl::entry::glLogicOp), c.logic_op_allow ? 1u : 0u);
        EXPECT_EQ(GOL::state_cache.logic_op, (GLenum)(c.logic_op_allow ? GL_COPY : GL_CLEAR));
        EXPECT_EQ(GOL::state_cache.color_material_mode, GOL::COLOR_MATERIAL_UNKNOWN);
        EXPECT_EQ(GOL::state_cache.polygon_mode_front, (GLenum)(c.line_force ? GL_LINE : GL_FILL));
        EXPECT_EQ(GOL::state_cache.cull_face_mode, (GLenum)GL_BACK);
        for (UINT8 light : GOL::state_cache.lights)
            EXPECT_EQ(light, 0);
        // Needed after the second row, where the reset left fog on.
        qgl::glDisable(GL_FOG);
    }
}

// Draw after a reset: the state the program starts from renders as expected.
TEST_F(GolStartTest, DrawAfterReset)
{
    gl_test_context ctx(32, 32);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::reset_state();
    qgl::glViewport(0, 0, 32, 32);
    // Blue background and yellow triangles: red is present only where something was drawn, blue
    // only where nothing was.
    qgl::glClearColor(0, 0, 1, 1);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    // The reset leaves blending on. With these factors the source simply replaces what is there,
    // so the pixels read back are exactly 255 or 0.
    qgl::glBlendFunc(GL_ONE, GL_ZERO);
    // With both matrices at identity the vertices are clip coordinates, and -1 to 1 spans the
    // whole 32x32 viewport.
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    // Counter-clockwise: front facing, kept by the back-face culling.
    qgl::glColor4f(1, 1, 0, 1);
    qgl::glBegin(GL_TRIANGLES);
    qgl::glVertex2f(-1, -1);
    qgl::glVertex2f(1, -1);
    qgl::glVertex2f(-1, 1);
    // Clockwise: culled.
    qgl::glVertex2f(1, 1);
    qgl::glVertex2f(1, -1);
    qgl::glVertex2f(-1, 1);
    qgl::glEnd();
    GOL::finish();
    unsigned char lower_left[4] = {0, 0, 0, 0};
    unsigned char upper_right[4] = {0, 0, 0, 0};
    // The triangles share the diagonal from upper left to lower right. Pixel (4, 4) lies well
    // inside the first and must be yellow; (28, 28) lies well inside the second and must still
    // show the blue background, because that one is culled.
    qgl::glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, lower_left);
    qgl::glReadPixels(28, 28, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, upper_right);
    EXPECT_EQ(lower_left[0], 255);
    EXPECT_EQ(lower_left[2], 0);
    EXPECT_EQ(upper_right[0], 0);
    EXPECT_EQ(upper_right[2], 255);
}

// The limit rows: the colour matrix stack depth only with the imaging
// subset; a core context asks none of the fixed-function rows (their
// queries would leave an error behind).
TEST_F(GolStartTest, LimitRowsFollowTheContext)
{
    const struct {
        bool core;
        std::vector<std::string> extensions;
        bool color_matrix;
        bool fixed_rows;
    } cases[] = {
        {false, {"GL_ARB_imaging"}, true, true},
        {false, {"GL_ARB_multitexture"}, false, true},
        {true, {"GL_ARB_imaging"}, false, false},
    };
    for (const auto& c : cases) {
        gl_fake gl;
        GOL::OS::gl_version_3_0 = true;
        GOL::OS::core_profile = c.core;
        gl.extensions(c.extensions);
        // The fake answers the colour matrix query in each row, so where the line is missing it
        // was left out because of the context or the extension list, not for want of a value.
        gl.integer(GL_MAX_COLOR_MATRIX_STACK_DEPTH, {10});
        gl.integer(GL_MAX_MODELVIEW_STACK_DEPTH, {32});
        gl.integer(GL_MAX_DRAW_BUFFERS, {8});
        print_probe probe;
        GOL::print_limits();
        EXPECT_EQ(probe.has(PLAIN + "Color Matrix Stack Depth : 10"), c.color_matrix) << c.core;
        EXPECT_EQ(probe.has(PLAIN + "Modelview Stack Depth : 32"), c.fixed_rows) << c.core;
        // Draw buffers exist in core contexts too, so this row is printed in each case.
        EXPECT_TRUE(probe.has(PLAIN + "Draw Buffers : 8")) << c.core;
    }
    // The last row leaves the core flag set, and TearDown does not clear it; later tests would be
    // taken for core contexts.
    GOL::OS::core_profile = false;
}
