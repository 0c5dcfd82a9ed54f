// Boxes, cubes, bands and solids read back in feedback mode: the corner
// convention, the face table and its normals on both paths, the sized cube
// cache, the edges, the bands' angle order, the box without its shared
// arrays, and the 3D texture corners of a box.
#include "draw/draw_gl_fixture.h"

#include <cmath>
#include <cstring>

#include "draw/prim_base.h"
#include "draw/shapes.h"
#include "gol/core/gol_texture.h"

namespace {

// Triangles read back: GL hands quads back as two triangles each and a
// convex polygon of k vertices as k - 2.
size_t triangle_count(const std::vector<fb_prim>& prims)
{
    size_t n = 0;
    for (const fb_prim& p : prims)
        if (p.token == GL_POLYGON_TOKEN)
            n += p.v.size() - 2;
    return n;
}

TEST_F(DrawGl, BoxCorners)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::vertex_call_avoid = true;
    draw_box(0, 0, 0, 1, 2, 3);
    const FLOAT32* c = shape_corners.box;
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 2);
    EXPECT_EQ(c[2], 3);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(c[18 + k], 0);  // c6
    // c1 (+,+,-), c7 (-,-,+).
    EXPECT_EQ(c[5], 0);
    EXPECT_EQ(c[21], 0);
    EXPECT_EQ(c[23], 3);
    // Face 0 is x = 1 with the normal (1, 0, 0).
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(c[3 * box_face_index[j]], 1);
    EXPECT_EQ(box_face_normal[0][0], 1);
}

TEST_F(DrawGl, BoxFacesOnEveryPath)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct path {
        bool avoid, normals, texture;
    };
    const path paths[] = {{true, false, false}, {true, true, false}, {true, true, true},
                          {false, false, false}, {false, true, false}, {false, true, true}};
    GOL::multitexcoord_unit0();
    for (const path& p : paths) {
        GOL::vertex_call_avoid = p.avoid;
        draw_test.layer = true;
        draw_test.normals = p.normals;
        draw_test.texture = p.texture;
        auto prims = feedback_capture([] { draw_box(-1, -1, -1, 1, 1, 1); }, true);
        // Six faces (or two strips of three quads each): 6 quads either way.
        EXPECT_EQ(triangle_count(prims), 12u)
            << p.avoid << p.normals << p.texture;
        for (const fb_vertex& v : feedback_vertices(prims)) {
            EXPECT_NEAR(std::fabs(v.x), 1, 1e-4);
            EXPECT_NEAR(std::fabs(v.y), 1, 1e-4);
            EXPECT_NEAR(std::fabs(v.z), 1, 1e-3);
            if (p.texture) {
                EXPECT_TRUE(v.s == 0 || v.s == 1) << v.s;
                EXPECT_TRUE(v.t == 0 || v.t == 1) << v.t;
            }
        }
    }
}

// The 3D texture branch of draw_box: corner ck gets entry k of the mapping
// node's 3D table, or of the default table without a node.
TEST_F(DrawGl, Box3dTextureTakesTheMappingNodesTable)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    static const FLOAT32 default_table[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                                {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
    // A node's table: corner k at (k, 10 k, 100 k) / 1000.
    static FLOAT32 node_table[24];
    for (int k = 0; k < 8; k++)
        for (int a = 0; a < 3; a++)
            node_table[3 * k + a] = static_cast<FLOAT32>(k * (a == 0 ? 1 : a == 1 ? 10 : 100)) / 1000.0f;
    GOL::texture_unit_state* saved_unit = GOL::texture_unit_cur;
    GOL::texture_unit_state unit = GOL::texture_unit_states[0];
    unit.enabled = GOL::TEXTURE_TARGET_3D;
    GOL::texture_unit_cur = &unit;
    struct table_case {
        const char* name;
        bool node;
    };
    for (const table_case& c : {table_case{"no mapping node", false}, table_case{"mapping node", true}}) {
        draw_context.box_corners = nullptr;
        if (c.node)
            draw_context.box_corners = [](FLOAT32 out[24]) {
                std::memcpy(out, node_table, sizeof node_table);
                return true;
            };
        auto prims = feedback_capture([] { draw_box(-1, -1, -1, 1, 1, 1); }, true);
        EXPECT_EQ(triangle_count(prims), 12u) << c.name;
        for (const fb_vertex& v : feedback_vertices(prims)) {
            // The corner from its signs: c0 (+,+,+), c1 (+,+,-), c2 (+,-,-),
            // c3 (+,-,+), c4 .. c7 the same with x negative.
            const bool x = v.x > 0, y = v.y > 0, z = v.z > 0;
            const int k = (x ? 0 : 4) + (y ? (z ? 0 : 1) : (z ? 3 : 2));
            const FLOAT32* want = c.node ? node_table + 3 * k : default_table[k];
            EXPECT_NEAR(v.s, want[0], 1e-5) << c.name << ", corner " << k;
            EXPECT_NEAR(v.t, want[1], 1e-5) << c.name << ", corner " << k;
            EXPECT_NEAR(v.r, want[2], 1e-5) << c.name << ", corner " << k;
        }
    }
    GOL::texture_unit_cur = saved_unit;
}

TEST_F(DrawGl, BoxNormalsStayTheFaceNormals)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::vertex_call_avoid = true;
    draw_test.layer = true;
    draw_test.normals = true;
    const FLOAT32 size[3] = {1, 1, 1}, centre[3] = {0, 0, 0};
    const FLOAT32 x[3] = {0, 1, 0}, y[3] = {0, 0, 1}, z[3] = {1, 0, 0};
    draw_box_oriented(size, centre, x, y, z);
    // The oriented box wrote its own normals: face 0 takes Y = (0, 0, 1).
    EXPECT_EQ(shape_cube_set.normal[2], 1);
    draw_cube_textured();
    EXPECT_EQ(shape_cube_set.normal[0], 1);
    EXPECT_EQ(shape_cube_set.normal[2], 0);
    // The fixed texture coordinates of face 0.
    const FLOAT32 uv0[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(shape_cube_set.uv[k], uv0[k]) << k;
}

TEST_F(DrawGl, CubeCornersComputedOnce)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const UINT32 before = shape_corners.sized_computes;
    draw_cube(2);
    draw_cube(2);
    EXPECT_EQ(shape_corners.sized_computes, before + (shape_corners.sized_side == 2 ? 1u : 0u));
    const UINT32 after = shape_corners.sized_computes;
    draw_cube(NAN);
    EXPECT_EQ(shape_corners.sized_computes, after);
    EXPECT_EQ(shape_corners.sized_side, 2);
    EXPECT_EQ(shape_corners.sized_cube[0], 1);
    draw_cube(4);
    EXPECT_EQ(shape_corners.sized_cube[0], 2);
    FLOAT32 out[24];
    cube_corners(out, 1);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[18], -0.5f);
}

TEST_F(DrawGl, BoxWithoutSharedArraysDrawsFromItsCorners)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    shape_cube_set.dealloc_point();
    GOL::vertex_call_avoid = true;
    draw_test.layer = true;
    draw_test.normals = true;
    draw_test.texture = true;
    GOL::multitexcoord_unit0();
    auto prims = feedback_capture([] { draw_box(-1, -1, -1, 1, 1, 1); }, true);
    EXPECT_EQ(triangle_count(prims), 12u);
    prims = feedback_capture([] {
        const FLOAT32 a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {0, 0, 1};
        draw_box_corners_normals(shape_corners.box, a, b, c);
    });
    EXPECT_EQ(triangle_count(prims), 12u);
    shape::init();
    EXPECT_EQ(shape_cube_set.nb_max, 24u);
    EXPECT_GE(prim_scratch_2d.vertex_nb_max, 1024u);
    EXPECT_GE(prim_scratch_3d.vertex_nb_max, 1024u);
}

TEST_F(DrawGl, BoxEdges)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    auto prims = feedback_capture([] { draw_box_edges(0, 0, 0, 1, 1, 1); });
    EXPECT_EQ(prims.size(), 8u);
    // No segment lies wholly on the z- face.
    for (const fb_prim& p : prims)
        EXPECT_FALSE(std::fabs(p.v[0].z) < 1e-3 && std::fabs(p.v[1].z) < 1e-3);
    prims = feedback_capture([] { draw_box_edges_all(0, 0, 0, 1, 1, 1); });
    EXPECT_EQ(prims.size(), 12u);
    set_box_corners(0, 0, 0, 0, 2, 2, 2);
    EXPECT_EQ(shape_corners.box[0], 2);
}

TEST_F(DrawGl, BandAngles)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const FLOAT32 size[3] = {2, 2, 1}, centre[3] = {0, 0, 0};
    auto prims = feedback_capture([&] { draw_band(size, centre, 5); });
    // 5 pairs make 4 quads.
    EXPECT_EQ(triangle_count(prims), 8u);
    // The first quad joins the pairs at 0 and -0.25 turn ((1, 0) and
    // (0, -1)): the band walks clockwise.
    ASSERT_FALSE(prims.empty());
    for (const fb_vertex& v : prims[0].v) {
        const bool at_0 = std::fabs(v.x - 1) < 1e-4 && std::fabs(v.y) < 1e-4;
        const bool at_quarter = std::fabs(v.x) < 1e-4 && std::fabs(v.y + 1) < 1e-4;
        EXPECT_TRUE(at_0 || at_quarter) << v.x << ", " << v.y;
    }
    EXPECT_TRUE(feedback_capture([&] { draw_band(size, centre, 0); }).empty());
    // The normal of sz = 0 is zero; of sz < 0 inward.
    const FLOAT32 flat[3] = {2, 2, 0}, inward[3] = {2, 2, -1};
    draw_band(flat, centre, 2);
    FLOAT32 n[4];
    qgl::glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_EQ(n[0], 0);
    draw_band(inward, centre, 2);
    qgl::glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_NEAR(n[0], -1, 1e-6);  // the last angle, 1 turn: (cos, sin) = (1, 0)
    // The axis band: 13 pairs.
    prims = feedback_capture([&] { draw_band_axis(size, centre, 1); });
    EXPECT_EQ(triangle_count(prims), 24u);
    EXPECT_TRUE(feedback_capture([&] { draw_band_axis(size, centre, 3); }).empty());
    const FLOAT32 x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    prims = feedback_capture([&] { draw_frustum_band(size, centre, x, y, z, 5); });
    EXPECT_EQ(triangle_count(prims), 8u);
    prims = feedback_capture([] { draw_corner_cut(); });
    EXPECT_EQ(triangle_count(prims), 10u);  // a triangle and three pentagons
}

}  // namespace
