// The curve set module's drawing read back in feedback mode: a whole open
// Catmull-Rom curve reaches its end control points, a drawn interval keeps
// the middle of the curve, the constraint guides of an axis and a plane; the
// curve editor's lists through the vertex-array switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/curve/bdd_line_3d.h"
#include "bdd/curve/curve_modules.h"
#include "draw/feedback_capture.h"
#include "gol/core/gl_capture.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

class CurveDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        // The client state the program's GL start leaves: strips go through
        // vertex arrays while the GL layer avoids vertex calls.
        if (ctx.ok())
            qgl::glEnableClientState(GL_VERTEX_ARRAY);
    }
    void TearDown() override
    {
        if (ctx.ok())
            qgl::glDisableClientState(GL_VERTEX_ARRAY);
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

// While the GL layer avoids vertex calls a curve's strip is copied into the
// shared strip vertices and drawn as one array (grown for a strip longer
// than its first 256 points); otherwise it is drawn in immediate mode. Both
// ways draw the same segments.
TEST_F(CurveDraw, StripsGoThroughVertexArraysWhileVertexCallsAreAvoided)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const struct {
        const char* name;
        INT32 points;
        FLOAT32 s_begin, s_end;
    } rows[] = {{"whole", 5, 0, 1}, {"interval", 5, 0.25f, 0.75f}, {"longer than 256 points", 40, 0, 1}};
    const bool saved_avoid = GOL::vertex_call_avoid;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        c_bdd_curve_3d m;
        m.draw_point = false;
        for (INT32 k = 0; k < r.points; k++) {
            const FLOAT32 p[3] = {static_cast<FLOAT32>(8 * k) / static_cast<FLOAT32>(r.points - 1) - 4, 0, 0};
            m.push_control_point_back(1, p);
        }
        m.infos.make(1)->curve_type = c_curve_3d::TYPE_CATMULL_ROM;
        m.draw_dataset_begin = m.draw_dataset_end = 1;
        m.draw_s_begin = r.s_begin, m.draw_s_end = r.s_end;
        m.update();
        ASSERT_TRUE(m.cur_curve->valid);
        x_range drawn[2];
        for (const bool arrays : {false, true}) {
            GOL::vertex_call_avoid = arrays;
            qgl::reset_counts();
            qgl::set_counting(true);
            drawn[arrays] = lines_of(m);
            qgl::set_counting(false);
            EXPECT_EQ(qgl::call_count(qgl::entry::glDrawArrays), arrays ? 1u : 0u) << "arrays " << arrays;
            EXPECT_EQ(qgl::call_count(qgl::entry::glBegin), arrays ? 0u : 1u) << "arrays " << arrays;
        }
        EXPECT_GT(drawn[1].lines, 0);
        EXPECT_EQ(drawn[1].lines, drawn[0].lines);
        EXPECT_FLOAT_EQ(drawn[1].lo, drawn[0].lo);
        EXPECT_FLOAT_EQ(drawn[1].hi, drawn[0].hi);
        if (r.s_begin == 0 && r.s_end == 1) {
            EXPECT_NEAR(drawn[1].hi, 4, 1e-3) << "reaches the last control point";
        }
    }
    GOL::vertex_call_avoid = saved_avoid;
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

// The picking pass draws what the view draws: the curve's line strip (a
// hit on it names the layer) and the constraint guides as well as the
// control points, each point between its two names at priority 2.
TEST_F(CurveDraw, ThePickingPassDrawsTheCurvesAndGuidesToo)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct restore {
        bdd_pick_services kept = bdd_pick_service;
        ~restore() { bdd_pick_service = kept; }
    } restored;
    static INT32 named = 0;
    bdd_pick_service.items_begin = [] {};
    bdd_pick_service.item_set = [](INT32) {};
    bdd_pick_service.sub_item_begin = [](INT32, INT32 priority) { named += priority == 2; };
    bdd_pick_service.sub_item_end = [] {};
    bdd_pick_service.items_end = [] {};
    c_bdd_curve_3d m;
    for (INT32 k = 0; k < 5; k++) {
        const FLOAT32 p[3] = {static_cast<FLOAT32>(2 * k - 4), 0, 0};
        m.push_control_point_back(1, p);
    }
    m.infos.make(1)->curve_type = c_curve_3d::TYPE_CATMULL_ROM;
    m.draw_dataset_begin = m.draw_dataset_end = 1;
    m.ui_intercept = true;
    m.constraint = 4;  // X: one guide line
    m.update();
    ASSERT_TRUE(m.cur_curve->valid);
    bdd_pick_service.in_pass = nullptr;
    const x_range view = lines_of(m);
    ASSERT_GT(view.lines, 1);
    bdd_pick_service.in_pass = [] { return true; };
    named = 0;
    const x_range picking = lines_of(m);
    EXPECT_EQ(picking.lines, view.lines) << "the curve and its guide in the picking pass";
    EXPECT_NEAR(picking.lo, -5, 1e-3);
    EXPECT_NEAR(picking.hi, 5, 1e-3);
    EXPECT_EQ(named, 5) << "each control point named";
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
    // A step that would give more than GRADUATION_MARKS_MAX marks (20001
    // here) draws none and says so.
    const struct {
        INT32 curve;
        FLOAT32 step;
        UINT64 marks;
        bool refused;
    } rows[] = {{1, 0.5f, 5, false}, {1, 2, 2, false}, {1, 0, 0, false}, {2, 0.5f, 1, false}, {1, 1e-4f, 0, true}};
    for (const auto& r : rows) {
        m.graduation_step = r.step;
        m.draw_dataset_begin = m.draw_dataset_end = static_cast<UINT32>(r.curve);
        m.update();
        print_probe probe;
        qgl::reset_counts();
        qgl::set_counting(true);
        feedback_capture([&] { m.draw_single(); });
        qgl::set_counting(false);
        EXPECT_EQ(qgl::call_count(qgl::entry::glMultMatrixf), r.marks) << r.curve << " step " << r.step;
        EXPECT_EQ(probe.has("c_bdd_curve_3d::draw_graduations() graduation_step"), r.refused)
            << r.curve << " step " << r.step;
    }
}

// The numbers turn to face the eye; a layer linked to the camera draws in
// the camera's frame, so the eye is the origin there. A point at (1, 0, 0)
// seen from the origin needs no elevation turn, seen from (0, 5, 0) it does.
TEST_F(CurveDraw, NumbersFaceTheEyeOrTheOriginOfACameraLinkedLayer)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct restore {
        decltype(bdd_layer_service.eye) eye = bdd_layer_service.eye;
        decltype(bdd_layer_service.layer_from_identity) linked = bdd_layer_service.layer_from_identity;
        ~restore()
        {
            bdd_layer_service.eye = eye;
            bdd_layer_service.layer_from_identity = linked;
        }
    } kept;
    bdd_layer_service.eye = [](FLOAT32 out[3]) -> bool {
        out[0] = 0, out[1] = 5, out[2] = 0;
        return true;
    };
    c_bdd_curve_3d m;
    m.draw_point = m.draw_curve = false;
    m.draw_number = true;
    const FLOAT32 p[3] = {1, 0, 0};
    m.push_control_point_back(1, p);
    m.update();
    static bool linked = false;
    bdd_layer_service.layer_from_identity = [] { return linked; };
    const struct {
        bool linked;
        UINT64 turns;  // azimuth, the quarter turn, and the elevation when it is not 0
    } rows[] = {{false, 3}, {true, 2}};
    for (const auto& r : rows) {
        linked = r.linked;
        qgl::reset_counts();
        qgl::set_counting(true);
        feedback_capture([&] { m.draw_single(); });
        qgl::set_counting(false);
        EXPECT_EQ(qgl::call_count(qgl::entry::glRotatef), r.turns) << "linked " << r.linked;
    }
}

// Curves and lines are drawn unlit in the current colour, whatever lighting
// the layer left on: a white line across the view reads back white, not
// the dark of a lit line without lights. Both go through vertex arrays
// (lines straight from their own points) while the drawing layer avoids
// vertex calls, in immediate mode otherwise.
TEST_F(CurveDraw, CurvesAndLinesAreDrawnUnlit)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_curve_3d curves;
    c_bdd_line_3d lines;
    const FLOAT32 a[3] = {-0.45f, 0, 0}, b[3] = {0.45f, 0, 0};  // less than 1 apart: one line
    for (const FLOAT32* p : {a, b}) {
        curves.push_control_point_back(1, p);
        lines.push_control_point_back(1, p);
    }
    curves.draw_point = lines.draw_point = false;
    curves.draw_dataset_begin = curves.draw_dataset_end = 1;
    lines.draw_dataset_begin = lines.draw_dataset_end = 1;
    curves.update();
    lines.update();
    // The client state the program's GL start leaves.
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    const bool saved_avoid = GOL::vertex_call_avoid;
    const struct {
        const char* name;
        c_bdd_multiple* module;
        bool arrays;
    } rows[] = {{"curve set", &curves, true},
                {"curve set", &curves, false},
                {"lines", &lines, true},
                {"lines", &lines, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.arrays ? "vertex arrays" : "immediate mode");
        GOL::vertex_call_avoid = r.arrays;
        qgl::glVertexPointer(3, GL_FLOAT, 0, nullptr);
        qgl::glClearColor(0, 0, 0, 1);
        qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qgl::glViewport(0, 0, 64, 64);
        qgl::glMatrixMode(GL_PROJECTION);
        qgl::glLoadIdentity();
        qgl::glOrtho(-1, 1, -1, 1, -1, 1);
        GOL::set_matrix_mode_modelview();
        qgl::glLoadIdentity();
        for (int i = 0; i < 16; i++)
            GOL::matrix_modelview[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        qgl::glDisable(GL_DEPTH_TEST);
        GOL::color_shadow[0] = -1;
        GOL::set_color(1, 1, 1, 1);
        GOL::state_cache.lighting = false;
        GOL::enable_lighting();
        ASSERT_TRUE(GOL::state_cache.lighting) << "lighting allowed in this context";
        r.module->draw_single();
        GOL::disable_lighting();
        qgl::glFinish();
        // The line lies on y = 0, between rows 31 and 32.
        unsigned char px[2][4] = {};
        qgl::glReadPixels(32, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px[0]);
        qgl::glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px[1]);
        const int brightest = std::max(px[0][0], px[1][0]);
        EXPECT_GT(brightest, 200) << r.name;
        if (r.module == &lines) {
            void* pointer = nullptr;
            qgl::glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
            const c_line_3d* line = lines.usable_line(1);
            EXPECT_EQ(pointer, r.arrays && line ? line->points : nullptr) << "drawn from the line's own points";
        }
    }
    qgl::glDisableClientState(GL_VERTEX_ARRAY);
    GOL::vertex_call_avoid = saved_avoid;
}

// The curve editor's short vertex lists (the curve of a set, the key
// markers, the crosshair) go through the drawing layer's switch: client
// vertex arrays while the GL layer avoids vertex calls, glBegin and glEnd
// otherwise.
TEST_F(CurveDraw, CurveEditorListsFollowTheVertexArraySwitch)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_avoid = GOL::vertex_call_avoid;
    auto* m = c_obj_ui::obj_new<c_bdd_curve_edit>(nullptr);
    ASSERT_NE(m, nullptr);
    c_control_key* set = m->add_set();
    ASSERT_NE(set, nullptr);
    set->insert_key(0.25f);
    set->insert_key(0.75f);
    m->ui_draw = true;
    m->visu_type = 0;
    m->crosshair_draw = true;
    for (bool avoid : {true, false}) {
        GOL::vertex_call_avoid = avoid;
        gl_capture capture;
        m->draw_single();
        ASSERT_GE(capture.prims.size(), 4u) << "avoid " << avoid;
        for (const cap_prim& p : capture.prims)
            EXPECT_EQ(p.arrays, avoid) << "avoid " << avoid << " mode " << p.mode;
    }
    GOL::vertex_call_avoid = saved_avoid;
    delete m;
}
