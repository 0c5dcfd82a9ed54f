// Viewports: the rectangle, its rows and its validity, glViewport only on a
// change (the GL layer's record, -1 at start), the camera's choice, the
// coordinate conversions and the application grid's scale.
#include <gtest/gtest.h>

#include <cstdint>

#include "draw/grid.h"

#include "gol/core/gl_counting.h"
#include "gol/core/gol_stack.h"
#include "object/object_model_fixture.h"
#include "object/row_binding_check.h"
#include "render/frame_pass.h"
#include "tree/viewport.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

using qgl::entry;

// Checks viewports from three sides: the GL calls they cause, the static pointers that name the
// current one, and the arithmetic of their conversions. Setting a rectangle or applying one goes
// through GOL::viewport_shadow, which decides whether glViewport is called, so SetUp makes that
// record unknown before each test. Tests that reach GL open a context first and skip without one;
// the row and conversion tests only fill members and need none. The render geometry and the grid
// size hook are globals, and the tests that change them put them back at their end.
class Viewport : public object_model_test {
protected:
    // Each case draws in a GL context of its own, whose viewport the GL
    // layer's record does not know yet: -1 for all four values.
    void SetUp() override
    {
        object_model_test::SetUp();
        for (INT32& v : GOL::viewport_shadow)
            v = -1;
    }
    void TearDown() override
    {
        // The viewports are objects of the model, so they are freed before the model is taken
        // down. This also runs after tests that never created them.
        viewports_free();
        object_model_test::TearDown();
    }
};

TEST_F(Viewport, FirstApplyReachesGLThenOnlyChanges)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    viewports_create();
    ASSERT_NE(viewport_render, nullptr);
    ASSERT_NE(viewport_window, nullptr);
    ASSERT_NE(viewport_fbo, nullptr);
    // Counting starts once the viewports exist, so only the calls made from here on are in the
    // totals.
    gl_counting_scope counting;
    viewport_render->x = 0;
    viewport_render->y = 0;
    viewport_render->size_x = 0;
    viewport_render->size_y = 0;
    // An all-zero rectangle still differs from the record's -1, so it reaches GL; with a record
    // starting at 0 this first call would be lost.
    viewport_render->apply();
    EXPECT_EQ(qgl::call_count(entry::glViewport), 1u) << "the first apply after start";
    viewport_render->apply();
    EXPECT_EQ(qgl::call_count(entry::glViewport), 1u);
    // The record belongs to the GL layer and not to one viewport: an equal rectangle costs no
    // call, but the current viewport still changes.
    viewport_window->set_rect(0, 0, 0, 0);
    EXPECT_EQ(qgl::call_count(entry::glViewport), 1u) << "same rectangle, another viewport";
    EXPECT_EQ(c_viewport::cur, viewport_window);
    viewport_fbo->set_rect(1, 2, 30, 40);
    EXPECT_EQ(qgl::call_count(entry::glViewport), 2u);
    EXPECT_TRUE(viewport_fbo->valid);
}

TEST_F(Viewport, NegativeSizesBecomeZeroAndInvalid)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_viewport* v = c_obj_ui::obj_new<c_viewport>(nullptr);
    EXPECT_EQ(v->size_x, 100);
    EXPECT_FALSE(v->valid);
    // glViewport refuses negative sizes, so -5 is stored and recorded as 0. One zero side is
    // enough to make the viewport invalid, though the other keeps its 20.
    v->set_rect(10, 10, -5, 20);
    EXPECT_EQ(v->size_x, 0);
    EXPECT_EQ(v->size_y, 20);
    EXPECT_FALSE(v->valid);
    // The record holds x, y, width and height in that order, so 2 and 3 are the sizes.
    EXPECT_EQ(GOL::viewport_shadow[2], 0);
    EXPECT_EQ(GOL::viewport_shadow[3], 20);
    v->set_rect(10, 10, 5, 20);
    EXPECT_TRUE(v->valid);
    EXPECT_EQ(c_viewport::cur, v);
    // The viewport is the current one when it is deleted, so its destruction must clear cur or the
    // pointer would dangle.
    delete v;
    EXPECT_EQ(c_viewport::cur, nullptr);
}

TEST_F(Viewport, CameraChoiceWindowTakesTheClientSize)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    viewports_create();
    render_geometry.window_w = 640;
    render_geometry.window_h = 480;
    // Choice 4 copies the window size from render_geometry into the viewport, 5 takes the fbo one,
    // and an unknown number such as 77 falls back on the render viewport.
    c_viewport::apply_for_camera(4);
    EXPECT_EQ(c_viewport::camera_cur, viewport_window);
    EXPECT_EQ(viewport_window->size_x, 640);
    EXPECT_EQ(viewport_window->size_y, 480);
    c_viewport::apply_for_camera(5);
    EXPECT_EQ(c_viewport::camera_cur, viewport_fbo);
    c_viewport::apply_for_camera(77);
    EXPECT_EQ(c_viewport::camera_cur, viewport_render);
    render_geometry = {};
}

// The four rows show the rectangle, each the member it is named after, and
// only show it.
TEST_F(Viewport, RowsShowTheRectangle)
{
    c_viewport v;
    // The rows are compared by member address, so two swapped bindings fail even while their
    // values are equal.
    expect_rows_bound(v._params,
                      {
                          {"x", &v.x},
                          {"size_x", &v.size_x},
                          {"y", &v.y},
                          {"size_y", &v.size_y},
                      });
    for (const char* name : {"x", "size_x", "y", "size_y"})
        EXPECT_TRUE(v._params.get_param_by_name(name)->get_type_word() & PARAM_TYPE_LOCKED) << name;
}

TEST_F(Viewport, Conversions)
{
    c_viewport v;
    v.x = 100;
    v.y = 50;
    v.size_x = 200;
    v.size_y = 100;
    struct conv_case {
        FLOAT32 px, py;
        FLOAT32 cx, cy;  // centred, clamped
        FLOAT32 ux, uy;  // unit
    };
    // For px 400: (400 - 100) / 200 is 1.5, the unit value; less 0.5 it is 1.0, clamped to 0.5.
    // Centred y is also divided by size_x, which keeps the aspect: its half range is 100 / 200 / 2
    // = 0.25.
    const conv_case cases[] = {
        {100, 50, -0.5f, -0.25f, 0, 0},
        {200, 100, 0, 0, 0.5f, 0.5f},
        {300, 150, 0.5f, 0.25f, 1, 1},
        {400, 250, 0.5f, 0.25f, 1.5f, 2},
        {0, 0, -0.5f, -0.25f, -0.5f, -0.5f},
    };
    for (const conv_case& c : cases) {
        FLOAT32 x = 0, y = 0;
        v.to_centered_clamped(c.px, c.py, x, y);
        EXPECT_FLOAT_EQ(x, c.cx) << c.px;
        EXPECT_FLOAT_EQ(y, c.cy) << c.py;
        EXPECT_FLOAT_EQ(v.x_to_unit(c.px), c.ux) << c.px;
        EXPECT_FLOAT_EQ(v.y_to_unit(c.py), c.uy) << c.py;
    }
    EXPECT_FLOAT_EQ(v.x_to_centered(400), 1.0f);
    // (250 - 50) / 200 - 0.25 = 0.75, past the 0.25 at which the clamped form stops.
    EXPECT_FLOAT_EQ(v.y_to_centered(250), 0.75f);
    // A zero width gives 0 instead of a division by zero, and for centred y too, since it shares
    // that divisor.
    v.size_x = 0;
    EXPECT_EQ(v.x_to_centered(400), 0);
    EXPECT_EQ(v.y_to_centered_clamped(400), 0);
    EXPECT_EQ(v.x_to_unit(400), 0);
    EXPECT_FLOAT_EQ(v.y_to_unit(100), 0.5f) << "y_to_unit divides by size_y";
}

TEST_F(Viewport, AppGridScalesOnlyWhenTheSizeIsNotOne)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Static, so the lambda reads it without a capture and the later change to 2 is seen through
    // the hook.
    static FLOAT32 size = 1;
    app_grid_size = [] { return size; };
    // Push and pop act on the current matrix mode, so the mode is fixed before the depth is noted
    // for the comparison at the end.
    GOL::set_matrix_mode_modelview();
    const INT32 depth = GOL::matrix_stack_depth();
    // The grid's rulers scale on their own; the viewport adds one scaling.
    std::uint64_t grid_alone = 0;
    {
        gl_counting_scope counting;
        draw_grid(0);
        grid_alone = qgl::call_count(entry::glScalef);
    }
    {
        gl_counting_scope counting;
        draw_app_grid();
        // At size 1 the scaling is left out, but the matrix is still pushed and popped once.
        EXPECT_EQ(qgl::call_count(entry::glScalef), grid_alone);
        EXPECT_EQ(qgl::call_count(entry::glPushMatrix), 1u);
        EXPECT_EQ(qgl::call_count(entry::glPopMatrix), 1u);
    }
    size = 2;
    {
        gl_counting_scope counting;
        draw_app_grid();
        EXPECT_EQ(qgl::call_count(entry::glScalef), grid_alone + 1);
    }
    EXPECT_EQ(GOL::matrix_stack_depth(), depth);
    app_grid_size = nullptr;
}
