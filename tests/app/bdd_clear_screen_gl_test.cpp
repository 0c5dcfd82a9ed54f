// The clear-screen module on a real context (Mesa under Xvfb), read back:
// the defaults clear to opaque black and depth 1; colour off fades with the
// trail quad; a trail time of 0 clears; "CUSTOM" with grey 0 is black; the
// stencil clear touches only the lowest bit and leaves the write mask at 1;
// viewport_only keeps what lies outside and leaves the scissor test off; a
// frame buffer object without depth gets no depth clear; the GL state the
// trail changes comes back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/print_probe.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/gl/gl_module_settings.h"
#include "gol/core/gol_state.h"
#include "app/fbo_test_env.h"

namespace {

// Side of the square viewport in pixels. The tests sample coordinates from 0 to 63, and the
// scissor box and the whole-image readback are laid out for this size, so a change here has to
// reach them too.
constexpr int SIZE = 64;

struct rgba8 {
    int r, g, b, a;
};

// Reads from whichever frame buffer is bound at the time, with the origin at the bottom left. The
// components are widened to int so that failure messages show them as numbers.
rgba8 pixel_at(int x, int y)
{
    unsigned char p[4] = {0, 0, 0, 0};
    qgl::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

float depth_at(int x, int y)
{
    // A failed read leaves the variable untouched, and -1 lies outside the depth range, so it
    // can't be mistaken for the expected 0.25 or 1.
    float d = -1;
    qgl::glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
}

int stencil_at(int x, int y)
{
    // After a failed read this stays 0, a value no test here expects: they look for 0xFF, 0xFE or
    // 0x01.
    unsigned char s = 0;
    qgl::glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
    return s;
}

// The whole target white, depth 0.25, every stencil bit set.
void fill_before()
{
    // The scissor test and the write masks limit what glClear reaches, so they are opened first.
    // With a stencil mask of 1, as the module leaves it, the 0xFF clear would set just the lowest
    // bit.
    qgl::glDisable(GL_SCISSOR_TEST);
    qgl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    qgl::glDepthMask(GL_TRUE);
    qgl::glStencilMask(0xFF);
    qgl::glClearColor(1, 1, 1, 1);
    qgl::glClearDepth(0.25);
    qgl::glClearStencil(0xFF);
    qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The qgl calls above go straight to GL, so the cached copies of the same state are brought in
    // line by hand.
    GOL::state_cache.scissor_test = false;
    GOL::state_cache.depth_mask = true;
    for (bool& m : GOL::state_cache.color_mask)
        m = true;
}

// The scissor box the module tree's viewport gives: the middle of the window.
void scissor_middle()
{
    // Covers 16 to 47 on both axes, so 15 and 48 are the nearest coordinates outside it.
    qgl::glScissor(16, 16, 32, 32);
}

// The module reads global switches and a static hook, which would carry over from one test to the
// next. The fixture saves the two switches before a test and puts them back after it, and sets the
// hook back to null. The GL work waits in start(), since a test may have to be skipped for want of
// a context.
class ClearScreenGl : public fbo_module_test {
protected:
    void SetUp() override
    {
        fbo_module_test::SetUp();
        saved_verbose = verbose_bdd_clear_screen;
        saved_avoid = GOL::vertex_call_avoid;
    }
    void TearDown() override
    {
        verbose_bdd_clear_screen = saved_verbose;
        GOL::vertex_call_avoid = saved_avoid;
        c_bdd_clear_screen::scissor_to_viewport = nullptr;
        fbo_module_test::TearDown();
    }
    void start()
    {
        qgl::glViewport(0, 0, SIZE, SIZE);
        qgl::glEnableClientState(GL_VERTEX_ARRAY);
        fill_before();
    }
    bool saved_verbose = false;
    bool saved_avoid = true;
};

// A macro and not a function, because a skip has to return from the test body itself. It expands
// to two statements, so it can't be the body of an if without braces. The caller supplies the last
// semicolon.
#define START_OR_SKIP() \
    FBO_GL_OR_SKIP();   \
    start()

TEST_F(ClearScreenGl, DefaultsClearToOpaqueBlackAndDepthOne)
{
    START_OR_SKIP();
    // Without depth and stencil planes the readbacks below would prove nothing, so the test stops
    // here.
    ASSERT_GT(GOL::bit_nb_depth, 0);
    ASSERT_GT(GOL::bit_nb_stencil, 0);
    c_bdd_clear_screen m;
    m._name.set("global");
    verbose_bdd_clear_screen = true;
    print_probe probe;
    m.update();
    m.draw();
    for (int xy : {0, 31, 63}) {
        const rgba8 p = pixel_at(xy, xy);
        EXPECT_EQ(p.r, 0) << xy;
        EXPECT_EQ(p.g, 0) << xy;
        EXPECT_EQ(p.b, 0) << xy;
        EXPECT_EQ(p.a, 255) << xy;
        EXPECT_FLOAT_EQ(depth_at(xy, xy), 1.0f) << xy;
        // No stencil clear.
        EXPECT_EQ(stencil_at(xy, xy), 0xFF) << xy;
    }
    EXPECT_EQ(probe.count("------CLEAR_SCREEN color\tglobal"), 1);
    EXPECT_EQ(probe.count("------CLEAR_SCREEN depth\tglobal"), 1);
    EXPECT_EQ(probe.count("------CLEAR_SCREEN stencil"), 0);
    EXPECT_EQ(probe.count("------CLEAR_SCREEN trail"), 0);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ClearScreenGl, ColourOffFadesWithTheTrailQuad)
{
    START_OR_SKIP();
    // The default trail halves the picture in 30 frames, so one frame keeps 2^(-1/30), about
    // 0.977, of it. Black is blended over white: 255 * 0.977 gives about 249.2, rounded to 249.
    const double alpha = 1.0 - std::pow(2.0, -1.0 / 30.0);
    const int want = static_cast<int>(std::lround(255 * (1 - alpha)));  // 249
    for (bool arrays : {true, false}) {
        SCOPED_TRACE(arrays ? "client arrays" : "immediate mode");
        GOL::vertex_call_avoid = arrays;
        fill_before();
        c_bdd_clear_screen m;
        m.color = false;
        m.update();
        // update() decides between clear and trail, and draw() acts on it, so the decision is
        // checked before anything is drawn.
        EXPECT_FALSE(m.clear_color_now);
        verbose_bdd_clear_screen = true;
        print_probe probe;
        m.draw();
        EXPECT_EQ(probe.count("------CLEAR_SCREEN trail"), 1);
        EXPECT_EQ(probe.count("------CLEAR_SCREEN color"), 0);
        // Every pixel of the viewport is covered.
        std::vector<unsigned char> image(SIZE * SIZE * 4);
        qgl::glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
        int off = 0;
        // Counts the wrong components and checks the total once, so a missing quad gives one
        // failure instead of up to 12288. One step of rounding is allowed, and alpha is left out.
        for (int i = 0; i < SIZE * SIZE; i++)
            for (int k = 0; k < 3; k++)
                if (std::abs(image[4 * i + k] - want) > 1)
                    off++;
        EXPECT_EQ(off, 0) << "components not " << want << ", first " << int(image[0]);
        // The depth is cleared all the same.
        EXPECT_FLOAT_EQ(depth_at(10, 50), 1.0f);
    }
    // Thirty frames halve the contrast.
    fill_before();
    c_bdd_clear_screen m;
    m.color = false;
    for (int frame = 0; frame < 30; frame++) {
        m.update();
        m.draw();
    }
    // 255 * (2^(-1/30))^30 is 127.5. The tolerance is wide because each frame's result is rounded
    // when stored, and thirty such errors can add up.
    EXPECT_NEAR(pixel_at(20, 20).r, 127.5, 6);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ClearScreenGl, TrailInTheClearColour)
{
    START_OR_SKIP();
    // Black first, then a red trail of alpha 1/2 (one frame of half-life).
    qgl::glClearColor(0, 0, 0, 1);
    // Over the white that start() leaves, a red blend would keep the red component at 255 and show
    // nothing of the alpha.
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    c_bdd_clear_screen m;
    m.color = false;
    m.color_index = 6;  // "RED"
    m.trail_fps = 1;
    m.trail_time = 1;
    m.update();
    // The half-life in frames is trail_fps * trail_time, here 1, so alpha is 1 - 2^(-1) = 0.5. Red
    // over black then gives 127.5, which may be stored as 127 or 128.
    EXPECT_FLOAT_EQ(m.trail_alpha, 0.5f);
    m.draw();
    const rgba8 p = pixel_at(40, 5);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
}

TEST_F(ClearScreenGl, TrailPutsTheStateBack)
{
    START_OR_SKIP();
    // A state the trail changes: depth test on, blending off, lines, culling,
    // clockwise front faces, a colour, and the model-view mode.
    GOL::set_switch(GOL::SWITCH_DEPTH_TEST, true);
    GOL::set_switch(GOL::SWITCH_BLEND, false);
    GOL::set_switch(GOL::SWITCH_CULL_FACE, true);
    GOL::set_front_face(GL_CW);
    GOL::set_polygon_mode_front(GL_LINE);
    GOL::set_color(0.1f, 0.2f, 0.3f, 0.4f);
    GOL::set_matrix_mode_modelview();
    float projection[16], modelview[16];
    for (int i = 0; i < 16; i++) {
        projection[i] = GOL::matrix_projection[i];
        modelview[i] = GOL::matrix_modelview[i];
    }
    // A push without its pop inside the trail would show as a different level after draw().
    const INT32 level = GOL::c_attrib_stack::get_level_index();

    c_bdd_clear_screen m;
    m.color = false;
    m.update();
    m.draw();

    // GL and the cache are both asked, since a restore that reached only one of them would leave
    // the two disagreeing for later code.
    EXPECT_TRUE(qgl::glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(qgl::glIsEnabled(GL_BLEND));
    EXPECT_TRUE(qgl::glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(GOL::state_cache.depth_test);
    EXPECT_FALSE(GOL::state_cache.blend);
    EXPECT_TRUE(GOL::state_cache.cull_face);
    // GL_POLYGON_MODE returns two values, front then back, so the array needs two elements though
    // only the front one is checked.
    GLint face = 0, modes[2] = {0, 0};
    qgl::glGetIntegerv(GL_FRONT_FACE, &face);
    qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(face, GL_CW);
    EXPECT_EQ(modes[0], GL_LINE);
    float color[4];
    qgl::glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_NEAR(color[0], 0.1f, 1e-6);
    EXPECT_NEAR(color[3], 0.4f, 1e-6);
    EXPECT_EQ(GOL::matrix_mode_cur, GOL::MATRIX_MODE_MODELVIEW);
    // Compared exactly: the matrices have to come back as the same values, not as recomputed ones
    // that are merely close.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(GOL::matrix_projection[i], projection[i]) << i;
        EXPECT_EQ(GOL::matrix_modelview[i], modelview[i]) << i;
    }
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), level);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Lines, culling and clockwise faces were set by this test itself and would otherwise stay on
    // for the next one.
    GOL::reset_state();
}

// One row sets the module's fields and names the pixel expected. Index 0 is the custom colour,
// where grey multiplies red, green and blue; the named colours ignore all four, as the "WHITE" row
// shows with zeros there.
struct clear_case {
    const char* what;
    bool color;
    float trail_time;
    INT32 index;
    float red, green, blue, grey;
    rgba8 want;
};

const clear_case clear_cases[] = {
    {"colour off, trail time 0: cleared as if on", false, 0, 1, 0, 0, 0, 0, {0, 0, 0, 255}},
    {"CUSTOM, grey 0: black", true, 1, 0, 1, 1, 1, 0, {0, 0, 0, 255}},
    {"CUSTOM, grey 1: the custom colour", true, 1, 0, 1, 0, 1, 1, {255, 0, 255, 255}},
    {"WHITE", true, 1, 5, 0, 0, 0, 0, {255, 255, 255, 255}},
    {"Grey50 with the trail off by time", false, 0, 3, 0, 0, 0, 0, {128, 128, 128, 255}},
};

TEST_F(ClearScreenGl, ColourClearCases)
{
    START_OR_SKIP();
    for (const clear_case& c : clear_cases) {
        SCOPED_TRACE(c.what);
        fill_before();
        c_bdd_clear_screen m;
        m.color = c.color;
        m.trail_time = c.trail_time;
        m.color_index = c.index;
        m.color_red = c.red;
        m.color_green = c.green;
        m.color_blue = c.blue;
        m.color_grey = c.grey;
        m.update();
        m.draw();
        const rgba8 p = pixel_at(33, 17);
        EXPECT_NEAR(p.r, c.want.r, 1);
        EXPECT_NEAR(p.g, c.want.g, 1);
        EXPECT_NEAR(p.b, c.want.b, 1);
        EXPECT_EQ(p.a, c.want.a);
    }
}

TEST_F(ClearScreenGl, StencilClearsOnlyTheLowestBit)
{
    START_OR_SKIP();
    c_bdd_clear_screen m;
    m.stencil = true;
    m.stencil_value = 0;
    m.update();
    m.draw();
    // The fill set all eight bits. A clear to 0 through a write mask of 1 removes just the lowest,
    // so 0xFF becomes 0xFE.
    EXPECT_EQ(stencil_at(5, 5), 0xFE);
    GLint mask = 0;
    qgl::glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
    EXPECT_EQ(mask, 1);
    // A value of 1 sets that bit alone.
    qgl::glStencilMask(0xFF);
    // The mask had to be opened again first, because draw() left it at 1 and this clear would have
    // kept the upper seven bits.
    qgl::glClearStencil(0);
    qgl::glClear(GL_STENCIL_BUFFER_BIT);
    // 0x81 has the highest and the lowest bit set; the mask lets only the lowest through, giving
    // 0x01. No update() follows, so draw() has to read the stencil fields directly.
    m.stencil_value = 0x81;
    m.draw();
    EXPECT_EQ(stencil_at(60, 3), 0x01);
    // Off: the stencil is left alone.
    m.stencil = false;
    fill_before();
    m.draw();
    EXPECT_EQ(stencil_at(60, 3), 0xFF);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ClearScreenGl, ViewportOnlyKeepsWhatLiesOutside)
{
    START_OR_SKIP();
    // The hook stands in for the module tree's viewport: draw() calls it to set the box.
    c_bdd_clear_screen::scissor_to_viewport = &scissor_middle;
    for (bool color : {true, false}) {
        SCOPED_TRACE(color ? "colour cleared" : "trail");
        fill_before();
        c_bdd_clear_screen m;
        m.viewport_only = true;
        m.stencil = true;
        m.color = color;
        m.update();
        m.draw();
        // Outside: colour, depth and stencil as they were.
        for (int xy : {2, 15, 48, 62}) {
            const rgba8 p = pixel_at(xy, xy);
            EXPECT_EQ(p.r, 255) << xy;
            EXPECT_EQ(p.g, 255) << xy;
            EXPECT_FLOAT_EQ(depth_at(xy, xy), 0.25f) << xy;
            EXPECT_EQ(stencil_at(xy, xy), 0xFF) << xy;
        }
        // Inside: cleared, or faded by the trail.
        const rgba8 in = pixel_at(30, 40);
        // 249 is the white fill after one frame of the default trail, the same value as in the
        // trail quad test.
        EXPECT_NEAR(in.r, color ? 0 : 249, 1);
        EXPECT_FLOAT_EQ(depth_at(30, 40), 1.0f);
        EXPECT_EQ(stencil_at(30, 40), 0xFE);
        // The scissor test is off again.
        EXPECT_FALSE(qgl::glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(GOL::state_cache.scissor_test);
    }
}

TEST_F(ClearScreenGl, ViewportOnlyWithoutViewportKeepsThePreviousBox)
{
    START_OR_SKIP();
    // The hook is null here, so this box stays in force while the scissor test is on: (3, 3) lies
    // inside and is cleared, (20, 20) lies outside and keeps its white.
    qgl::glScissor(0, 0, 8, 8);
    c_bdd_clear_screen m;
    m.viewport_only = true;
    m.update();
    print_probe probe;
    m.draw();
    EXPECT_EQ(probe.count("c_viewport::do_scissor() called with a null pointer, returning"), 1);
    EXPECT_EQ(pixel_at(3, 3).r, 0);
    EXPECT_EQ(pixel_at(20, 20).r, 255);
    EXPECT_FALSE(qgl::glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(ClearScreenGl, InactiveObjectDrawsNothing)
{
    START_OR_SKIP();
    c_bdd_clear_screen m;
    m.update();
    // Switched off after update(), so it is draw() itself that has to notice.
    m._active = 0;
    m.draw();
    EXPECT_EQ(pixel_at(30, 30).r, 255);
    EXPECT_FLOAT_EQ(depth_at(30, 30), 0.25f);
}

TEST_F(ClearScreenGl, AccumulationClearWithoutBufferIsHarmless)
{
    START_OR_SKIP();
    c_bdd_clear_screen m;
    m.accum = true;
    m.update();
    m.draw();
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(pixel_at(30, 30).r, 0);
}

TEST_F(ClearScreenGl, FrameBufferObjectWithoutDepthGetsNoDepthClear)
{
    START_OR_SKIP();
    for (bool depth_use : {false, true}) {
        SCOPED_TRACE(depth_use ? "with depth" : "without depth");
        c_fbo* f = new_module();
        f->_active = 1;
        f->depth_use = depth_use;
        f->size_asked_x = 32;
        f->size_asked_y = 32;
        render_colour(f, 1, 1, 1, 1);
        // The expectations below hold only while this object is the current one; without it they
        // would describe the window's buffers.
        ASSERT_EQ(c_fbo::current, f);
        EXPECT_EQ(f->has_depth_buffer(), depth_use);
        EXPECT_FALSE(f->has_stencil_buffer());
        EXPECT_GT(f->color_attachment_nb(), 0);
        c_bdd_clear_screen m;
        m._name.set("fbo child");
        // Stencil is asked for although the object has none, so draw() has to drop the request,
        // which the count of 0 below confirms.
        m.stencil = true;
        m.update();
        verbose_bdd_clear_screen = true;
        print_probe probe;
        m.draw();
        EXPECT_EQ(probe.count("------CLEAR_SCREEN color\tfbo child"), 1);
        EXPECT_EQ(probe.count("------CLEAR_SCREEN depth"), depth_use ? 1 : 0);
        EXPECT_EQ(probe.count("------CLEAR_SCREEN stencil"), 0);
        EXPECT_EQ(pixel_at(10, 10).r, 0);
        // Reading depth from an object without a depth attachment is itself a GL error and would
        // fail the glGetError check below.
        if (depth_use) {
            EXPECT_FLOAT_EQ(depth_at(10, 10), 1.0f);
        }
        EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        leave_current();
        GOL::bind_framebuffer(0);
    }
}

}  // namespace
