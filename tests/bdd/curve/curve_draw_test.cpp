// The curve set module's drawing read back in feedback mode: a whole open
// Catmull-Rom curve reaches its end control points, a drawn interval keeps
// the middle of the curve, the constraint guides of an axis and a plane.
#include <gtest/gtest.h>

#include <algorithm>

#include "bdd/curve/curve_modules.h"
#include "draw/feedback_capture.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

class CurveDraw : public ::testing::Test {
protected:
    void SetUp() override { object_model_start(); }
    void TearDown() override
    {
        object_model_stop();
        GOL::state_cache = GOL::state_cache_rec();
    }
    gl_test_context ctx;
};

// The x range of the line segments drawn, at half scale.
struct x_range {
    float lo = 1e9f, hi = -1e9f;
    int lines = 0;
};

x_range lines_of(c_bdd_curve_3d& m)
{
    x_range r;
    auto prims = feedback_capture([&] {
        qgl::glScalef(0.5f, 0.5f, 0.5f);
        m.draw_single();
    });
    for (const fb_prim& p : prims) {
        if (p.token != GL_LINE_TOKEN)
            continue;
        r.lines++;
        for (const fb_vertex& v : p.v) {
            r.lo = std::min(r.lo, v.x * 2);
            r.hi = std::max(r.hi, v.x * 2);
        }
    }
    return r;
}

}  // namespace

TEST_F(CurveDraw, CurvesAndTheirDrawnInterval)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_curve_3d m;
    m.draw_point = false;
    for (INT32 k = 0; k < 5; k++) {
        const FLOAT32 p[3] = {static_cast<FLOAT32>(2 * k - 4), 0, 0};  // x from -4 to 4
        m.push_control_point_back(1, p);
    }
    m.infos.make(1)->curve_type = c_curve_3d::TYPE_CATMULL_ROM;
    m.draw_dataset_begin = m.draw_dataset_end = 1;
    m.update();
    ASSERT_TRUE(m.cur_curve->valid);
    x_range whole = lines_of(m);
    EXPECT_NEAR(whole.lo, -4, 1e-3) << "reaches the first control point";
    EXPECT_NEAR(whole.hi, 4, 1e-3) << "reaches the last control point";
    // A quarter to three quarters of the length: the middle only.
    m.draw_s_begin = 0.25f, m.draw_s_end = 0.75f;
    m.update();
    x_range mid = lines_of(m);
    ASSERT_GT(mid.lines, 0);
    EXPECT_GT(mid.lo, -3.5f);
    EXPECT_LT(mid.lo, -0.5f);
    EXPECT_LT(mid.hi, 3.5f);
    EXPECT_GT(mid.hi, 0.5f);
    // draw off: nothing, unless the module is edited.
    m.draw_on = false;
    EXPECT_EQ(lines_of(m).lines, 0);
    m.ui_intercept = true;
    m.update();
    EXPECT_GT(lines_of(m).lines, 0);
}

TEST_F(CurveDraw, ConstraintGuides)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_curve_3d m;
    m.draw_point = m.draw_curve = false;
    m.draw_on = false;
    const FLOAT32 p[3] = {3, 1, 0.5f};
    m.push_control_point_back(1, p);
    m.ui_intercept = true;
    m.constraint = 4;  // X
    m.update();
    // One point: no curve to draw, the guide alone.
    x_range x = lines_of(m);
    EXPECT_EQ(x.lines, 1);
    EXPECT_NEAR(x.lo, -5, 1e-3);
    EXPECT_NEAR(x.hi, 5, 1e-3);
    // A plane: the square's 4 sides, 4 corner marks, 3 drop lines.
    m.constraint = 2;
    EXPECT_EQ(lines_of(m).lines, 11);
    m.constraint = 0;
    EXPECT_EQ(lines_of(m).lines, 0) << "no guide for the camera constraint";
}

TEST_F(CurveDraw, GraduationMarksAlongTheLength)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_curve_3d m;
    m.draw_on = false;
    const FLOAT32 a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    m.push_control_point_back(1, a);
    m.push_control_point_back(1, b);
    m.push_control_point_back(2, a);
    m.push_control_point_back(2, a);  // length 0
    m.graduation = true;
    const struct {
        INT32 curve;
        FLOAT32 step;
        UINT64 marks;
    } rows[] = {{1, 0.5f, 5}, {1, 2, 2}, {1, 0, 0}, {2, 0.5f, 1}};
    for (const auto& r : rows) {
        m.graduation_step = r.step;
        m.draw_dataset_begin = m.draw_dataset_end = static_cast<UINT32>(r.curve);
        m.update();
        qgl::reset_counts();
        qgl::set_counting(true);
        feedback_capture([&] { m.draw_single(); });
        qgl::set_counting(false);
        EXPECT_EQ(qgl::call_count(qgl::entry::glMultMatrixf), r.marks) << r.curve << " step " << r.step;
    }
}
