// The Platonic solids: their vertex sets, faces and outward normals.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "draw/solids.h"

namespace {

// What one solid must look like: its numbers of vertices and faces, the corners of each face, and
// the distance of every vertex from the origin.
struct solid_case {
    INT32 kind;
    const char* name;
    size_t vertices, faces, corners;
    float radius;
    float sample[3];  // a vertex the set holds
};

// The samples fix size and orientation as well as shape. For the dodecahedron 0.618² + 1.618² is
// 3, which agrees with its radius of √3.
const solid_case cases[] = {
    {SOLID_TETRAHEDRON, "tetrahedron", 4, 4, 3, 1, {0.57735027f, -0.57735027f, -0.57735027f}},
    {SOLID_OCTAHEDRON, "octahedron", 6, 8, 3, 1, {0, 0, -1}},
    {SOLID_ICOSAHEDRON, "icosahedron", 12, 20, 3, 1, {0.5257311f, 0, -0.8506508f}},
    {SOLID_DODECAHEDRON, "dodecahedron", 20, 12, 5, 1.7320508f, {0.618034f, -1.618034f, 0}},
};

}  // namespace

TEST(Solids, VertexSetsFacesAndNormals)
{
    for (const solid_case& c : cases) {
        const solid_mesh& m = solid_get(c.kind);
        // Vertices and normals are flat float arrays, three to an entry, hence the factor 3 here
        // and in the indexing below.
        ASSERT_EQ(m.vertices.size(), 3 * c.vertices) << c.name;
        ASSERT_EQ(m.faces.size(), c.faces) << c.name;
        ASSERT_EQ(m.normals.size(), 3 * c.faces) << c.name;
        bool found = false;
        for (size_t i = 0; i < c.vertices; ++i) {
            const float* v = &m.vertices[3 * i];
            EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), c.radius, 1e-5) << c.name << " " << i;
            found = found || (std::fabs(v[0] - c.sample[0]) < 1e-6 && std::fabs(v[1] - c.sample[1]) < 1e-6 &&
                              std::fabs(v[2] - c.sample[2]) < 1e-6);
        }
        EXPECT_TRUE(found) << c.name;
        // Closed: every edge shared by two faces, walked once each way.
        std::map<std::pair<int, int>, int> edges;
        for (size_t f = 0; f < c.faces; ++f) {
            const std::vector<INT32>& face = m.faces[f];
            ASSERT_EQ(face.size(), c.corners) << c.name;
            const float* n = &m.normals[3 * f];
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.f, 1e-5) << c.name;
            // Takes three corners in a row and wraps at the end: in a triangle k = 2 uses corners
            // 2, 0 and 1.
            for (size_t k = 0; k < face.size(); ++k) {
                const float* a = &m.vertices[3 * face[k]];
                const float* b = &m.vertices[3 * face[(k + 1) % face.size()]];
                const float* d = &m.vertices[3 * face[(k + 2) % face.size()]];
                // Counter-clockwise seen from outside, flat.
                const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const float w[3] = {d[0] - b[0], d[1] - b[1], d[2] - b[2]};
                const float x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
                // The cross product of two successive edges points along the normal only if the
                // corners turn the right way. A reversed face or a reversed normal makes this
                // negative.
                EXPECT_GT(x[0] * n[0] + x[1] * n[1] + x[2] * n[2], 0.f) << c.name << " face " << f;
                // Equal distances along the normal for each pair of neighbours put the whole face
                // in one plane.
                EXPECT_NEAR(a[0] * n[0] + a[1] * n[1] + a[2] * n[2], b[0] * n[0] + b[1] * n[1] + b[2] * n[2], 1e-5)
                    << c.name;
                // Keys are directed edges. The tetrahedron's 4 faces of 3 corners give 12 keys for
                // its 6 edges; two faces wound against each other would count one direction twice.
                edges[{face[k], face[(k + 1) % face.size()]}]++;
            }
        }
        for (const auto& [e, count] : edges) {
            EXPECT_EQ(count, 1) << c.name;
            EXPECT_EQ(edges.count({e.second, e.first}), 1u) << c.name;
        }
    }
    // A kind outside the range on either side gives a mesh with nothing in it.
    EXPECT_TRUE(solid_get(SOLID_NB).faces.empty());
    EXPECT_TRUE(solid_get(-1).vertices.empty());
}
