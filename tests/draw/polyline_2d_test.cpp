// 2D polylines: the offset points with and without snap, the band of an
// open and a closed polyline (with the closing texture coordinates), the
// line strip or loop, and the scale and offset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "draw/polyline_2d.h"
#include "gol/core/gl_counting.h"
#include "gol/core/gol_texture.h"

#include "draw/draw_gl_fixture.h"

namespace {

// Checks the polyline arithmetic directly and the drawing through GL read back in feedback mode.
// The helper here builds a polyline from its points, closed flag and half width;
// polyline_2d_normals then fills l.band with two 2D points per entry, negative side first, and
// sends them as a triangle strip, so the tests can compare both the buffer and the primitives.
// Tests that draw need a current context and are skipped without one.
c_polyline_2d make(std::initializer_list<st_point_2d> pts, bool closed, FLOAT32 half_width)
{
    c_polyline_2d l;
    l.points = pts;
    l.closed = closed;
    l.half_width = half_width;
    return l;
}

struct snap_case {
    const char* name;
    double degrees;  // of the chord from previous to next
    FLOAT32 ox, oy;  // the offset, in units of w
};

// The offset is the chord turned a quarter turn to the left, with each component snapped to -1, 0
// or 1. At 30 degrees the normal (-0.5, 0.87) becomes (-1, 1); at 20 degrees (-0.34, 0.94) becomes
// (0, 1). A diagonal offset is thus longer than w by the square root of 2.
const snap_case snap_cases[] = {
    {"30 degrees", 30, -1, 1},   {"20 degrees", 20, 0, 1},    {"level", 0, 0, 1},
    {"60 degrees", 60, -1, 1},   {"80 degrees", 80, -1, 0},   {"-30 degrees", -30, 1, 1},
    {"-80 degrees", -80, 1, 0},  {"180 degrees", 180, 0, -1}, {"210 degrees", 210, 1, -1},
};

TEST(Polyline2d, SnappedOffsetsTakeEightDirections)
{
    const FLOAT32 w = 0.5f;
    for (const snap_case& c : snap_cases) {
        const double a = c.degrees * 3.141592653589793 / 180;
        // The current point lies far from the chord on purpose: the direction comes from previous
        // and next alone, and the current point is only what the offset is added to.
        const st_point_2d prev{0, 0}, cur{5, 5}, next{static_cast<FLOAT32>(std::cos(a)), static_cast<FLOAT32>(std::sin(a))};
        FLOAT32 out[4];
        polyline_2d_band_point(out, prev, cur, next, w, true);
        EXPECT_NEAR(out[2] - cur.x, c.ox * w, 1e-6) << c.name;
        EXPECT_NEAR(out[3] - cur.y, c.oy * w, 1e-6) << c.name;
        EXPECT_NEAR(out[0] - cur.x, -c.ox * w, 1e-6) << c.name;
    }
    FLOAT32 out[4];
    const st_point_2d p{1, 1};
    // Both sides fall on the point itself; dividing by the zero length would give NaN instead.
    polyline_2d_band_point(out, p, p, p, 2, false);  // no chord: no offset
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 1);
    // The chord (3, 4) has length 5, its left normal is (-4, 3) / 5, and half width 5 makes that
    // (-4, 3). Previous equal to current is no obstacle.
    polyline_2d_band_point(out, {0, 0}, {0, 0}, {3, 4}, 5, false);
    EXPECT_NEAR(out[2], -4, 1e-6);
    EXPECT_NEAR(out[3], 3, 1e-6);
}

TEST(Polyline2d, ScaleAndOffset)
{
    c_polyline_2d l = make({{1, 2}, {-3, 0.5f}}, false, 0);
    const FLOAT32 s[2] = {2, -1}, o[2] = {0.5f, 10};
    // Scale comes first, then offset: y is 2 * -1 + 10 = 8. The other order would give (2 + 10) *
    // -1 = -12.
    polyline_2d_scale_offset(l, s, o);
    EXPECT_EQ(l.points[0].x, 2.5f);
    EXPECT_EQ(l.points[0].y, 8);
    EXPECT_EQ(l.points[1].x, -5.5f);
    EXPECT_EQ(l.points[1].y, 9.5f);
}

TEST_F(DrawGl, OpenBandOfSixVerticesWithOrWithoutSnap)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (bool snap : {false, true}) {
        c_polyline_2d l = make({{0, 0}, {1, 0}, {2, 0}}, false, 0.5f);
        auto prims = feedback_capture([&] { polyline_2d_normals(l, snap); });
        // A level chord has the normal (0, 1) exactly, so snapping changes nothing and both passes
        // share one table.
        const FLOAT32 want[12] = {0, -0.5f, 0, 0.5f, 1, -0.5f, 1, 0.5f, 2, -0.5f, 2, 0.5f};
        for (int i = 0; i < 12; i++)
            EXPECT_NEAR(l.band[i], want[i], 1e-6) << "snap " << snap << " float " << i;
        EXPECT_EQ(prims.size(), 4u) << "a strip of 6 vertices: 4 triangles";
    }
}

TEST_F(DrawGl, ClosedSquareBandEndsOnItsFirstEntry)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_polyline_2d l = make({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true, 0.25f);
    // Texture coordinates from the band service: entry i gets (i, 0), (i, 1).
    draw_test.layer = true;
    draw_test.texture = true;
    draw_context.tube_uv = [](FLOAT32* out, INT32 rows, INT32 points, bool wrap) {
        EXPECT_EQ(points, 2);
        EXPECT_TRUE(wrap);
        for (INT32 r = 0; r < rows; r++)
            for (INT32 p = 0; p < points; p++) {
                // s is the row number plus one, so no row has s = 0: the first has 1, and row 2,
                // which starts at float 8, has 3.
                out[2 * (r * points + p)] = static_cast<FLOAT32>(r + 1);
                out[2 * (r * points + p) + 1] = static_cast<FLOAT32>(p);
            }
    };
    // Passes the coordinates on to GL, so that the feedback carries them.
    GOL::tex_coord_2fv = [](const FLOAT32* st) { qgl::glTexCoord2fv(st); };
    std::vector<fb_prim> prims;
    {
        gl_counting_scope counts;
        prims = feedback_capture([&] { polyline_2d_normals(l, false); }, true);
        // The four corners plus the first one repeated, at two vertices each.
        EXPECT_EQ(counts(qgl::entry::glVertex2fv), 10u) << "5 entries";
    }
    // An entry is four floats, so the closing one starts at 4 * 4 = 16. It must equal the first
    // exactly, or the band would show a seam.
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(l.band[16 + k], l.band[k]) << k;
    // Mend: the closing entry takes the first coordinates (floats 4N ..).
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(l.band_uv[16 + k], l.band_uv[k]) << k;
    EXPECT_EQ(l.band_uv[8], 3) << "the middle keeps its own";
    // A strip of 10 vertices gives 10 - 2 = 8 triangles; the last one ends on the closing entry,
    // hence the first entry's s of 1.
    ASSERT_EQ(prims.size(), 8u);
    EXPECT_NEAR(prims.back().v[2].s, 1, 1e-6);
    // The first corner's offset is along the diagonal normal: the negative
    // side first.
    const FLOAT32 d = 0.25f * std::sqrt(0.5f);
    // The neighbours of (0, 0) are (0, 2) and (2, 0), so the chord runs along (1, -1) and its left
    // normal along (1, 1): about 0.177 on each axis.
    const FLOAT32 corner[4] = {-d, -d, d, d};
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(l.band[k], corner[k], 1e-6) << k;
}

TEST_F(DrawGl, FewerThanTwoPointsDrawNothing)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_polyline_2d l = make({{1, 1}}, true, 1);
    gl_counting_scope counts;
    // Returns before the band is allocated, even for a closed polyline.
    polyline_2d_normals(l, false);
    EXPECT_EQ(counts(qgl::entry::glBegin), 0u);
    EXPECT_EQ(l.band, nullptr);
}

TEST_F(DrawGl, PolylineAsLoopOrStrip)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (bool avoid : {true, false}) {
        // Chooses the path: true sends one array draw, false sends the vertices between glBegin
        // and glEnd.
        GOL::vertex_call_avoid = avoid;
        c_polyline_2d l = make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 0);
        std::vector<fb_prim> loop;
        {
            gl_counting_scope counts;
            loop = feedback_capture([&] { polyline_2d_draw(l); });
            if (avoid) {
                EXPECT_EQ(counts(qgl::entry::glDrawArrays), 1u);
            } else {
                EXPECT_EQ(counts(qgl::entry::glBegin), 1u);
            }
        }
        ASSERT_EQ(loop.size(), 4u) << "GL_LINE_LOOP of 4 vertices";
        EXPECT_VERTEX(loop.back().v[1], 0, 0, 0);
        // The same points lose the segment back to the start, leaving three.
        l.closed = false;
        EXPECT_EQ(feedback_capture([&] { polyline_2d_draw(l); }).size(), 3u);
    }
}

}  // namespace
