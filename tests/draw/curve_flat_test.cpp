// Flat curves and circles: angles over the arc, direct and plane positions,
// texture coordinates from the mapping rectangle, the spirograph terms,
// the dirty flags, and the drawn fan, polygon, outline and normals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/vec.h"
#include "draw/curve_flat.h"
#include "gol/core/gl_counting.h"
#include "gol/core/gol_texture.h"
#include "math/perpendicular.h"

#include "draw/draw_gl_fixture.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;

// A circle of n points whose table exists, under the test's mapping hook.
void make(c_circle& c, INT32 n)
{
    // The order matters: the table is sized for the outline's current point count, so the outline
    // has to be allocated first.
    ASSERT_TRUE(c.outline.alloc(n));
    ASSERT_TRUE(c.alloc_sin_cos());
}

class CircleTest : public ::testing::Test {
protected:
    // Copied when the fixture is constructed, before SetUp replaces the map hook, so TearDown can
    // put back the whole set of services.
    draw_context_services saved = draw_context;
    void SetUp() override
    {
        draw_test = draw_test_state();
        // The hook captures nothing and reads draw_test each time it is called, so a test can
        // switch the mapping on or change its rectangle between two updates. Without a map it
        // returns false and leaves the output untouched.
        draw_context.map = [](draw_map* out) {
            if (!draw_test.has_map)
                return false;
            *out = draw_test.map;
            return true;
        };
    }
    void TearDown() override { draw_context = saved; }
};

TEST_F(CircleTest, AnglesOverTheArc)
{
    // The expected angles are in turns: offset + arc * i / (n - 1). Five points over a full arc
    // step by 0.25, three over half an arc also by 0.25, and four with offset 0.125 step by a
    // third and end at 1.125.
    struct row { INT32 n; FLOAT32 arc; FLOAT32 offset; std::vector<double> turns; };
    const row rows[] = {
        {5, 1, 0, {0, 0.25, 0.5, 0.75, 1}},
        {3, 0.5f, 0, {0, 0.25, 0.5}},
        {4, 1, 0.125f, {0.125, 0.125 + 1.0 / 3, 0.125 + 2.0 / 3, 1.125}},
    };
    for (const row& r : rows) {
        c_circle c;
        make(c, r.n);
        c.arc = r.arc;
        c.angle_offset = r.offset;
        c.direct = true;
        c.radius_x = c.radius_y = 1;
        c.update();
        EXPECT_FALSE(c.uv_dirty);
        EXPECT_FALSE(c.points_dirty);
        for (INT32 i = 0; i < r.n; i++) {
            // The table is interleaved: the cosine of point i is at 2i and its sine at 2i + 1.
            EXPECT_NEAR(c.sin_cos[2 * i], std::cos(TWO_PI * r.turns[i]), 1e-4) << "n " << r.n << " point " << i;
            EXPECT_NEAR(c.sin_cos[2 * i + 1], std::sin(TWO_PI * r.turns[i]), 1e-4) << "n " << r.n << " point " << i;
        }
    }
    c_circle full;
    make(full, 5);
    full.update();
    // Points take three floats each, so the fifth starts at index 12. Over a full arc, n points
    // give n - 1 distinct positions.
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(full.outline.first[k], full.outline.first[12 + k], 1e-6) << "the fifth repeats the first";
}

TEST_F(CircleTest, DirectPositionsIgnoreTheNormal)
{
    const FLOAT32 normals[][3] = {{0, 0, 1}, {1, 0, 0}, {0.3f, 0.4f, 0.5f}};
    for (const auto& n : normals) {
        c_circle c;
        make(c, 5);
        c.direct = true;
        c.radius_x = 2, c.radius_y = 1;
        // Offsets that must not show up: in direct mode point 0 is centre + radius, x = 1 + 2 = 3,
        // and a quarter turn later y = 1 + 1 = 2. An applied offset would move these by 7.
        c.offset_x = 7, c.offset_y = 7;
        c.centre[0] = 1, c.centre[1] = 1, c.centre[2] = 5;
        std::copy(n, n + 3, c.normal);
        c.update();
        const FLOAT32* p = c.outline.first;
        EXPECT_NEAR(p[0], 3, 1e-5);
        EXPECT_NEAR(p[1], 1, 1e-5);
        EXPECT_NEAR(p[2], 5, 1e-5);
        EXPECT_NEAR(p[3], 1, 1e-5);
        EXPECT_NEAR(p[4], 2, 1e-5);
        EXPECT_NEAR(p[5], 5, 1e-5);
    }
}

TEST_F(CircleTest, PlanePositionsWithOffsetsAndSpirograph)
{
    c_circle c;
    make(c, 5);
    // With the normal along y the circle lies in the xz plane, so radius_x and offset_x act on z,
    // and radius_y acts on x.
    c.normal[1] = 1;  // U = (0, 0, 1), V = (1, 0, 0)
    c.radius_x = 2, c.radius_y = 1;
    c.offset_x = 0.5f;
    c.centre[0] = 10;
    c.update();
    const FLOAT32* p = c.outline.first;
    // Angle 0: l = 2 + 0.5 along U, m = 0.
    EXPECT_NEAR(p[0], 10, 1e-5);
    EXPECT_NEAR(p[1], 0, 1e-5);
    EXPECT_NEAR(p[2], 2.5f, 1e-5);
    // Angle 0.25: l = 0.5, m = 1 along V.
    EXPECT_NEAR(p[3], 11, 1e-5);
    EXPECT_NEAR(p[5], 0.5f, 1e-5);

    c.spirograph = true;
    // The spirograph phase f is i / n, while the angle is i / (n - 1). Point 1 of 5 therefore has
    // f = 0.2 but still sits at a quarter turn, where only the V term is left.
    c.radius_1 = 0.5f, c.freq_1 = 1, c.radius_2 = 0, c.freq_2 = 0;
    c.offset_x = 0;
    c.update();
    EXPECT_TRUE(c.points_dirty == false);
    // Point 0: f = 0, l = 2 x (1 + 0.5); point 1: f = 0.2, m = 1 x (1 + 0.5 sin(0.2 turn)).
    EXPECT_NEAR(p[2], 3, 1e-5);
    EXPECT_NEAR(p[3], 10 + 1 * (1 + 0.5 * std::sin(TWO_PI * 0.2)), 1e-4);
    // Spirograph recomputes every update.
    p = c.outline.first;
    // A sentinel: no dirty flag is set by hand, so the value can only return to the centre's x of
    // 10 if the update writes the points again.
    c.outline.first[0] = 99;
    c.update();
    EXPECT_NEAR(c.outline.first[0], 10, 1e-5);
}

TEST_F(CircleTest, TextureCoordinatesFromTheMappingRectangle)
{
    draw_test.has_map = true;
    draw_test.map.u_start = 0, draw_test.map.u_end = 1, draw_test.map.v_start = 0, draw_test.map.v_end = 1;
    c_circle c;
    make(c, 5);
    c.update();
    // Angle 0 maps to the middle of the v_end edge, (0.5, 1), and a quarter turn later to the
    // middle of the u_start edge, (0, 0.5). The centre takes the middle of the rectangle.
    EXPECT_NEAR(c.outline.uv[0], 0.5f, 1e-5);
    EXPECT_NEAR(c.outline.uv[1], 1, 1e-5);
    EXPECT_NEAR(c.outline.uv[2], 0, 1e-5);
    EXPECT_NEAR(c.outline.uv[3], 0.5f, 1e-5);
    EXPECT_EQ(c.centre_uv[0], 0.5f);
    EXPECT_EQ(c.centre_uv[1], 0.5f);
    // A changed rectangle is seen at the next update.
    c.update();
    EXPECT_FALSE(c.points_dirty);
    draw_test.map.u_start = 0.2f, draw_test.map.u_end = 0.6f;
    c.update();
    // Both lie halfway across the new range: (0.2 + 0.6) / 2 = 0.4. The test sets no flag, so the
    // update itself has to notice the new rectangle.
    EXPECT_NEAR(c.outline.uv[0], 0.4f, 1e-5);
    EXPECT_NEAR(c.centre_uv[0], 0.4f, 1e-6);
    // Symmetry: coordinates alternate between two values.
    c.symmetry = true;
    // The flag is raised by hand after the plain field assignment, so the next update computes the
    // coordinates again.
    c.uv_dirty = true;
    c.update();
    // Each point has two coordinates, so indices 0 and 4 are the u of points 0 and 2, and indices
    // 2 and 6 the u of points 1 and 3.
    EXPECT_NEAR(c.outline.uv[0], c.outline.uv[4], 1e-6);
    EXPECT_NEAR(c.outline.uv[2], c.outline.uv[6], 1e-6);
}

TEST_F(CircleTest, NothingChangesWithoutTheTable)
{
    c_circle c;
    ASSERT_TRUE(c.outline.alloc(4));
    // A sentinel that shows the update leaves the points alone while there is no table. The dirty
    // flag stays set too, so the work is still pending once the table exists.
    c.outline.first[0] = 42;
    c.update();
    EXPECT_TRUE(c.uv_dirty);
    EXPECT_EQ(c.outline.first[0], 42);
    ASSERT_TRUE(c.alloc_sin_cos());
    // The table still holds 4 points while the outline now has 6. The update must refuse this
    // mismatch and stay dirty until the table is allocated again.
    ASSERT_TRUE(c.outline.alloc(6));  // resized without a new table
    c.update();
    EXPECT_TRUE(c.uv_dirty);
    ASSERT_TRUE(c.alloc_sin_cos());
    c.update();
    EXPECT_FALSE(c.uv_dirty);
}

TEST_F(DrawGl, CircleFillClosesOnTheFirstPoint)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_circle c;
    make(c, 5);
    c.direct = true;
    c.radius_x = c.radius_y = 2;
    c.update();
    c.outline.apply_field();
    auto prims = feedback_capture([&] { c.draw_fill(); });
    // The vertices are the centre, the five points and the first point again. The fifth point
    // already coincides with the first, so the last triangle has no area but is still counted.
    ASSERT_EQ(prims.size(), 5u);  // a fan of 7 vertices: 5 triangles
    EXPECT_VERTEX(prims[0].v[0], 0, 0, 0);
    EXPECT_VERTEX(prims[0].v[1], 2, 0, 0);
    EXPECT_VERTEX(prims.back().v[2], 2, 0, 0);

    // Textured: the centre's and the points' coordinates go with them.
    draw_test.has_map = true;
    draw_test.map.tex_implicit = true;
    // Routes the coordinate call straight to OpenGL, so that the feedback buffer sees the values.
    GOL::tex_coord_2fv = [](const FLOAT32* st) { qgl::glTexCoord2fv(st); };
    c.update();
    prims = feedback_capture([&] { c.draw_fill(); }, true);
    ASSERT_EQ(prims.size(), 5u);
    EXPECT_NEAR(prims[0].v[0].s, 0.5f, 1e-5);
    EXPECT_NEAR(prims[0].v[1].s, 0.5f, 1e-5);
    EXPECT_NEAR(prims[0].v[1].t, 1, 1e-5);
}

TEST_F(DrawGl, CircleOutlinePolygonNormalsAndAxis)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_circle c;
    make(c, 5);
    c.direct = true;
    c.radius_x = c.radius_y = 1;
    // Direct positions ignore the normal, but the normal lines and the axis follow it: the first
    // normal runs from (1, 0, 0) to (1, 0, 0.5).
    c.normal[2] = 1;
    c.update();
    c.outline.apply_field();
    auto loop = feedback_capture([&] { c.draw_outline(false); });
    // The closed loop adds a segment from the last point to the first, so five points give 5
    // segments here and 4 as a strip.
    EXPECT_EQ(loop.size(), 5u);
    auto strip = feedback_capture([&] { c.draw_outline(true); });
    EXPECT_EQ(strip.size(), 4u);
    auto poly = feedback_capture([&] { c.draw_polygon(); });
    EXPECT_FALSE(poly.empty());
    auto normals = feedback_capture([&] { c.draw_normals(0.5f); });
    ASSERT_EQ(normals.size(), 5u);
    EXPECT_VERTEX(normals[0].v[1], 1, 0, 0.5f);
    auto axis = feedback_capture([&] { c.draw_axis(2); });
    ASSERT_EQ(axis.size(), 1u);
    EXPECT_VERTEX(axis[0].v[1], 0, 0, 2);
}

}  // namespace
