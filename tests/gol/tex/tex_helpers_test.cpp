// The render node's restore actions (GL calls only where the shadow differs,
// run from the attribute stack), the in-place vector product and the
// line-strip draw, on Mesa's software renderer.
#include <gtest/gtest.h>

#include <vector>

#include "base/vec.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/tex/tex_helpers.h"
#include "gol/tex/tex_fixture.h"
// X headers last: they define names such as None.
#include "gol/core/gl_test_context.h"

namespace {

class TexHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole shadow record is copied by value, since the tests overwrite its fields to set
        // up cases that GL itself is not in.
        saved_cache = GOL::state_cache;
        saved_avoid = GOL::vertex_call_avoid;
        GOL::polygon_fill_force = false;
    }
    void TearDown() override
    {
        GOL::state_cache = saved_cache;
        GOL::vertex_call_avoid = saved_avoid;
        GOL::polygon_fill_force = false;
    }
    // Runs a restore action with its saved values, in an attribute level.
    static void run_level(void (*push)())
    {
        GOL::c_attrib_stack::push();
        push();
        GOL::c_attrib_stack::pop();
    }
    GOL::state_cache_rec saved_cache;
    bool saved_avoid = false;
};

// GL_POLYGON_MODE returns two integers, front then back, so a single variable would be overrun.
GLint polygon_modes[2];
void read_polygon_modes()
{
    qgl::glGetIntegerv(GL_POLYGON_MODE, polygon_modes);
}

}  // namespace

TEST_F(TexHelpers, CullFaceRestoreSendsOnlyWhatChanged)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The first two fields are the shadow before the restore, and value is the face to restore,
    // with 0 meaning culling off. In the fifth row the shadow is off with GL_FRONT and GL_BACK is
    // wanted, so both glEnable and glCullFace are due.
    const struct {
        bool cache_on;
        GLenum cache_mode;
        GLenum value;
        std::uint64_t enables, disables, cull_faces;
        bool on_after;
    } cases[] = {
        {true, GL_BACK, GL_BACK, 0, 0, 0, true},    // equal to the cache: nothing
        {false, GL_BACK, 0, 0, 0, 0, false},        // off and off: nothing
        {true, GL_BACK, GL_FRONT, 0, 0, 1, true},   // another face only
        {false, GL_BACK, GL_BACK, 1, 0, 0, true},   // on again with the same face
        {false, GL_FRONT, GL_BACK, 1, 0, 1, true},  // on with another face
        {true, GL_FRONT, 0, 0, 1, 0, false},        // off
    };
    for (const auto& c : cases) {
        // Just the shadow is set, not GL, so the calls counted below follow from the shadow alone.
        GOL::state_cache.cull_face = c.cache_on;
        GOL::state_cache.cull_face_mode = c.cache_mode;
        GOL::c_attrib_stack::push();
        GOL::push_restore_cull_face(c.value);
        // The restore is recorded by the push above and runs at the pop. Counting starts between
        // the two, so it covers the pop and nothing before it.
        gl_counting count;
        GOL::c_attrib_stack::pop();
        EXPECT_EQ(count(qgl::entry::glEnable), c.enables) << c.value;
        EXPECT_EQ(count(qgl::entry::glDisable), c.disables) << c.value;
        EXPECT_EQ(count(qgl::entry::glCullFace), c.cull_faces) << c.value;
        EXPECT_EQ(GOL::state_cache.cull_face, c.on_after);
        // A value of 0 names no face, so there is no mode to compare.
        if (c.value != 0) {
            EXPECT_EQ(GOL::state_cache.cull_face_mode, c.value);
        }
    }
    // GL agrees with the shadow after the last restore.
    EXPECT_FALSE(qgl::glIsEnabled(GL_CULL_FACE));
}

TEST_F(TexHelpers, PolygonModeRestoreForBothFaces)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qgl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GOL::state_cache.polygon_mode_front = GL_FILL;
    GOL::state_cache.polygon_mode_back = GL_FILL;
    // One saved mode applies to both faces. In the third row the back face alone differs from
    // GL_LINE, and a single call covers both. When fill is forced the target becomes GL_FILL
    // whatever was saved: the fourth row sends it over GL_LINE, and the fifth already has it and
    // sends nothing.
    const struct {
        GLenum front, back, saved;
        bool forced;
        std::uint64_t calls;
        GLenum result;
    } cases[] = {
        {GL_FILL, GL_FILL, GL_FILL, false, 0, GL_FILL},
        {GL_FILL, GL_FILL, GL_LINE, false, 1, GL_LINE},
        {GL_LINE, GL_FILL, GL_LINE, false, 1, GL_LINE},
        {GL_LINE, GL_LINE, GL_POINT, true, 1, GL_FILL},
        {GL_FILL, GL_FILL, GL_LINE, true, 0, GL_FILL},
    };
    for (const auto& c : cases) {
        GOL::state_cache.polygon_mode_front = c.front;
        GOL::state_cache.polygon_mode_back = c.back;
        GOL::polygon_fill_force = c.forced;
        GOL::c_attrib_stack::push();
        GOL::push_restore_polygon_mode(c.saved);
        gl_counting count;
        GOL::c_attrib_stack::pop();
        EXPECT_EQ(count(qgl::entry::glPolygonMode), c.calls) << c.saved;
        EXPECT_EQ(GOL::state_cache.polygon_mode_front, c.result);
        EXPECT_EQ(GOL::state_cache.polygon_mode_back, c.result);
    }
    read_polygon_modes();
    // The fourth row made the last call, with GL_FILL; the fifth made none, so GL still holds that
    // mode.
    EXPECT_EQ(polygon_modes[0], static_cast<GLint>(GL_FILL));
}

TEST_F(TexHelpers, PolygonModeRestoreForEachFace)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Shadow and GL start from the same mode, so the comparisons made at the pop describe the real
    // state.
    GOL::state_cache.polygon_mode_front = GL_FILL;
    GOL::state_cache.polygon_mode_back = GL_FILL;
    qgl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    {
        GOL::c_attrib_stack::push();
        GOL::push_restore_polygon_mode_front_back(GL_LINE, GL_POINT);
        gl_counting count;
        GOL::c_attrib_stack::pop();
        // The two saved modes differ from GL_FILL and from one another, so one call per face is
        // needed.
        EXPECT_EQ(count(qgl::entry::glPolygonMode), 2u);
    }
    EXPECT_EQ(GOL::state_cache.polygon_mode_front, static_cast<GLenum>(GL_LINE));
    EXPECT_EQ(GOL::state_cache.polygon_mode_back, static_cast<GLenum>(GL_POINT));
    read_polygon_modes();
    EXPECT_EQ(polygon_modes[0], static_cast<GLint>(GL_LINE));
    EXPECT_EQ(polygon_modes[1], static_cast<GLint>(GL_POINT));
    {
        // The front face already holds its mode: only the back one is sent.
        GOL::c_attrib_stack::push();
        GOL::push_restore_polygon_mode_front_back(GL_LINE, GL_POINT);
        gl_counting count;
        GOL::c_attrib_stack::pop();
        EXPECT_EQ(count(qgl::entry::glPolygonMode), 1u);
    }
    {
        // Forcing fill overrides both saved modes, so GL must read GL_FILL for the two faces
        // although GL_LINE and GL_POINT were pushed. TearDown() clears the switch again.
        GOL::polygon_fill_force = true;
        GOL::c_attrib_stack::push();
        GOL::push_restore_polygon_mode_front_back(GL_LINE, GL_POINT);
        GOL::c_attrib_stack::pop();
    }
    read_polygon_modes();
    EXPECT_EQ(polygon_modes[0], static_cast<GLint>(GL_FILL));
    EXPECT_EQ(polygon_modes[1], static_cast<GLint>(GL_FILL));
}

TEST(TexVector, ProductInPlaceOnBothPaths)
{
    // This test does not use the fixture, so it puts the global path selector back itself.
    INT32 saved = vector_lib;
    for (INT32 path : {VECTOR_LIB_NONE, VECTOR_LIB_SIMD}) {
        vector_lib = path;
        // The arrays are aligned to 16 bytes, as aligned SIMD loads and stores require. The fourth
        // element is a guard: a product over all four lanes would turn 99 into 693, and it has to
        // stay 99.
        alignas(16) FLOAT32 v[4] = {1.5f, -2.0f, 3.0f, 99.0f};
        alignas(16) FLOAT32 f[4] = {2.0f, 0.5f, -1.0f, 7.0f};
        vec3_mul(v, f);
        EXPECT_FLOAT_EQ(v[0], 3.0f);
        EXPECT_FLOAT_EQ(v[1], -1.0f);
        EXPECT_FLOAT_EQ(v[2], -3.0f);
        EXPECT_FLOAT_EQ(v[3], 99.0f) << path;
    }
    vector_lib = saved;
}

TEST_F(TexHelpers, LineStripByArrayOrByVertex)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Along the centre of pixel row 8 of a 16-pixel viewport.
    const FLOAT32 points[9] = {-1, 0.0625f, 0, 0, 0.0625f, 0, 1, 0.0625f, 0};
    {
        gl_counting count;
        // A count of zero or below must return before the first GL call, whichever drawing path is
        // selected.
        GOL::draw_line_strip(points, 0);
        GOL::draw_line_strip(points, -3);
        EXPECT_EQ(qgl::total_calls(), 0u);
    }
    GOL::vertex_call_avoid = false;
    {
        gl_counting count;
        GOL::draw_line_strip(points, 3);
        EXPECT_EQ(count(qgl::entry::glBegin), 1u);
        EXPECT_EQ(count(qgl::entry::glVertex3fv), 3u);
        EXPECT_EQ(count(qgl::entry::glEnd), 1u);
        EXPECT_EQ(count(qgl::entry::glDrawArrays), 0u);
    }
    GOL::vertex_call_avoid = true;
    // Enabling the vertex array is left to the caller: glDrawArrays takes positions from enabled
    // arrays only.
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    qgl::glViewport(0, 0, 16, 16);
    qgl::glClearColor(0, 0, 0, 1);
    // The strip drawn vertex by vertex above may have lit the same pixels, so the buffer is
    // cleared before the array path is judged by its image.
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    qgl::glColor4f(1, 1, 1, 1);
    {
        gl_counting count;
        GOL::draw_line_strip(points, 3);
        EXPECT_EQ(count(qgl::entry::glVertexPointer), 1u);
        EXPECT_EQ(count(qgl::entry::glDrawArrays), 1u);
        EXPECT_EQ(count(qgl::entry::glBegin), 0u);
    }
    qgl::glDisableClientState(GL_VERTEX_ARRAY);
    // The strip crosses the middle row.
    std::vector<UINT8> row(16 * 4, 0);
    // The height 0.0625 maps to (0.0625 + 1) / 2 * 16 = 8.5, the centre of row 8, so rounding
    // cannot move the line to a neighbouring row.
    qgl::glReadPixels(0, 8, 16, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    int lit = 0;
    // There are four bytes per pixel, so x * 4 is the red byte. White on black leaves a wide
    // margin around the threshold of 128.
    for (int x = 0; x < 16; x++)
        if (row[static_cast<size_t>(x * 4)] > 128)
            lit++;
    // Line rasterisation may leave out an end pixel, so 14 lit pixels of 16 are enough.
    EXPECT_GE(lit, 14);
}
