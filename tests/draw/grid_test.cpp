// Gizmos: matrices left as found (GL and the layer's shadow), the planes
// chosen by the flags, pushes only when scaling, crosses, the ruler's
// colour read back from the frame, and the state the gizmo state restores.
#include "draw/draw_gl_fixture.h"

#include <cmath>

#include "draw/grid.h"
#include "gol/core/gol_matrix_ops.h"

namespace {

size_t line_count(const std::vector<fb_prim>& prims)
{
    size_t n = 0;
    for (const fb_prim& p : prims)
        n += p.token == GL_LINE_TOKEN;
    return n;
}

class Gizmo : public DrawGl {
protected:
    // A model-view matrix that is not the identity, GL and shadow alike.
    void start_matrix()
    {
        GOL::set_matrix_mode_modelview();
        qgl::glLoadIdentity();
        for (int i = 0; i < 16; i++)
            GOL::matrix_modelview[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        GOL::translatef(0.5f, -0.25f, 0.125f);
        GOL::rotatef(30, 0, 1, 0);
    }
    void expect_matrix_unchanged(const FLOAT32* before, const char* what)
    {
        FLOAT32 after[16];
        qgl::glGetFloatv(GL_MODELVIEW_MATRIX, after);
        for (int i = 0; i < 16; i++) {
            EXPECT_NEAR(after[i], before[i], 1e-5) << what << " element " << i;
            EXPECT_NEAR(GOL::matrix_modelview[i], after[i], 1e-5) << what << " shadow element " << i;
        }
    }
};

TEST_F(Gizmo, MatricesLeftAsFound)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct gizmo_case {
        const char* name;
        void (*draw)();
    };
    const gizmo_case cases[] = {
        {"ruler", draw_ruler},
        {"arrow", draw_arrow_x},
        {"grid", [] { draw_grid(7); }},
        {"axes 1", [] { draw_axes_at_scale(1); }},
        {"axes 2", [] { draw_axes_at_scale(2); }},
        {"axes scaled", [] { draw_axes_scaled(3); }},
        {"per axis", [] { draw_per_axis(draw_arrow_head); }},
        {"gizmo", draw_axes_gizmo},
    };
    for (bool avoid : {true, false}) {
        GOL::vertex_call_avoid = avoid;
        for (const gizmo_case& c : cases) {
            start_matrix();
            FLOAT32 before[16];
            qgl::glGetFloatv(GL_MODELVIEW_MATRIX, before);
            c.draw();
            expect_matrix_unchanged(before, c.name);
        }
    }
}

TEST_F(Gizmo, PushesOnlyWhenScaling)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qgl::reset_counts();
    qgl::set_counting(true);
    draw_axes_at_scale(1);
    const auto at_one = qgl::call_count(qgl::entry::glPushMatrix);
    draw_axes_at_scale(2);
    const auto at_two = qgl::call_count(qgl::entry::glPushMatrix) - at_one;
    qgl::set_counting(false);
    EXPECT_EQ(at_one, 0u);
    EXPECT_EQ(at_two, 1u);
    // At scale 2 the x arrow reaches (2, 0, 0).
    GOL::set_matrix_mode_modelview();
    auto prims = feedback_capture([] { draw_axes_at_scale(2); });
    float reach = 0;
    for (const fb_prim& p : prims)
        if (p.token == GL_LINE_TOKEN)
            for (const fb_vertex& v : p.v)
                reach = std::max(reach, v.x);
    EXPECT_NEAR(reach, 2, 1e-4);
}

TEST_F(Gizmo, PlanesByFlags)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct flag_case {
        INT32 flags;
        size_t lines;
    };
    // 20 lines a plane and the three rulers' lines; drawn at half size so
    // that nothing is clipped.
    auto half = [](void (*draw)(INT32), INT32 flags) {
        return feedback_capture([&] {
            qgl::glScalef(0.5f, 0.5f, 0.5f);
            draw(flags);
        });
    };
    const flag_case cases[] = {{0, 23}, {2, 23}, {7, 63}, {8, 3}, {4, 23}};
    for (bool avoid : {true, false}) {
        GOL::vertex_call_avoid = avoid;
        for (const flag_case& c : cases)
            EXPECT_EQ(line_count(half(draw_grid, c.flags)), c.lines) << "flags " << c.flags;
        // Flags 0 draw the ground plane (y = 0), lines from -5 to 5.
        auto prims = half(draw_grid_planes, 0);
        ASSERT_EQ(prims.size(), 20u);
        for (const fb_prim& p : prims) {
            EXPECT_NEAR(p.v[0].y, 0, 1e-4);
            EXPECT_NEAR(2 * std::max(std::fabs(p.v[0].x), std::fabs(p.v[0].z)), 5, 2e-3);
        }
        EXPECT_TRUE(feedback_capture([] { draw_grid_plane(3); }).empty());
    }
}

TEST_F(Gizmo, Crosses)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    auto prims = feedback_capture([] { draw_cross_2d(2, 0); });
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_VERTEX(prims[0].v[0], 0, -1, 0);
    EXPECT_VERTEX(prims[1].v[1], 0, 0, 1);
    prims = feedback_capture([] { draw_cross_2d_at(1, 1, 0, 2, 2); });
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_VERTEX(prims[0].v[0], 0, 1, 0);
    EXPECT_VERTEX(prims[1].v[1], 1, 2, 0);
    EXPECT_TRUE(feedback_capture([] { draw_cross_2d(2, 3); }).empty());
    prims = feedback_capture([] { draw_cross_3d_at(0, 0, 1, 2); });
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_VERTEX(prims[2].v[0], 0, 0, 0);
    EXPECT_VERTEX(prims[2].v[1], 0, 0, 2);
    prims = feedback_capture([] { draw_axes_lines(); });
    EXPECT_EQ(prims.size(), 3u);
}

TEST_F(Gizmo, CrossesWriteTheirArrays)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The positioned 2D cross writes the first four vertices of the 3D
    // cross's array and leaves the last two as the 3D cross wrote them.
    draw_cross_3d_at(1, 2, 3, 2);
    draw_cross_2d_at(-1, -2, -3, 4, 1);
    const FLOAT32* v = cross_3d_array();
    const FLOAT32 expected[18] = {-3, -2, -3, 1, -2, -3, -1, -2, -5, -1, -2, -1, 1, 2, 2, 1, 2, 4};
    for (int i = 0; i < 18; i++)
        EXPECT_FLOAT_EQ(v[i], expected[i]) << "component " << i;
    // Each plane's unpositioned cross has an array of its own, with only
    // its lengths written.
    const struct {
        INT32 plane;
        FLOAT32 size;
        FLOAT32 v[12];
    } cases[] = {
        {0, 2, {0, -1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1}},
        {1, 4, {-2, 0, 0, 2, 0, 0, 0, 0, -2, 0, 0, 2}},
        {2, 6, {-3, 0, 0, 3, 0, 0, 0, -3, 0, 0, 3, 0}},
    };
    for (const auto& k : cases)
        draw_cross_2d(k.size, k.plane);
    draw_cross_2d_at(5, 5, 5, 8, 2);
    for (const auto& k : cases) {
        const FLOAT32* a = cross_2d_array(k.plane);
        ASSERT_NE(a, nullptr);
        for (int i = 0; i < 12; i++)
            EXPECT_FLOAT_EQ(a[i], k.v[i]) << "plane " << k.plane << " component " << i;
    }
    EXPECT_EQ(cross_2d_array(3), nullptr);
}

TEST_F(Gizmo, RulerColourReadBack)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qgl::glClearColor(0, 0, 0, 1);
    qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qgl::glViewport(0, 0, FEEDBACK_SIZE, FEEDBACK_SIZE);
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    qgl::glOrtho(-4, 4, -4, 4, -10, 10);
    GOL::set_matrix_mode_modelview();
    qgl::glLoadIdentity();
    for (int i = 0; i < 16; i++)
        GOL::matrix_modelview[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    draw_grid(8);  // rulers only
    qgl::glFinish();
    // The x ruler lies on y = 0, between rows 31 and 32; far from the ticks.
    unsigned char px[2][4] = {};
    qgl::glReadPixels(6, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px[0]);
    qgl::glReadPixels(6, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px[1]);
    const unsigned char* hit = px[0][0] != 0 ? px[0] : px[1];
    EXPECT_EQ(hit[0], 153);
    EXPECT_EQ(hit[1], 51);
    EXPECT_EQ(hit[2], 51);
    // The line width stays the axis width; the colour is restored.
    EXPECT_EQ(GOL::state_cache.line_width, grid_settings.line_width);
}

TEST_F(Gizmo, GizmoStateRestores)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::set_line_width(3);
    GOL::state_cache.depth_func = GL_LESS;
    qgl::glDepthFunc(GL_LESS);
    qgl::glDisable(GL_DEPTH_TEST);
    GOL::state_cache.depth_test = false;
    GOL::set_color(0.1f, 0.2f, 0.3f, 0.4f);
    draw_axes_with_state(1);
    EXPECT_EQ(GOL::state_cache.line_width, 3);
    EXPECT_EQ(GOL::state_cache.depth_func, static_cast<GLenum>(GL_LESS));
    EXPECT_FALSE(qgl::glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    qgl::glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_EQ(GOL::color_shadow[0], 0.1f);
    EXPECT_EQ(GOL::color_shadow[3], 0.4f);
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), -1);
}

}  // namespace
