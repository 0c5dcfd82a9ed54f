// Lines and quads read back in feedback mode with both paths: the axis
// planes, outlines, sprites and their angles, normals and texture
// coordinates sent as the layer and mapping node say, and other axes.
#include "draw/draw_gl_fixture.h"

#include "draw/lines.h"
#include "draw/prim_base.h"
#include "draw/quads.h"

namespace {

struct quad_case {
    INT32 axis;
    FLOAT32 want[4][3];
};
const quad_case quad_cases[] = {
    {2, {{-1, 0.5f, 0}, {-1, -0.5f, 0}, {1, 0.5f, 0}, {1, -0.5f, 0}}},
    {0, {{0, 0.5f, 1}, {0, -0.5f, 1}, {0, 0.5f, -1}, {0, -0.5f, -1}}},
    {1, {{0.5f, 0, -1}, {-0.5f, 0, -1}, {0.5f, 0, 1}, {-0.5f, 0, 1}}},
};

TEST_F(DrawGl, QuadAxis)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (const quad_case& c : quad_cases) {
        auto v = points_both_paths([&] { draw_quad_axis(2, 1, c.axis); });
        ASSERT_EQ(v.size(), 4u) << "axis " << c.axis;
        for (int k = 0; k < 4; k++)
            EXPECT_VERTEX(v[k], c.want[k][0], c.want[k][1], c.want[k][2]);
    }
    // Another axis draws nothing.
    EXPECT_TRUE(points_both_paths([] { draw_quad_axis(2, 1, 3); }).empty());
    EXPECT_TRUE(points_both_paths([] { draw_quad_axis(2, 1, -1); }).empty());
    // At a centre.
    const FLOAT32 centre[3] = {1, 2, 3};
    auto v = points_both_paths([&] { draw_quad_at_axis(2, 1, centre, 2); });
    ASSERT_EQ(v.size(), 4u);
    EXPECT_VERTEX(v[0], 0, 2.5f, 3);
    EXPECT_VERTEX(v[3], 2, 1.5f, 3);
}

TEST_F(DrawGl, QuadTextureOnlyWithImplicitMapping)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // No mapping node: no coordinates (the current one, 0 0, stays).
    qgl::glTexCoord2f(0.25f, 0.75f);
    auto v = points_both_paths([] { draw_quad_axis(2, 1, 2); }, true);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].s, 0.25f, 1e-6);
    EXPECT_NEAR(v[3].t, 0.75f, 1e-6);
    // A mapping node: its corners, without flip (ua, vb), (ua, va), (ub, vb), (ub, va).
    draw_test.has_map = true;
    draw_test.map.u_start = 0.1f;
    draw_test.map.u_end = 0.9f;
    draw_test.map.v_start = 0.2f;
    draw_test.map.v_end = 0.8f;
    v = points_both_paths([] { draw_quad_axis(2, 1, 2); }, true);
    ASSERT_EQ(v.size(), 4u);
    const FLOAT32 want[4][2] = {{0.1f, 0.8f}, {0.1f, 0.2f}, {0.9f, 0.8f}, {0.9f, 0.2f}};
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(v[k].s, want[k][0], 1e-5) << k;
        EXPECT_NEAR(v[k].t, want[k][1], 1e-5) << k;
    }
    // Implicit off: none.
    draw_test.map.tex_implicit = false;
    qgl::glTexCoord2f(0.5f, 0.5f);
    v = points_both_paths([] { draw_quad_axis(2, 1, 2); }, true);
    EXPECT_NEAR(v[0].s, 0.5f, 1e-6);
}

// The axis-plane quads (the multiple node's faces) send the mapping node's
// corner table, as sprites and boxes do, not corners of their own made from
// the window: corners a script set on the node reach them.
TEST_F(DrawGl, QuadTakesTheCornerTable)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    draw_test.has_map = true;
    draw_test.map.u_start = 0.1f;
    draw_test.map.u_end = 0.9f;
    draw_context.quad_corners = [](FLOAT32 out[8]) {
        const FLOAT32 table[8] = {-0.25f, 0.75f, -0.25f, 0, 0.75f, 0.75f, 0.75f, 0};
        for (int k = 0; k < 8; k++)
            out[k] = table[k];
        return true;
    };
    const auto v = points_both_paths([] { draw_quad_axis(2, 1, 2); }, true);
    ASSERT_EQ(v.size(), 4u);
    const FLOAT32 want[4][2] = {{-0.25f, 0.75f}, {-0.25f, 0}, {0.75f, 0.75f}, {0.75f, 0}};
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(v[k].s, want[k][0], 1e-5) << k;
        EXPECT_NEAR(v[k].t, want[k][1], 1e-5) << k;
    }
}

TEST_F(DrawGl, QuadNormalWhenWanted)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    draw_test.layer = true;
    draw_test.normals = true;
    qgl::glNormal3f(0, 0, 0);
    GOL::vertex_call_avoid = true;
    draw_quad_axis(2, 1, 0);
    FLOAT32 n[4] = {};
    qgl::glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_EQ(n[0], 1.0f);
    EXPECT_EQ(n[1], 0.0f);
    // Parallel axes and no normal: (0, 0, 0).
    const FLOAT32 c[3] = {0, 0, 0}, u[3] = {1, 0, 0};
    draw_test.has_primitive = true;
    draw_test.primitive = GL_POINTS;
    draw_quad_oriented(1, 1, c, u, u, nullptr);
    qgl::glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[2], 0.0f);
    const FLOAT32 v[3] = {0, 1, 0};
    draw_quad_oriented(1, 1, c, u, v, nullptr);
    qgl::glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_EQ(n[2], 1.0f);
    // Without normals wanted nothing is sent.
    draw_test.normals = false;
    qgl::glNormal3f(0, 1, 0);
    draw_quad_axis(2, 1, 2);
    qgl::glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_EQ(n[1], 1.0f);
}

TEST_F(DrawGl, QuadOrientedAndPoints)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const FLOAT32 c[3] = {1, 0, 0}, u[3] = {0, 1, 0}, v[3] = {0, 0, 1};
    draw_test.layer = true;
    draw_test.texture = true;
    auto p = points_both_paths([&] { draw_quad_oriented(2, 4, c, u, v, nullptr); }, true);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_VERTEX(p[0], 1, 1, 2);
    EXPECT_VERTEX(p[1], 1, -1, 2);
    EXPECT_VERTEX(p[2], 1, 1, -2);
    EXPECT_VERTEX(p[3], 1, -1, -2);
    // The default corner table without a mapping node.
    EXPECT_NEAR(p[0].t, 1, 1e-6);
    EXPECT_NEAR(p[2].s, 1, 1e-6);
    const FLOAT32 pts[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    p = points_both_paths([&] { draw_quad_points(pts); });
    ASSERT_EQ(p.size(), 4u);
    EXPECT_VERTEX(p[3], 1, 1, 0);
}

TEST_F(DrawGl, Outlines)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    auto prims = feedback_capture([] { draw_rect_outline_corners(0, 0, 2, 1, 1); });
    ASSERT_EQ(prims.size(), 4u);  // a loop of four segments
    const FLOAT32 want[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0, 0, 2}};
    for (int k = 0; k < 4; k++)
        EXPECT_VERTEX(prims[k].v[0], want[k][0], want[k][1], want[k][2]);
    prims = feedback_capture([] { draw_rect_outline_axis(2, 1, 2); });
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_VERTEX(prims[0].v[0], -1, 0.5f, 0);
    EXPECT_TRUE(feedback_capture([] { draw_rect_outline_axis(2, 1, 5); }).empty());
}

TEST_F(DrawGl, Sprites)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (FLOAT32 angle : {0.25f, 1.25f, -0.75f}) {
        const sprite_rect r{0, 0, 0, 2, 1, angle};
        auto v = points_both_paths([&] { draw_sprite_xy(GL_POINTS, r); });
        ASSERT_EQ(v.size(), 4u) << angle;
        // Loop order: round the rectangle.
        EXPECT_VERTEX(v[0], -0.5f, -1, 0);
        EXPECT_VERTEX(v[1], 0.5f, -1, 0);
        EXPECT_VERTEX(v[2], 0.5f, 1, 0);
        EXPECT_VERTEX(v[3], -0.5f, 1, 0);
    }
    // Angle 0: top-left, bottom-left, top-right, bottom-right.
    FLOAT32 out[12];
    sprite_corners_strip_xy(out, sprite_rect{1, 1, 5, 2, 1, 0});
    const FLOAT32 want[12] = {0, 1.5f, 5, 0, 0.5f, 5, 2, 1.5f, 5, 2, 0.5f, 5};
    for (int k = 0; k < 12; k++)
        EXPECT_NEAR(out[k], want[k], 1e-6) << k;
    sprite_corners_loop_xy(out, sprite_rect{1, 1, 5, 2, 1, 0});
    EXPECT_NEAR(out[6], 2, 1e-6);
    EXPECT_NEAR(out[7], 0.5f, 1e-6);
    // YZ: P = y, Q = z, x constant.
    sprite_corners_strip_yz(out, sprite_rect{7, 0, 0, 2, 1, 0});
    EXPECT_NEAR(out[0], 7, 1e-6);
    EXPECT_NEAR(out[1], -1, 1e-6);
    EXPECT_NEAR(out[2], 0.5f, 1e-6);
    // The textured sprite sends the default table without a mapping node.
    auto prims = feedback_capture([] { draw_sprite_quad_xz(sprite_rect{0, 0, 0, 2, 2, 0}); }, true);
    ASSERT_FALSE(prims.empty());
    bool saw_one = false;
    for (const fb_vertex& v : feedback_vertices(prims))
        saw_one = saw_one || v.s == 1.0f;
    EXPECT_TRUE(saw_one);
}

TEST_F(DrawGl, LinesBothPaths)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (bool avoid : {true, false}) {
        GOL::vertex_call_avoid = avoid;
        auto prims = feedback_capture([] { draw_lines_hori_nb(3, -1, 0.5f, -2, 2); });
        ASSERT_EQ(prims.size(), 3u) << avoid;
        EXPECT_VERTEX(prims[2].v[0], -2, 0, 0);
        EXPECT_VERTEX(prims[2].v[1], 2, 0, 0);
        prims = feedback_capture([] { draw_lines_vert_nb(2, 1, 1, -1, 1); });
        ASSERT_EQ(prims.size(), 2u);
        EXPECT_VERTEX(prims[1].v[1], 2, 1, 0);
        EXPECT_TRUE(feedback_capture([] { draw_lines_hori_nb(0, 0, 1, 0, 1); }).empty());
        prims = feedback_capture([] { draw_line_axis_v(1, 1, 2, 0); });
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_VERTEX(prims[0].v[1], 0, 3, 1);
        EXPECT_TRUE(feedback_capture([] { draw_line_axis_u(1, 1, 2, 7); }).empty());
        prims = feedback_capture([] { draw_line_xy_delta(1, 1, -2, 1); });
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_VERTEX(prims[0].v[1], -1, 2, 0);
    }
    // A long polyline grows the buffer; a later line still draws from it.
    std::vector<FLOAT32> pts(3 * 2000);
    for (int i = 0; i < 2000; i++)
        pts[3 * i] = static_cast<FLOAT32>(i % 4) - 2;
    auto prims = feedback_capture([&] { draw_polyline_3d(pts.data(), 2000, true); });
    EXPECT_EQ(prims.size(), 1999u);
    EXPECT_GE(prim_scratch_3d.vertex_nb_max, 2000u);
    prims = feedback_capture([&] { draw_polyline_3d(pts.data(), 4, false); });
    EXPECT_EQ(prims.size(), 4u);  // closed loop
    prims = feedback_capture([] { draw_line_3d(0, 0, 0, 1, 1, 1); });
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_VERTEX(prims[0].v[1], 1, 1, 1);
}

}  // namespace
