// Matrix shadows and stacks, the orthographic set-up and viewport, the
// work-matrix inversions, the attribute stack and the scratch arrays. GL
// effects are read back from Mesa's software renderer; skipped calls are
// counted through the dispatch table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gol/core/gl_counting.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/print_probe.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"

namespace {

using qgl::entry;

// Keeps the layer state that these tests change, and leaves the attribute
// stack empty.
class GolStackTest : public ::testing::Test {
protected:
    // Takes its copies of the shadows first and changes them only afterwards, so TearDown gives
    // back the values found here. The state set at the end is the same for each test: no program,
    // texturing and lighting allowed, unit 0 current.
    void SetUp() override
    {
        GOL::error_check = false;
        saved_cache = GOL::state_cache;
        std::copy(std::begin(GOL::texture_unit_states), std::end(GOL::texture_unit_states), saved_units);
        saved_cur = GOL::texture_unit_cur;
        saved_sampler_max = GOL::texture_sampler_nb_max;
        saved_unit_used = GOL::texture_unit_nb_used;
        saved_dim_set = GOL::texture_unit_dim_set;
        saved_allow = GOL::texture_allow;
        saved_light_allow = GOL::light_allow;
        std::copy(GOL::color_shadow, GOL::color_shadow + 4, saved_color);
        saved_program = GOL::program_cur;
        saved_bound = GOL::program_bound;
        saved_normal = GOL::c_attrib_stack::normal;
        // The counts of 8 samplers and 4 used units are written after this call, so the tests run
        // with those numbers whatever it leaves behind.
        GOL::texture_units_number();
        GOL::texture_unit_cur = &GOL::texture_unit_states[0];
        // With all units recorded as off, a push finds no texturing to undo unless the test itself
        // switches some on. The entry counts of the attribute stack depend on this.
        for (auto& u : GOL::texture_unit_states)
            u.enabled = 0;
        GOL::texture_sampler_nb_max = 8;
        GOL::texture_unit_nb_used = 4;
        GOL::texture_unit_dim_set = true;
        GOL::texture_allow = true;
        GOL::light_allow = true;
        GOL::program_cur = nullptr;
        GOL::program_bound = 0;
    }
    void TearDown() override
    {
        // A test that stops early at an ASSERT can leave levels open. They are popped before the
        // shadows are copied back, because a pop writes the shadows too. The index is -1 once the
        // stack is empty, which ends the loop.
        while (GOL::c_attrib_stack::get_level_index() >= 0)
            GOL::c_attrib_stack::pop();
        // The stack remembers the program of the last push even after the pop, so it has to drop
        // it before the saved program comes back. Otherwise a later test's pop could bring the old
        // one back.
        GOL::c_attrib_stack::forget_program(GOL::program_cur);
        GOL::c_attrib_stack::clear_texturing = nullptr;
        GOL::c_attrib_stack::normal = saved_normal;
        GOL::state_cache = saved_cache;
        std::copy(std::begin(saved_units), std::end(saved_units), GOL::texture_unit_states);
        GOL::texture_unit_cur = saved_cur;
        GOL::texture_sampler_nb_max = saved_sampler_max;
        GOL::texture_unit_nb_used = saved_unit_used;
        GOL::texture_unit_dim_set = saved_dim_set;
        GOL::texture_allow = saved_allow;
        GOL::light_allow = saved_light_allow;
        std::copy(saved_color, saved_color + 4, GOL::color_shadow);
        GOL::program_cur = saved_program;
        GOL::program_bound = saved_bound;
    }
    // The vector is filled with -7 so that a query that writes nothing shows up as a wrong value,
    // where zeros could pass for a real result.
    static std::vector<GLfloat> gl_floats(GLenum name, int n)
    {
        std::vector<GLfloat> v(n, -7.0f);
        qgl::glGetFloatv(name, v.data());
        return v;
    }
    static bool gl_enabled(GLenum cap) { return qgl::glIsEnabled(cap) == GL_TRUE; }
    // Texture enables belong to the active unit in GL, so the unit is switched for the query and
    // put back after it. The calls go straight to GL and leave the layer's current unit pointer
    // alone.
    static bool enabled_on(int unit, GLenum cap)
    {
        GLint old = 0;
        qgl::glGetIntegerv(GL_ACTIVE_TEXTURE, &old);
        qgl::glActiveTexture(GL_TEXTURE0 + unit);
        bool on = gl_enabled(cap);
        qgl::glActiveTexture(old);
        return on;
    }
    // Makes the GL state match the shadows the tests start from.
    static void sync_gl_to_shadows()
    {
        // Sent straight to GL, because the layer's setters compare with the shadow and would send
        // nothing here. A test that checks skipped calls or restored values needs GL and the
        // shadows to agree first.
        qgl::glLineWidth(GOL::state_cache.line_width);
        qgl::glPointSize(GOL::state_cache.point_size);
        qgl::glColor4fv(GOL::color_shadow);
        if (GOL::state_cache.lighting)
            qgl::glEnable(GL_LIGHTING);
        else
            qgl::glDisable(GL_LIGHTING);
    }

    // A copy of the whole record, so a test may assign to its fields directly without putting them
    // back.
    GOL::state_cache_rec saved_cache;
    GOL::texture_unit_state saved_units[GOL::TEXTURE_UNIT_RECORD_NB];
    // Points into the layer's own array of units. TearDown copies the records back in place, so
    // the pointer stays valid.
    GOL::texture_unit_state* saved_cur = nullptr;
    INT32 saved_sampler_max = 0, saved_unit_used = 0;
    bool saved_dim_set = true, saved_allow = true, saved_light_allow = true;
    FLOAT32 saved_color[4] = {};
    GOL::program_state* saved_program = nullptr;
    UINT32 saved_bound = 0;
    // Only the pointer is kept, not the three floats behind it. It matters because one test aims
    // the stack's pointer at a local array.
    const FLOAT32* saved_normal = nullptr;
};

// A tolerance of 0 asks for equal values but still takes -0 for 0, which negating a zero element
// can give.
void expect_matrix_near(const FLOAT32* a, const FLOAT32* b, float tolerance, const char* what)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " element " << i;
}

// Column-major product a x b, as GL stores matrices: row r of column c is element c * 4 + r, so
// the x translation is element 12. The output must be a different array from both inputs, since
// they are still read while it is being written.
void multiply(const FLOAT32* a, const FLOAT32* b, FLOAT32* out)
{
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            FLOAT32 sum = 0;
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + row] * b[col * 4 + k];
            out[col * 4 + row] = sum;
        }
}

// The diagonal is elements 0, 5, 10 and 15, so it reads the same in row-major and column-major
// order.
const FLOAT32 IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// glOrtho arguments seen by a recorder put in front of the real entry.
std::vector<double> ortho_args;
// Must hold the real entry before the recorder goes into the table, since the recorder calls
// through it without a check.
void(APIENTRY* ortho_next)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) = nullptr;
// Passes the call on after noting it, so GL's projection matrix really changes and can be compared
// with the shadow. It needs the same signature and calling convention as the table entry it stands
// in for.
void APIENTRY record_ortho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    ortho_args = {l, r, b, t, n, f};
    ortho_next(l, r, b, t, n, f);
}

}  // namespace

// --- matrices

TEST_F(GolStackTest, MatrixModeNames)
{
    // 0 to 2 are the valid modes; 3 and -1 lie just outside each end and must give the fallback
    // name.
    const struct {
        INT32 mode;
        const char* name;
    } cases[] = {{0, "ModelView"}, {1, "Projection"}, {2, "Texture"}, {3, "Undefined"}, {-1, "Undefined"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GOL::get_matrix_mode_name(c.mode), c.name);
}

TEST_F(GolStackTest, OrthoWithoutArgumentsOnRealContext)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ortho_next = qgl::table.glOrtho;
    qgl::table.glOrtho = &record_ortho;
    GOL::set_ortho_2d();
    // The real entry goes back straight after the one call under test, before any check, so the
    // recorder cannot see calls made by later tests.
    qgl::table.glOrtho = ortho_next;

    // The range 0 to 100 with 6.25 added at each end, 112.5 wide. That gives the scale 2 / 112.5
    // and the translation -(106.25 - 6.25) / 112.5 = -100 / 112.5. Depth from -15 to 15 gives -2 /
    // 30 and no translation. The limits are exact in binary, so the vectors can be compared for
    // equality.
    const std::vector<double> expected = {-6.25, 106.25, -6.25, 106.25, -15, 15};
    EXPECT_EQ(ortho_args, expected);
    // The shadow and GL's own projection matrix agree with glOrtho's matrix.
    const FLOAT32 ortho[16] = {2.0f / 112.5f, 0, 0, 0, 0, 2.0f / 112.5f, 0, 0, 0, 0, -2.0f / 30.0f, 0,
                               -100.0f / 112.5f, -100.0f / 112.5f, 0, 1};
    expect_matrix_near(GOL::matrix_projection, ortho, 1e-6f, "shadow");
    expect_matrix_near(gl_floats(GL_PROJECTION_MATRIX, 16).data(), GOL::matrix_projection, 1e-6f, "GL");
    // Model-view mode, identity in GL and in the shadow.
    EXPECT_EQ(GOL::matrix_mode_cur, GOL::MATRIX_MODE_MODELVIEW);
    // Compares addresses, not contents: the current matrix is a pointer to the shadow of the
    // selected mode.
    EXPECT_EQ(GOL::matrix_cur, GOL::matrix_modelview);
    GLint mode = 0;
    qgl::glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    expect_matrix_near(GOL::matrix_modelview, IDENTITY, 0, "model-view shadow");
    expect_matrix_near(gl_floats(GL_MODELVIEW_MATRIX, 16).data(), IDENTITY, 0, "model-view GL");
}

TEST_F(GolStackTest, OrthoForms)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Without margins x runs from 0 to 640, so the scale is 2 / 640 and the translation exactly
    // -1.
    GOL::set_ortho_2d(640, 480);
    expect_matrix_near(gl_floats(GL_PROJECTION_MATRIX, 16).data(), GOL::matrix_projection, 1e-6f, "no margins");
    EXPECT_NEAR(GOL::matrix_projection[0], 2.0f / 640, 1e-7f);
    EXPECT_NEAR(GOL::matrix_projection[12], -1.0f, 1e-6f);
    // The vertical margin of 20 is added at both ends: y runs from -20 to 120, 140 high. Hence 2 /
    // 140 for the scale and -(120 - 20) / 140 for the translation.
    GOL::set_ortho_2d(200, 100, 10, 20);
    expect_matrix_near(gl_floats(GL_PROJECTION_MATRIX, 16).data(), GOL::matrix_projection, 1e-6f, "margins");
    EXPECT_NEAR(GOL::matrix_projection[5], 2.0f / 140, 1e-7f);
    EXPECT_NEAR(GOL::matrix_projection[13], -100.0f / 140, 1e-6f);
}

TEST_F(GolStackTest, MatrixStacksPerMode)
{
    gl_fake gl;
    GOL::set_matrix_mode_projection();
    EXPECT_EQ(qgl::call_count(entry::glMatrixMode), 1u);
    EXPECT_EQ(GOL::matrix_cur, GOL::matrix_projection);
    GOL::matrix_projection[0] = 2;
    // The push stores a copy. The change to 3 on the next line touches the current matrix only,
    // and the top of the stack still holds 2.
    GOL::push_matrix();
    GOL::matrix_projection[0] = 3;
    ASSERT_NE(GOL::top_matrix(), nullptr);
    EXPECT_EQ(GOL::top_matrix()[0], 2);

    // Another mode has its own stack.
    GOL::set_matrix_mode_texture();
    EXPECT_EQ(GOL::matrix_stack_depth(), 0);
    EXPECT_EQ(GOL::top_matrix(), nullptr);
    // A marker value: if the refused pop below copied anything into the current matrix, the 9
    // would be lost.
    GOL::matrix_texture[5] = 9;
    {
        print_probe probe;
        GOL::pop_matrix();
        EXPECT_TRUE(probe.has("Matrix Texture Stack Empty: can't Pop"));
    }
    EXPECT_EQ(GOL::matrix_texture[5], 9);

    GOL::set_matrix_mode_projection();
    // The entry pushed before the switch to texture mode is still there, so changing mode keeps
    // the depth of the stack that is left.
    EXPECT_EQ(GOL::matrix_stack_depth(), 1);
    GOL::pop_matrix();
    EXPECT_EQ(GOL::matrix_projection[0], 2);
    EXPECT_EQ(GOL::matrix_stack_depth(), 0);
    {
        print_probe probe;
        GOL::pop_matrix();
        EXPECT_TRUE(probe.has("Matrix Projection Stack Empty: can't Pop"));
    }
    // The fixture does not save the matrices, so the two elements changed here are set back to
    // their identity value by hand.
    GOL::matrix_texture[5] = 1;
    GOL::matrix_projection[0] = 1;
    GOL::set_matrix_mode_modelview();
    // The four switches are projection, texture, projection again and model-view. Pushes and pops
    // add none.
    EXPECT_EQ(qgl::call_count(entry::glMatrixMode), 4u);
}

TEST_F(GolStackTest, ViewportSkipsUnchangedCalls)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    gl_counting_scope counting;
    GOL::set_viewport(1, 2, 30, 40);
    // Equal to the shadow in all four values, so it is dropped. The later call differs in the
    // height alone, and that is enough to send it.
    GOL::set_viewport(1, 2, 30, 40);
    EXPECT_EQ(qgl::call_count(entry::glViewport), 1u);
    GLint v[4] = {};
    qgl::glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[3], 40);
    GOL::set_viewport(1, 2, 30, 41);
    EXPECT_EQ(qgl::call_count(entry::glViewport), 2u);
    EXPECT_EQ(GOL::viewport_shadow[3], 41);
}

TEST_F(GolStackTest, Determinant3)
{
    // The determinant of a diagonal matrix is the product of the diagonal: 2 * 3 * 4 = 24.
    const FLOAT32 a[9] = {2, 0, 0, 0, 3, 0, 0, 0, 4};
    EXPECT_FLOAT_EQ(GOL::det3(a), 24);
    // Expanded along the first row: 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 =
    // -3.
    const FLOAT32 b[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    EXPECT_FLOAT_EQ(GOL::det3(b), -3);
    // The second row is twice the first, so the determinant is 0.
    const FLOAT32 singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    EXPECT_FLOAT_EQ(GOL::det3(singular), 0);
    FLOAT32 m[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    // Works in place. A matrix with no inverse is replaced by the identity instead of being
    // divided by a zero determinant.
    GOL::mat3_invert(m);
    const FLOAT32 id3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(m[i], id3[i]);
    // The matrix whose determinant was found to be -3 above; b keeps the original, since the
    // inversion overwrites its argument.
    FLOAT32 inv[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    GOL::mat3_invert(inv);
    // b x inv = identity (rows times columns, in the same layout).
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            float sum = 0;
            for (int k = 0; k < 3; k++)
                sum += b[r * 3 + k] * inv[k * 3 + c];
            EXPECT_NEAR(sum, r == c ? 1 : 0, 1e-5) << r << c;
        }
}

TEST_F(GolStackTest, Inversions)
{
    // A translation: the negated translation, identity 3x3 part.
    FLOAT32 t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1};
    GOL::invert_auto(t);
    const FLOAT32 t_inv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, 4, -5, 1};
    expect_matrix_near(t, t_inv, 0, "translation");

    // Rotation, scale and translation: the affine inverse undoes it.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // The 3x3 columns have lengths 2, 1 and 3, so transposing that part would not invert it: the
    // scales have to be undone as well. The last column is the translation 1, 2, 3.
    const FLOAT32 affine[16] = {2 * c, 2 * s, 0, 0, -s, c, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1};
    FLOAT32 inv[16];
    std::copy(affine, affine + 16, inv);
    GOL::invert_affine(inv);
    FLOAT32 product[16];
    multiply(affine, inv, product);
    expect_matrix_near(product, IDENTITY, 1e-5f, "affine");

    // Bottom row 0, 0, 1, 0: the full inverse.
    const FLOAT32 projective[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 1, 0, 0, 4, 0};
    // In column order the bottom row is elements 3, 7, 11 and 15, here 0, 0, 1, 0. An affine
    // inverse takes that row to be 0, 0, 0, 1 and would be wrong. The determinant is 1 * 2 * (3 *
    // 0 - 4 * 1) = -8, so a true inverse exists.
    std::copy(projective, projective + 16, inv);
    GOL::invert_auto(inv);
    multiply(projective, inv, product);
    expect_matrix_near(product, IDENTITY, 1e-5f, "projective");

    // The work matrix by default; a singular matrix becomes the identity.
    std::copy(projective, projective + 16, GOL::work_matrix);
    // Called without an argument, it inverts the shared work matrix in place. The result must
    // equal the one from invert_auto to the last bit, hence the tolerance of 0.
    GOL::invert_matrix4();
    expect_matrix_near(GOL::work_matrix, inv, 0, "work matrix");
    // The second column is twice the first, so the determinant is 0.
    FLOAT32 singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 1, 1, 1};
    GOL::invert_matrix4(singular);
    expect_matrix_near(singular, IDENTITY, 0, "singular");
    // A singular 3x3 part becomes the identity; the translation follows it.
    FLOAT32 flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    // The middle column is zero, so the 3x3 part has no inverse. With the identity in its place
    // the translation 5, 6, 7 is simply negated.
    GOL::invert_affine(flat);
    const FLOAT32 flat_inv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, -6, -7, 1};
    expect_matrix_near(flat, flat_inv, 0, "singular 3x3 part");
    // The work matrix is shared and not among the fixture's saved state, so it is reset here.
    std::copy(IDENTITY, IDENTITY + 16, GOL::work_matrix);
}

// --- setters

TEST_F(GolStackTest, SettersSkipUnchangedValues)
{
    gl_fake gl;
    // The shadow is written directly so that the first call finds its value already there and
    // sends nothing.
    GOL::state_cache.line_width = 1;
    GOL::set_line_width(1);
    EXPECT_EQ(qgl::call_count(entry::glLineWidth), 0u);
    GOL::set_line_width(2);
    // Widths of 0 and below are raised to 0.0001 before the comparison with the shadow. So 2 is
    // sent, 0 is sent as 0.0001, and -3 becomes 0.0001 again and is skipped: two calls.
    GOL::set_line_width(0);
    EXPECT_FLOAT_EQ(GOL::state_cache.line_width, 0.0001f);
    GOL::set_line_width(-3);
    EXPECT_EQ(qgl::call_count(entry::glLineWidth), 2u);

    GOL::state_cache.point_size = 4;
    GOL::set_point_size(4);
    // -1 is raised to the same floor of 0.0001; it differs from 4, so this is the one call sent.
    GOL::set_point_size(-1);
    EXPECT_FLOAT_EQ(GOL::state_cache.point_size, 0.0001f);
    EXPECT_EQ(qgl::call_count(entry::glPointSize), 1u);

    const FLOAT32 c[4] = {0.5f, 0.25f, 1, 1};
    std::copy(c, c + 4, GOL::color_shadow);
    GOL::set_color(0.5f, 0.25f, 1, 1);
    EXPECT_EQ(qgl::call_count(entry::glColor4fv), 0u);
    // Only alpha differs, which is enough to send the whole colour.
    GOL::set_color(0.5f, 0.25f, 1, 0.5f);
    EXPECT_EQ(qgl::call_count(entry::glColor4fv), 1u);

    GOL::state_cache.lighting = false;
    // While lighting is not allowed, enabling changes neither GL nor the shadow. That is why three
    // enables end in a single glEnable below.
    GOL::light_allow = false;
    GOL::enable_lighting();
    EXPECT_FALSE(GOL::state_cache.lighting);
    GOL::light_allow = true;
    GOL::enable_lighting();
    GOL::enable_lighting();
    EXPECT_TRUE(GOL::state_cache.lighting);
    GOL::disable_lighting();
    GOL::disable_lighting();
    EXPECT_EQ(qgl::call_count(entry::glEnable), 1u);
    EXPECT_EQ(qgl::call_count(entry::glDisable), 1u);
}

TEST_F(GolStackTest, LogicOperationFollowsItsRecord)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The fixture does not keep this flag, so the test does. The local hides the fixture's member
    // of the same name, which holds the texture permission and is still used by TearDown.
    bool saved_allow = GOL::logic_op_allow;
    qgl::glDisable(GL_COLOR_LOGIC_OP);
    // The switch decides by this record and does not ask GL, so both have to start as off.
    GOL::state_cache.logic_op_on = false;
    gl_counting_scope counting;
    GOL::logic_op_allow = false;
    GOL::logic_op_enable();
    EXPECT_FALSE(gl_enabled(GL_COLOR_LOGIC_OP));
    GOL::logic_op_allow = true;
    GOL::logic_op_enable();
    GOL::logic_op_enable();
    EXPECT_TRUE(gl_enabled(GL_COLOR_LOGIC_OP));
    EXPECT_TRUE(GOL::state_cache.logic_op_on);
    // The twin needs no permission, only the record.
    GOL::logic_op_allow = false;
    GOL::logic_op_disable();
    GOL::logic_op_disable();
    EXPECT_FALSE(gl_enabled(GL_COLOR_LOGIC_OP));
    EXPECT_FALSE(GOL::state_cache.logic_op_on);
    // Of the three enables the first was refused, the second sent and the third found the record
    // already on.
    EXPECT_EQ(qgl::call_count(entry::glEnable), 1u);
    EXPECT_EQ(qgl::call_count(entry::glDisable), 1u);
    GOL::logic_op_allow = saved_allow;
}

// --- attribute stack

namespace {

// Filled by the two actions below. Each test that reads it clears it first.
std::vector<std::string> action_log;

// An action takes its arguments off the stack itself, in the reverse of the order they were added.
// It must take exactly as many as were added, with the matching types, or the pop would take a
// leftover argument for the next entry.
void action_a(INT32 position)
{
    INT32 second = GOL::c_attrib_stack::take_arg_int();
    FLOAT32 first = GOL::c_attrib_stack::take_arg();
    action_log.push_back("a@" + std::to_string(position) + " " + std::to_string(second) + " " +
                         std::to_string((int)first));
}

// Takes no arguments, so it can be recorded alone.
void action_b(INT32 position)
{
    action_log.push_back("b@" + std::to_string(position));
}

// Counts how often a push runs the hook; the test that uses it sets it to 0 first.
int texturing_cleared = 0;
void clear_texturing()
{
    texturing_cleared++;
}

}  // namespace

TEST_F(GolStackTest, PopRunsActionsLastFirst)
{
    gl_fake gl;
    action_log.clear();
    GOL::c_attrib_stack::push();
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), 0);
    // A push records entries of its own, so positions are measured from here and not from 0.
    INT32 base = GOL::c_attrib_stack::get_level_count();
    GOL::c_attrib_stack::add_action(&action_b);
    GOL::c_attrib_stack::add_arg(7.0f);
    GOL::c_attrib_stack::add_arg_int(42);
    GOL::c_attrib_stack::add_action(&action_a);
    GOL::c_attrib_stack::add_action(&action_b);
    // Arguments take up entries just like actions: b, 7, 42, a and b make five. The position an
    // action receives is the count right after it was added, so a gets base + 4.
    EXPECT_EQ(GOL::c_attrib_stack::get_level_count(), base + 5);
    GOL::c_attrib_stack::pop();
    // The last b first, then a with its arguments taken back last first,
    // then the first b; positions are 1-based.
    const std::vector<std::string> expected = {"b@" + std::to_string(base + 5), "a@" + std::to_string(base + 4) + " 42 7",
                                               "b@" + std::to_string(base + 1)};
    EXPECT_EQ(action_log, expected);
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), -1);
    // Nothing is recorded while no level is open.
    GOL::c_attrib_stack::add_action(&action_b);
    // With no level open the count is 0 and the added action is dropped, so the pop that follows
    // has nothing to run and the log stays at three entries.
    EXPECT_EQ(GOL::c_attrib_stack::get_level_count(), 0);
    print_probe probe;
    GOL::c_attrib_stack::pop();
    EXPECT_TRUE(probe.has("GOL::c_attrib_stack::pop() GOL already empty, skipping this one"));
    EXPECT_EQ(action_log.size(), 3u);
}

TEST_F(GolStackTest, ThirtyTwoLevelsAtMost)
{
    gl_fake gl;
    action_log.clear();
    GOL::state_cache.line_width = 1;
    for (int i = 0; i < 32; i++)
        GOL::c_attrib_stack::push();
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), 31);
    GOL::c_attrib_stack::add_action(&action_b);
    // The count right after adding b is the position b will be called with, kept to check the log
    // later.
    INT32 position_b = GOL::c_attrib_stack::get_level_count();
    // Changed between the two pushes so that the refused one records 5 where the 32nd recorded 1;
    // the pop can then show both restores.
    GOL::set_line_width(5);
    {
        print_probe probe;
        GOL::c_attrib_stack::push();
        EXPECT_EQ(probe.count("GOL::c_attrib_stack::push() GOL attrib stack limited to 32 levels, skipping this one"),
                  1);
    }
    // No level was opened: the 33rd push recorded in the top level.
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), 31);
    EXPECT_GT(GOL::c_attrib_stack::get_level_count(), position_b);
    GOL::set_line_width(9);
    // The two calls are the setters for 5 and 9; the pushes themselves send no width.
    EXPECT_EQ(qgl::call_count(entry::glLineWidth), 2u);
    // The top level's pop restores both: 5 (33rd push), then 1 (32nd).
    GOL::c_attrib_stack::pop();
    // Entries run last first: the width 5, then action b, then the width 1. That adds two calls to
    // the two before, and the shadow ends at 1.
    EXPECT_EQ(qgl::call_count(entry::glLineWidth), 4u);
    EXPECT_FLOAT_EQ(GOL::state_cache.line_width, 1);
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), 30);
    EXPECT_EQ(action_log, std::vector<std::string>{"b@" + std::to_string(position_b)});
    // Popping level 31 left index 30, so 31 levels remain to bring the index to -1.
    for (int i = 0; i < 31; i++)
        GOL::c_attrib_stack::pop();
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), -1);
}

TEST_F(GolStackTest, PushAndPopRestoreOnRealContext)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Width, size, lighting, colour and normal all differ from GL's defaults, so a restored value
    // cannot be mistaken for one that was merely left at its default.
    GOL::state_cache.line_width = 2;
    GOL::state_cache.point_size = 3;
    GOL::state_cache.lighting = true;
    const FLOAT32 colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::copy(colour, colour + 4, GOL::color_shadow);
    sync_gl_to_shadows();
    const FLOAT32 normal[3] = {0, 1, 0};
    GOL::c_attrib_stack::normal = normal;
    texturing_cleared = 0;
    GOL::c_attrib_stack::clear_texturing = &clear_texturing;

    GOL::c_attrib_stack::push();
    // The push has already sent the normal, and the array is local to this test, so the pointer is
    // dropped before it can outlive it.
    GOL::c_attrib_stack::normal = nullptr;
    EXPECT_EQ(texturing_cleared, 1);
    // Lighting that was on is switched off for the time the level is open, in GL and in the
    // shadow; the pop turns it on again.
    EXPECT_FALSE(gl_enabled(GL_LIGHTING));
    EXPECT_FALSE(GOL::state_cache.lighting);
    std::vector<GLfloat> n = gl_floats(GL_CURRENT_NORMAL, 3);
    EXPECT_EQ(n, (std::vector<GLfloat>{0, 1, 0}));

    GOL::set_line_width(6);
    GOL::set_point_size(0);
    GOL::set_color(1, 0, 0, 1);
    // Shows that the new width really reached GL; without it, reading 2 after the pop would not
    // prove a restore.
    EXPECT_FLOAT_EQ(gl_floats(GL_LINE_WIDTH, 1)[0], 6);

    GOL::c_attrib_stack::pop();
    EXPECT_TRUE(gl_enabled(GL_LIGHTING));
    EXPECT_TRUE(GOL::state_cache.lighting);
    EXPECT_FLOAT_EQ(gl_floats(GL_LINE_WIDTH, 1)[0], 2);
    EXPECT_FLOAT_EQ(gl_floats(GL_POINT_SIZE, 1)[0], 3);
    EXPECT_EQ(gl_floats(GL_CURRENT_COLOR, 4), (std::vector<GLfloat>(colour, colour + 4)));
    EXPECT_EQ(std::vector<FLOAT32>(GOL::color_shadow, GOL::color_shadow + 4),
              std::vector<FLOAT32>(colour, colour + 4));
}

TEST_F(GolStackTest, UnchangedStateCostsNoGlCall)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Lighting that is on would be switched off by the push and on again by the pop, costing two
    // calls.
    GOL::state_cache.lighting = false;
    sync_gl_to_shadows();
    gl_counting_scope counting;
    GOL::c_attrib_stack::push();
    GOL::c_attrib_stack::pop();
    EXPECT_EQ(qgl::call_count(entry::glLineWidth), 0u);
    EXPECT_EQ(qgl::call_count(entry::glPointSize), 0u);
    EXPECT_EQ(qgl::call_count(entry::glColor4fv), 0u);
    EXPECT_EQ(qgl::call_count(entry::glEnable), 0u);
    EXPECT_EQ(qgl::call_count(entry::glDisable), 0u);
    // The fixture starts with no program current and none bound, so there is nothing to unbind.
    EXPECT_EQ(qgl::call_count(entry::glUseProgram), 0u);
    // The normal is sent by each push.
    EXPECT_EQ(qgl::call_count(entry::glNormal3fv), 1u);
}

// A blend function recorded on a push, and the one its pop gives back, are
// the shadow's too: the shadowed setter then sends a pair only when GL
// holds another.
TEST_F(GolStackTest, ARecordedBlendFunctionKeepsTheShadowTrue)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Makes the shadow unknown, so the next setter call sends its pair whatever GL held before.
    GOL::forget_blend_func();
    GOL::set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl_counting_scope counting;
    GOL::c_attrib_stack::push();
    // Sends the new pair at once and leaves an entry in the open level that gives the old pair
    // back at the pop.
    GOL::record_blend_func(GL_ONE, GL_ONE);
    EXPECT_EQ(counting(entry::glBlendFunc), 1u);
    GOL::set_blend_func(GL_ONE, GL_ONE);
    EXPECT_EQ(counting(entry::glBlendFunc), 1u) << "the pair GL holds is not sent again";
    GOL::c_attrib_stack::pop();
    EXPECT_EQ(counting(entry::glBlendFunc), 2u);
    GLint src = 0, dst = 0;
    qgl::glGetIntegerv(GL_BLEND_SRC, &src);
    qgl::glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    // After the pop the shadow holds the pair given back: asking for the
    // recorded one again sends it.
    GOL::set_blend_func(GL_ONE, GL_ONE);
    EXPECT_EQ(counting(entry::glBlendFunc), 3u);
    // Puts the usual pair back in GL and then forgets the shadow, so later tests assume nothing
    // about the blend function.
    GOL::set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GOL::forget_blend_func();
}

TEST_F(GolStackTest, LightingLeftAsFoundWhenOffAtPush)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::state_cache.lighting = false;
    sync_gl_to_shadows();
    // Lighting that is off at the push is not recorded, so the pop has no entry for it, and
    // lighting enabled inside the level stays on afterwards.
    GOL::c_attrib_stack::push();
    GOL::enable_lighting();
    GOL::c_attrib_stack::pop();
    EXPECT_TRUE(gl_enabled(GL_LIGHTING));
    EXPECT_TRUE(GOL::state_cache.lighting);
}

TEST_F(GolStackTest, ZeroLineWidthRestoresAsTheSmallestWidth)
{
    gl_fake gl;
    // Written straight into the shadow, since the setter would raise it. The pop restores through
    // that same floor, so 0 comes back as 0.0001: one call for 4 and one for the restore.
    GOL::state_cache.line_width = 0;
    GOL::c_attrib_stack::push();
    GOL::set_line_width(4);
    GOL::c_attrib_stack::pop();
    EXPECT_FLOAT_EQ(GOL::state_cache.line_width, 0.0001f);
    EXPECT_EQ(qgl::call_count(entry::glLineWidth), 2u);
}

TEST_F(GolStackTest, TexturingMovesToUnitZero)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Unit 2 current with 2D on; unit 1 with 3D on.
    qgl::glActiveTexture(GL_TEXTURE1);
    qgl::glEnable(GL_TEXTURE_3D);
    // The record is written by hand to match the GL calls: 3 stands for 3D, 2 for 2D and 0 for
    // off. The push works from these records, so they must agree with GL.
    GOL::texture_unit_states[1].enabled = 3;
    qgl::glActiveTexture(GL_TEXTURE2);
    qgl::glEnable(GL_TEXTURE_2D);
    GOL::texture_unit_states[2].enabled = 2;
    // Has to name the unit made active in GL just above, because that unit's target is the one the
    // push records for its pop.
    GOL::texture_unit_cur = &GOL::texture_unit_states[2];

    GOL::c_attrib_stack::push();
    EXPECT_FALSE(enabled_on(2, GL_TEXTURE_2D));
    EXPECT_FALSE(enabled_on(1, GL_TEXTURE_3D));
    EXPECT_EQ(GOL::texture_unit_states[1].enabled, 0);
    EXPECT_EQ(GOL::texture_unit_states[2].enabled, 0);
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
    GLint active = 0;
    qgl::glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);

    // The entry holds the target and not its unit. The push left unit 0 current, so 2D moves there
    // from unit 2.
    GOL::c_attrib_stack::pop();
    // Restored on the unit current at pop time; unit 1 is not restored.
    EXPECT_TRUE(enabled_on(0, GL_TEXTURE_2D));
    EXPECT_FALSE(enabled_on(2, GL_TEXTURE_2D));
    EXPECT_FALSE(enabled_on(1, GL_TEXTURE_3D));
    EXPECT_EQ(GOL::texture_unit_states[0].enabled, 2);
}

TEST_F(GolStackTest, TexturingNotRecordedWhenNotAllowed)
{
    gl_fake gl;
    GOL::texture_unit_states[0].enabled = 2;
    GOL::texture_allow = false;
    INT32 before = 0;
    GOL::c_attrib_stack::push();
    // The size of a level without a texturing entry. The same push with texturing allowed must be
    // exactly one entry longer.
    before = GOL::c_attrib_stack::get_level_count();
    // A push without permission leaves the record as it was: nothing switched off, nothing to
    // restore.
    EXPECT_EQ(GOL::texture_unit_states[0].enabled, 2);
    GOL::c_attrib_stack::pop();
    GOL::texture_allow = true;
    GOL::c_attrib_stack::push();
    EXPECT_EQ(GOL::c_attrib_stack::get_level_count(), before + 1);
    EXPECT_EQ(GOL::texture_unit_states[0].enabled, 0);
    GOL::c_attrib_stack::pop();
    EXPECT_EQ(GOL::texture_unit_states[0].enabled, 2);
}

namespace {

// Builds a program with an array of samplers and a single one. The result is not checked here, so
// a caller has to query the link status itself.
GLuint build_program()
{
    const char* vs = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
    // Both uniforms are used in main, because a linker may drop unused ones and their locations
    // would then be -1.
    const char* fs = "#version 120\nuniform sampler2D samp[16];\nuniform sampler2D one;\n"
                     "void main() { gl_FragColor = texture2D(samp[3], vec2(0.5)) + texture2D(one, vec2(0.5)); }\n";
    GLuint program = GOL::create_program();
    for (auto [type, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
        GLuint shader = GOL::create_shader(type);
        GOL::shader_source_pieces[0] = text;
        // A negative length tells GL that the string ends at its null character.
        GOL::shader_source_lengths[0] = -1;
        GOL::shader_source(shader, 1);
        GOL::compile_shader(shader);
        qgl::glAttachShader(program, shader);
        // GL keeps an attached shader alive until it is detached or its program is deleted, so it
        // can be released before the link.
        GOL::delete_shader(shader);
    }
    GOL::link_program(program);
    return program;
}

}  // namespace

TEST_F(GolStackTest, ProgramOfTheLastPushIsRestored)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Not part of what the fixture saves, so the test keeps it and puts it back at the end.
    bool saved_include = GOL::b_shaders_include_use;
    GOL::b_shaders_include_use = false;
    // These records are local while the stack and the layer hold pointers to them, so they must be
    // forgotten before the test ends.
    GOL::program_state a, b;
    a.gl_program = build_program();
    b.gl_program = build_program();
    GLint linked = 0;
    GOL::get_program_iv(b.gl_program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    a.active = b.active = true;
    // Locations exist only after a successful link. This one names element 0 of the array, from
    // which a single glUniform1iv fills the elements in order.
    b.sampler_array_location = qgl::glGetUniformLocation(b.gl_program, "samp");
    // Used only to read one element back: element 3 must hold 3.
    GLint samp_3 = qgl::glGetUniformLocation(b.gl_program, "samp[3]");
    ASSERT_NE(samp_3, -1);
    // The slot in the table is the value the sampler receives, so the single sampler placed in
    // slot 5 must end up as 5.
    b.sampler_locations[5] = qgl::glGetUniformLocation(b.gl_program, "one");
    ASSERT_NE(b.sampler_locations[5], -1);
    // Marks the table as not yet sent. The bind made by the first pop sends it with one call for
    // the array and one for the single sampler, then clears the mark.
    b.samplers_dirty = true;

    GOL::program_cur = &a;
    GOL::use_program(a.gl_program);
    GOL::c_attrib_stack::push();
    EXPECT_EQ(GOL::program_cur, nullptr);
    EXPECT_EQ(GOL::program_bound, 0u);
    GLint bound = -1;
    qgl::glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
    EXPECT_EQ(bound, 0);

    // Set without binding, so that the second push remembers b. The stack keeps one program for
    // all levels, which is why the outer pop gives b as well, though a was current at the outer
    // push.
    GOL::program_cur = &b;
    GOL::c_attrib_stack::push();
    {
        gl_counting_scope counting;
        GOL::c_attrib_stack::pop();
        // The program of the second push, with its sampler table sent once.
        EXPECT_EQ(GOL::program_cur, &b);
        EXPECT_EQ(qgl::call_count(entry::glUseProgram), 1u);
        EXPECT_EQ(qgl::call_count(entry::glUniform1iv), 1u);
        EXPECT_EQ(qgl::call_count(entry::glUniform1i), 1u);
        EXPECT_FALSE(b.samplers_dirty);
        GOL::c_attrib_stack::pop();
        EXPECT_EQ(GOL::program_cur, &b);
        // Already bound: not sent again.
        EXPECT_EQ(qgl::call_count(entry::glUseProgram), 1u);
    }
    qgl::glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
    EXPECT_EQ((GLuint)bound, b.gl_program);
    GLint value = -1;
    qgl::glGetUniformiv(b.gl_program, b.sampler_locations[5], &value);
    EXPECT_EQ(value, 5);
    qgl::glGetUniformiv(b.gl_program, samp_3, &value);
    EXPECT_EQ(value, 3);

    // A program that goes away is forgotten by the stack.
    GOL::c_attrib_stack::forget_program(&b);
    EXPECT_EQ(GOL::program_cur, nullptr);
    GOL::c_attrib_stack::push();
    GOL::c_attrib_stack::pop();
    EXPECT_EQ(GOL::program_cur, nullptr);
    // Unbound before the deletes, since GL only marks a program for deletion while it is in use.
    GOL::use_program(0);
    GOL::delete_program(a.gl_program);
    GOL::delete_program(b.gl_program);
    GOL::b_shaders_include_use = saved_include;
}

// --- scratch arrays

TEST_F(GolStackTest, ScratchArrays)
{
    // The process-wide arrays start with 64 elements.
    EXPECT_EQ(GOL::attrib_2.capacity, 64);
    EXPECT_EQ(GOL::attrib_3_a.capacity, 64);
    EXPECT_EQ(GOL::attrib_3_b.capacity, 64);
    EXPECT_EQ(GOL::attrib_4.capacity, 64);
    EXPECT_NE(GOL::attrib_4.data, nullptr);
    EXPECT_STREQ(GOL::c_attrib<2>::alloc_tag(), "GOL::c_attrib<2>::alloc_low");
    EXPECT_STREQ(GOL::c_attrib<3>::dealloc_tag(), "GOL::c_attrib<3>::dealloc");
    EXPECT_STREQ(GOL::c_attrib<4>::alloc_tag(), "GOL::c_attrib<4>::alloc_low");

    // The global arrays may already be counted in this total, so the test compares with the number
    // found here and not with 0.
    INT32 live = c_obj::nb;
    {
        // Capacity counts elements of three floats each, so 4 elements hold the 12 floats written
        // below.
        GOL::c_attrib<3> a(4);
        EXPECT_EQ(c_obj::nb, live + 1);
        ASSERT_NE(a.data, nullptr);
        for (int i = 0; i < 12; i++)
            a.data[i] = (FLOAT32)i;
        // A request that already fits returns the same block and does not shrink the capacity.
        FLOAT32* kept = a.reserve(2);
        EXPECT_EQ(kept, a.data);
        EXPECT_EQ(a.capacity, 4);
        // Growing copies the old contents but may move the block, so the pointer kept from before
        // is not used again.
        ASSERT_NE(a.reserve(1000), nullptr);
        EXPECT_EQ(a.capacity, 1000);
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(a.data[i], (FLOAT32)i);
        // Writes the last float, index 2999, since 1000 elements need 3000 floats and not 1000.
        a.data[3 * 1000 - 1] = 1;
        INT32 frees = free_count;
        a.dealloc();
        EXPECT_EQ(free_count, frees + 1);
        EXPECT_EQ(a.data, nullptr);
        EXPECT_EQ(a.capacity, 0);
        // The first call left a null pointer and a capacity of 0, so a repeat frees nothing. The
        // destructor at the end of the block meets the same state.
        a.dealloc();
        EXPECT_EQ(free_count, frees + 1);
    }
    EXPECT_EQ(c_obj::nb, live);
}

// --- colour material

// The switch takes the current colour into the tracked material, then
// follows its shadows: a second enable and a second disable send nothing.
TEST_F(GolStackTest, ColorMaterialSwitchFollowsItsShadows)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::state_cache.color_material_on = false;
    // Face and mode start as unknown so that the first enable cannot match the shadow and has to
    // send the pair.
    GOL::state_cache.color_material_face = GOL::COLOR_MATERIAL_UNKNOWN;
    GOL::state_cache.color_material_mode = GOL::COLOR_MATERIAL_UNKNOWN;
    qgl::glDisable(GL_COLOR_MATERIAL);
    // Black differs from the current colour in all three channels, so reading the colour back
    // proves that the material took it.
    const GLfloat black[4] = {0, 0, 0, 1};
    qgl::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    qgl::glColor4f(0.25f, 0.5f, 0.75f, 1);
    // GL copies the current colour into the tracked material while the switch is on, so no
    // glMaterial call is needed. The face and mode are best chosen before the switch goes on, or
    // the previously tracked material would take the colour.
    GOL::enable_color_material(GL_FRONT, GL_AMBIENT);
    EXPECT_TRUE(gl_enabled(GL_COLOR_MATERIAL));
    GLint value = 0;
    qgl::glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &value);
    EXPECT_EQ(value, GL_AMBIENT);
    qgl::glGetIntegerv(GL_COLOR_MATERIAL_FACE, &value);
    EXPECT_EQ(value, GL_FRONT);
    GLfloat ambient[4] = {};
    qgl::glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.25f);
    EXPECT_FLOAT_EQ(ambient[1], 0.5f);
    EXPECT_FLOAT_EQ(ambient[2], 0.75f);
    {
        gl_counting_scope calls;
        GOL::enable_color_material(GL_FRONT, GL_AMBIENT);
        EXPECT_EQ(calls(qgl::entry::glEnable), 0u);
        EXPECT_EQ(calls(qgl::entry::glColorMaterial), 0u);
        EXPECT_EQ(calls(qgl::entry::glMaterialfv), 0u);
        // A new pair while on: only glColorMaterial.
        GOL::enable_color_material(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        EXPECT_EQ(calls(qgl::entry::glColorMaterial), 1u);
        EXPECT_EQ(calls(qgl::entry::glEnable), 0u);
        GOL::disable_color_material();
        // The first call cleared the record, so this one sends nothing and the count stays at 1.
        GOL::disable_color_material();
        EXPECT_EQ(calls(qgl::entry::glDisable), 1u);
    }
    EXPECT_FALSE(GOL::state_cache.color_material_on);
    EXPECT_FALSE(gl_enabled(GL_COLOR_MATERIAL));
}
