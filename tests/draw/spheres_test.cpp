// Spheres: the geometry cache (computed once, a moved centre shifts only
// positions), the counts below 2, the array path's latitudes, the interface
// sphere's radius and poles, and texture coordinates on both paths.
#include "draw/draw_gl_fixture.h"

#include <cmath>

#include "draw/sin_table.h"
#include "draw/spheres.h"
#include "gol/core/gol_texture.h"

namespace {

std::vector<fb_vertex> capture_points(const std::function<void()>& draw, bool avoid)
{
    GOL::vertex_call_avoid = avoid;
    return feedback_vertices(feedback_capture(draw, true));
}

TEST_F(DrawGl, SphereAtComputesOnceAndMoves)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::vertex_call_avoid = true;
    draw_test.layer = true;
    draw_test.normals = true;
    const FLOAT32 size[3] = {2, 2, 2}, a[3] = {0, 0, 0}, b[3] = {1, 0.5f, 0};
    draw_sphere_at(size, a, 6, 4);
    const UINT32 computes = sphere_cache.computes;
    const std::vector<FLOAT32> normals(sphere_grid.normal, sphere_grid.normal + 3 * 35);
    const std::vector<FLOAT32> pos(sphere_grid.pos, sphere_grid.pos + 3 * 35);
    draw_sphere_at(size, a, 6, 4);
    EXPECT_EQ(sphere_cache.computes, computes);
    draw_sphere_at(size, b, 6, 4);
    EXPECT_EQ(sphere_cache.computes, computes);
    for (int k = 0; k < 35; k++)
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(sphere_grid.normal[3 * k + c], normals[3 * k + c]);
            EXPECT_FLOAT_EQ(sphere_grid.pos[3 * k + c], pos[3 * k + c] + b[c]);
        }
    // Another size recomputes; so does another function in between.
    const FLOAT32 size2[3] = {2, 4, 2};
    draw_sphere_at(size2, b, 6, 4);
    EXPECT_EQ(sphere_cache.computes, computes + 1);
    draw_sphere(2, 6, 4);
    draw_sphere_at(size2, b, 6, 4);
    EXPECT_EQ(sphere_cache.computes, computes + 3);
    // The array path's latitudes: south pole to 0.249 turn.
    EXPECT_NEAR(sphere_grid.normal[2], -1, 1e-6);
    EXPECT_NEAR(sphere_grid.normal[3 * 4 + 2], sin_turn(0.249), 1e-5);
}

TEST_F(DrawGl, SphereDrawsBandsOnBothPaths)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    draw_test.has_primitive = true;
    draw_test.primitive = GL_POINTS;
    const FLOAT32 size[3] = {2, 2, 2}, centre[3] = {0, 0, 0};
    auto arr = capture_points([&] { draw_sphere_at(size, centre, 4, 2); }, true);
    auto imm = capture_points([&] { draw_sphere_at(size, centre, 4, 2); }, false);
    ASSERT_EQ(arr.size(), 4u * 2 * 3);
    ASSERT_EQ(imm.size(), arr.size());
    // Same order: the band's first point is on longitude 1 at the south pole.
    EXPECT_VERTEX(arr[0], 0, 0, -1);
    EXPECT_VERTEX(imm[0], 0, 0, -1);
    // Longitude 1 at the middle latitude: the equator on the immediate path,
    // 0.0005 turn below it on the array path (latitude step 0.499 / n).
    EXPECT_VERTEX(imm[2], 0, -1, 0);
    EXPECT_VERTEX(arr[2], 0, -1, sin_turn(-0.0005));
    // The immediate path reaches the north pole; the array path stops short.
    EXPECT_VERTEX(imm[4], 0, 0, 1);
    EXPECT_LT(arr[4].z, 1.0f);
    EXPECT_GT(arr[4].z, 0.999f);
    // draw_sphere below 2 segments draws nothing.
    for (bool avoid : {true, false}) {
        EXPECT_TRUE(capture_points([] { draw_sphere(2, 1, 4); }, avoid).empty());
        EXPECT_TRUE(capture_points([] { draw_sphere(2, 4, 1); }, avoid).empty());
        EXPECT_FALSE(capture_points([] { draw_sphere(2, 4, 4); }, avoid).empty());
    }
}

TEST_F(DrawGl, SphereTextureCoordinatesOnBothPaths)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    draw_test.has_primitive = true;
    draw_test.primitive = GL_POINTS;
    draw_test.layer = true;
    draw_test.texture = true;
    draw_test.has_map = true;
    draw_test.map.u_start = 0.2f;
    draw_test.map.u_end = 1.0f;
    draw_test.map.v_start = 0.0f;
    draw_test.map.v_end = 0.5f;
    GOL::multitexcoord_unit0();
    const FLOAT32 size[3] = {2, 2, 2}, centre[3] = {0, 0, 0};
    for (bool avoid : {true, false}) {
        auto v = capture_points([&] { draw_sphere_at(size, centre, 4, 2); }, avoid);
        ASSERT_EQ(v.size(), 24u);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j <= 2; j++)
                for (int side = 0; side < 2; side++) {
                    const fb_vertex& p = v[i * 6 + 2 * j + side];
                    const int lon = i + 1 - side;
                    EXPECT_NEAR(p.s, 0.2f + lon * 0.8f / 4, 1e-5) << avoid << " " << i << " " << j;
                    EXPECT_NEAR(p.t, j * 0.5f / 2, 1e-5) << avoid << " " << i << " " << j;
                }
    }
    // The interface sphere sends its own coordinates, not the last sphere's.
    auto v = capture_points([&] { draw_sphere_ui_at(size, centre); }, true);
    ASSERT_FALSE(v.empty());
    float t_max = 0;
    for (const fb_vertex& p : v) {
        const float i = (p.s - 0.2f) / (0.8f / 12), j = p.t / (0.5f / 12);
        EXPECT_NEAR(i, std::round(i), 1e-3) << p.s;
        EXPECT_NEAR(j, std::round(j), 1e-3) << p.t;
        EXPECT_TRUE(i > -0.01f && i < 12.01f && j > -0.01f && j < 12.01f) << p.s << ", " << p.t;
        t_max = std::max(t_max, p.t);
    }
    EXPECT_NEAR(t_max, 0.5f, 1e-5);
}

TEST_F(DrawGl, InterfaceSphereRadiusAndPoles)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const FLOAT32 size[3] = {2, 5, 2}, centre[3] = {1, 1, 1};
    draw_sphere_ui_at(size, centre);
    float y_max = -2;
    for (int k = 0; k < 169; k++) {
        const FLOAT32* n = sphere_grid.normal + 3 * k;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, 1e-4) << k;
        y_max = std::max(y_max, n[1]);
        EXPECT_NEAR(sphere_grid.pos[3 * k + 1], n[1] + 1, 1e-6);
    }
    EXPECT_NEAR(sphere_grid.normal[1], -1, 1e-6);  // the south pole on y
    EXPECT_GT(y_max, 0.999f);
    const UINT32 computes = sphere_cache.computes;
    draw_sphere_ui_at(size, centre);
    EXPECT_EQ(sphere_cache.computes, computes);
}

TEST_F(DrawGl, SphereRescalesWithoutTrigonometry)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::vertex_call_avoid = true;
    draw_sphere(2, 8, 6);
    const UINT32 computes = sphere_cache.computes;
    EXPECT_NEAR(sphere_grid.pos[2], -1, 1e-6);
    draw_sphere(4, 8, 6);
    EXPECT_EQ(sphere_cache.computes, computes);
    EXPECT_NEAR(sphere_grid.pos[2], -2, 1e-6);
    EXPECT_EQ(sphere_grid.layout, c_guf_index::LAYOUT_TRIANGLES);
    EXPECT_EQ(sphere_grid.index_nb, 6u * 8 * 6);
}

}  // namespace
