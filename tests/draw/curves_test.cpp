// Grid lines, the cell square, ellipses, circles, hexagons and the teapot,
// read back in feedback mode (both paths where the switch applies).
#include "draw/draw_gl_fixture.h"

#include <cmath>

#include "draw/curves.h"
#include "draw/teapot.h"
#include "draw/teapot_data.h"
#include "gol/core/gol_texture.h"

namespace {

// Reads just the first vertex of each line, which is enough because a horizontal line has one y
// throughout.
std::vector<float> line_heights(const std::vector<fb_prim>& prims)
{
    std::vector<float> out;
    for (const fb_prim& p : prims)
        out.push_back(p.v[0].y);
    return out;
}

struct hline_case {
    float from, step, to;
    std::vector<float> want;
};

TEST_F(DrawGl, HorizontalAndVerticalGridLines)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Lines fall on multiples of the step, not at from + k * step: from 0.25 with step 0.5 the
    // first is at 0.5. Both ends count when they are multiples, as 1 and 2 in the third row. A
    // zero, negative or NaN step, or a start beyond the end, draws nothing.
    const hline_case cases[] = {
        {0.25f, 0.5f, 2, {0.5f, 1, 1.5f, 2}},
        {-0.75f, 0.5f, 0, {-0.5f, 0}},
        {1, 0.5f, 2, {1, 1.5f, 2}},
        {0, 0, 2, {}},
        {0, -1, 2, {}},
        {0, NAN, 2, {}},
        {3, 1, 2, {}},
    };
    for (const hline_case& c : cases) {
        auto prims = feedback_capture([&] { draw_hlines_2d(c.from, c.step, c.to, -1, 1); });
        auto h = line_heights(prims);
        ASSERT_EQ(h.size(), c.want.size()) << "from " << c.from << " step " << c.step;
        for (size_t i = 0; i < h.size(); i++)
            EXPECT_NEAR(h[i], c.want[i], 1e-4) << "from " << c.from << " line " << i;
    }
    auto prims = feedback_capture([] { draw_vlines_2d(0.25f, 0.5f, 1, -1, 1); });
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_VERTEX(prims[0].v[0], 0.5f, -1, 0);
    EXPECT_VERTEX(prims[1].v[1], 1, 1, 0);
}

TEST_F(DrawGl, GridSquareCells)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    auto v = points_both_paths([] { draw_grid_square(2, 123, 2); });
    // Four cells of four corners. Each cell is 1 wide in a square from -1 to 1 and is inset by
    // 0.0625 on each side, so the first spans x from -0.9375 to -0.0625. The corners come in strip
    // order: bottom left, bottom right, top left, top right.
    ASSERT_EQ(v.size(), 16u);
    EXPECT_VERTEX(v[0], -0.9375f, 0.0625f, 0);
    EXPECT_VERTEX(v[1], -0.0625f, 0.0625f, 0);
    EXPECT_VERTEX(v[2], -0.9375f, 0.9375f, 0);
    EXPECT_VERTEX(v[3], -0.0625f, 0.9375f, 0);
    // The last cell is the bottom right.
    EXPECT_VERTEX(v[15], 0.9375f, -0.0625f, 0);
    EXPECT_TRUE(points_both_paths([] { draw_grid_square(2, 0, 0); }).empty());
    // With a texture unit: corners 1, 3, 0, 2 of the default table.
    draw_test.layer = true;
    draw_test.texture = true;
    GOL::multitexcoord_unit0();
    v = points_both_paths([] { draw_grid_square(2, 0, 1); }, true);
    ASSERT_EQ(v.size(), 4u);
    const float want[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(v[k].s, want[k][0], 1e-6) << k;
        EXPECT_NEAR(v[k].t, want[k][1], 1e-6) << k;
    }
}

TEST_F(DrawGl, Ellipses)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (bool avoid : {true, false}) {
        // feedback_capture draws through whichever path is selected, so the loop sets the switch
        // itself to cover both.
        GOL::vertex_call_avoid = avoid;
        auto prims = feedback_capture([] { draw_ellipse_xy(nullptr, 2, 1, GL_LINE_STRIP, 4); });
        // The two sizes are full extents, so width 2 and height 1 reach x = 1 and y = 0.5. Four
        // segments need a fifth vertex that repeats the first.
        ASSERT_EQ(prims.size(), 4u) << avoid;  // 5 vertices
        EXPECT_VERTEX(prims[0].v[0], 1, 0, 0);
        EXPECT_VERTEX(prims[0].v[1], 0, 0.5f, 0);
        EXPECT_VERTEX(prims[3].v[1], 1, 0, 0);  // closes on the first
        // The fan: the centre first, then 5 rim vertices: 4 triangles.
        const FLOAT32 c[3] = {1, 1, 0};
        prims = feedback_capture([&] { draw_ellipse_xy(c, 2, 1, GL_TRIANGLE_FAN, 4); });
        ASSERT_EQ(prims.size(), 4u);
        // All vertices of the first triangle are searched, so the check doesn't depend on the
        // position at which feedback reports the centre.
        bool centre = false;
        for (const fb_vertex& v : prims[0].v)
            centre = centre || (std::fabs(v.x - 1) < 1e-4 && std::fabs(v.y - 1) < 1e-4);
        EXPECT_TRUE(centre);
    }
    auto v = points_both_paths([] { draw_ellipse_xy(nullptr, 2, 1, GL_POINTS, 4); });
    EXPECT_EQ(v.size(), 5u);
    v = points_both_paths([] { draw_ellipse_xy(nullptr, 2, 1, GL_TRIANGLE_FAN, 4); });
    // xz: width 2 height 1 starts at (0, 0, 1), a quarter turn later (0.5, 0, 0).
    v = points_both_paths([] { draw_ellipse_xz(nullptr, 2, 1, GL_POINTS, 4); });
    ASSERT_EQ(v.size(), 5u);
    EXPECT_VERTEX(v[0], 0, 0, 1);
    EXPECT_VERTEX(v[1], 0.5f, 0, 0);
    v = points_both_paths([] { draw_ellipse_yz(nullptr, 2, 1, GL_POINTS, 4); });
    EXPECT_VERTEX(v[0], 0, 1, 0);
    EXPECT_VERTEX(v[1], 0, 0, 0.5f);
    const FLOAT32 c[3] = {1, 0, 0};
    v = points_both_paths([&] { draw_ellipse_phase(c, 2, 1, 0.25f, GL_POINTS, 4); });
    // A phase of 0.25 starts a quarter turn on, at the top of the ellipse: the centre's x of 1 and
    // half the height, 0.5.
    EXPECT_VERTEX(v[0], 1, 0.5f, 0);
    v = points_both_paths([] { draw_ellipse_axis(nullptr, 2, 1, 1, GL_POINTS, 4); });
    // Axis 1 gives the same start as the xz ellipse above. Axis 3 is out of range and draws
    // nothing, as does a segment count of 0.
    EXPECT_VERTEX(v[0], 0, 0, 1);
    EXPECT_TRUE(points_both_paths([] { draw_ellipse_axis(nullptr, 2, 1, 3, GL_POINTS, 4); }).empty());
    EXPECT_TRUE(points_both_paths([] { draw_ellipse_xy(nullptr, 2, 1, GL_POINTS, 0); }).empty());
}

TEST_F(DrawGl, CircleAndHexagonsAreTheSameSize)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    auto xy = points_both_paths([] { draw_circle_mode(GL_POINTS, 6, 3); });
    // Unlike the ellipses, the circle doesn't repeat its first point: 6 segments give 6 points.
    // The size 3 is a diameter, hence the radius of 1.5.
    ASSERT_EQ(xy.size(), 6u);
    EXPECT_VERTEX(xy[0], 1.5f, 0, 0);
    EXPECT_NEAR(std::hypot(xy[1].x, xy[1].y), 1.5f, 1e-4);
    auto prims = feedback_capture([] { draw_hexagon_xz(0, 0, 3); });
    ASSERT_EQ(prims.size(), 6u);  // a loop
    EXPECT_VERTEX(prims[0].v[0], 0, 0, 1.5f);
    prims = feedback_capture([] { draw_hexagon_yz(0, 0, 3); });
    ASSERT_EQ(prims.size(), 6u);
    EXPECT_VERTEX(prims[0].v[0], 0, 1.5f, 0);
    // Every corner lies at 1.5 from the centre, so the hexagon fits exactly inside the circle
    // drawn with the same size.
    for (const fb_prim& p : prims)
        EXPECT_NEAR(std::hypot(p.v[0].y, p.v[0].z), 1.5f, 1e-4);
    EXPECT_TRUE(points_both_paths([] { draw_circle_mode(GL_POINTS, 0, 3); }).empty());
}

TEST_F(DrawGl, TeapotEvaluatesItsPatches)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The table: 10 patches over 127 points.
    for (const auto& patch : teapot_patches)
        for (INT32 i : patch)
            EXPECT_TRUE(i >= 0 && i < TEAPOT_POINT_NB);
    const FLOAT32 pos[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    // Counting covers just the one draw, so calls made by the setup or by the checks below don't
    // enter the totals.
    qgl::reset_counts();
    qgl::set_counting(true);
    auto prims = feedback_capture([&] { draw_teapot(pos, size, 1); });
    qgl::set_counting(false);
    // The 10 patches of the table yield 32 evaluated meshes, so table entries are used more than
    // once.
    EXPECT_EQ(qgl::call_count(qgl::entry::glEvalMesh2), 32u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glMap2f), 33u);
    // The evaluator states must be off again after the draw, or they would leak into whatever is
    // drawn next.
    EXPECT_FALSE(qgl::glIsEnabled(GL_AUTO_NORMAL));
    EXPECT_FALSE(qgl::glIsEnabled(GL_MAP2_VERTEX_3));
    ASSERT_FALSE(prims.empty());
    // Lid up along y: the knob's top (data z 3.15) at (3.15 - 1.5) / 4.
    float top = -100, bottom = 100;
    // The starting bounds lie far outside the model, so the first vertex replaces both.
    for (const fb_vertex& v : feedback_vertices(prims)) {
        top = std::max(top, v.y);
        bottom = std::min(bottom, v.y);
    }
    // Heights are (z - 1.5) / 4 at size 1: the knob at 3.15 gives 0.4125, and the base at 0 gives
    // -0.375.
    EXPECT_NEAR(top, (3.15f - 1.5f) / 4, 1e-3);
    EXPECT_NEAR(bottom, -1.5f / 4, 1e-3);
}

}  // namespace
