// The Platonic solids (solids.h): vertex sets, faces found from the edge
// length (triangles) or the face directions (pentagons), and their drawing.
// View thread only.
#include "draw/solids.h"

#include <algorithm>
#include <cmath>

#include "gol/core/gl_dispatch.h"

namespace {

FLOAT32 dot(const FLOAT32* a, const FLOAT32* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void add_vertex(solid_mesh& m, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    m.vertices.insert(m.vertices.end(), {x, y, z});
}

// (0, a, b) with every sign, in its three cyclic permutations.
void add_cyclic(solid_mesh& m, FLOAT32 a, FLOAT32 b)
{
    // With perm 0, 1 and 2 the points come out as (0, a, b), (b, 0, a) and (a, b, 0); four sign
    // pairs each make twelve vertices.
    for (int perm = 0; perm < 3; ++perm)
        for (int sa = -1; sa <= 1; sa += 2)
            for (int sb = -1; sb <= 1; sb += 2) {
                const FLOAT32 t[3] = {0, sa * a, sb * b};
                add_vertex(m, t[(3 - perm) % 3], t[(4 - perm) % 3], t[(5 - perm) % 3]);
            }
}

// The pointer leads into the vector's own storage, so it holds only until the next add_vertex on
// the same mesh.
const FLOAT32* vertex(const solid_mesh& m, INT32 i)
{
    return m.vertices.data() + 3 * i;
}

// Every face gets its outward counter-clockwise order and its unit normal
// (the direction of its centre, the solids being centred on the origin).
void orient(solid_mesh& m)
{
    m.normals.clear();
    for (std::vector<INT32>& f : m.faces) {
        FLOAT32 c[3] = {0, 0, 0};
        for (INT32 i : f)
            for (int k = 0; k < 3; ++k)
                c[k] += vertex(m, i)[k];
        // The corner sum already points at the face centre, so no averaging is needed. It must not
        // be zero, which holds for any face whose plane misses the origin.
        const FLOAT32 len = std::sqrt(dot(c, c));
        for (FLOAT32& x : c)
            x /= len;
        // Sort the corners by angle around the centre direction.
        FLOAT32 u[3], v[3];
        // u is the first corner's offset within the face plane and v = c x u, equally long because
        // c has unit length. With c they form a right-handed frame, so angles growing from u
        // towards v run counter-clockwise seen from outside.
        const FLOAT32* p0 = vertex(m, f[0]);
        const FLOAT32 d0 = dot(p0, c);
        for (int k = 0; k < 3; ++k)
            u[k] = p0[k] - d0 * c[k];
        v[0] = c[1] * u[2] - c[2] * u[1];
        v[1] = c[2] * u[0] - c[0] * u[2];
        v[2] = c[0] * u[1] - c[1] * u[0];
        // Only indices move, so p0, u and v stay fixed during the sort. The first corner has angle
        // 0 but need not stay first: a triangle sorts as -120, 0, 120 degrees.
        std::sort(f.begin(), f.end(), [&](INT32 a, INT32 b) {
            const FLOAT32* pa = vertex(m, a);
            const FLOAT32* pb = vertex(m, b);
            return std::atan2(dot(pa, v), dot(pa, u)) < std::atan2(dot(pb, v), dot(pb, u));
        });
        m.normals.insert(m.normals.end(), {c[0], c[1], c[2]});
    }
}

// The triangles whose three sides have the edge length.
void triangles_of_edge(solid_mesh& m, FLOAT32 edge)
{
    const INT32 n = static_cast<INT32>(m.vertices.size() / 3);
    auto near_edge = [&](INT32 a, INT32 b) {
        FLOAT32 d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = vertex(m, a)[k] - vertex(m, b)[k];
        // A thousandth of the edge absorbs float rounding and still keeps other distances out:
        // octahedron neighbours are 1.414 apart, opposite points 2.
        return std::fabs(std::sqrt(dot(d, d)) - edge) < 1e-3f * edge;
    };
    // With a < b < c each triple is tried once, so no face appears twice.
    for (INT32 a = 0; a < n; ++a)
        for (INT32 b = a + 1; b < n; ++b)
            for (INT32 c = b + 1; c < n; ++c)
                if (near_edge(a, b) && near_edge(b, c) && near_edge(a, c))
                    m.faces.push_back({a, b, c});
    orient(m);
}

std::vector<solid_mesh> build()
{
    // Sized once up front, so the references t, o, i and d stay valid while the meshes are filled.
    std::vector<solid_mesh> all(SOLID_NB);
    const FLOAT32 r3 = 1.f / std::sqrt(3.f);
    solid_mesh& t = all[SOLID_TETRAHEDRON];
    add_vertex(t, r3, r3, r3);
    add_vertex(t, r3, -r3, -r3);
    add_vertex(t, -r3, r3, -r3);
    add_vertex(t, -r3, -r3, r3);
    // Two vertices differ by 2 r3 on two axes, which makes the edge sqrt(8) r3, about 1.633.
    triangles_of_edge(t, 2.f * std::sqrt(2.f) * r3);

    solid_mesh& o = all[SOLID_OCTAHEDRON];
    for (int k = 0; k < 3; ++k)
        for (int s = 1; s >= -1; s -= 2) {
            FLOAT32 p[3] = {0, 0, 0};
            p[k] = static_cast<FLOAT32>(s);
            add_vertex(o, p[0], p[1], p[2]);
        }
    triangles_of_edge(o, std::sqrt(2.f));

    solid_mesh& i = all[SOLID_ICOSAHEDRON];
    add_cyclic(i, 0.8506508f, 0.5257311f);
    triangles_of_edge(i, 2.f * 0.5257311f);

    // The dodecahedron's faces lie across the icosahedron's vertices: the
    // five corners nearest each of those directions.
    solid_mesh& d = all[SOLID_DODECAHEDRON];
    for (int x = -1; x <= 1; x += 2)
        for (int y = -1; y <= 1; y += 2)
            for (int z = -1; z <= 1; z += 2)
                add_vertex(d, static_cast<FLOAT32>(x), static_cast<FLOAT32>(y), static_cast<FLOAT32>(z));
    add_cyclic(d, 0.618034f, 1.618034f);
    const INT32 n = static_cast<INT32>(d.vertices.size() / 3);
    // The icosahedron's vertices must be complete by now, as each of the twelve gives one
    // pentagon.
    for (size_t f = 0; f < i.vertices.size() / 3; ++f) {
        const FLOAT32* dir = vertex(i, static_cast<INT32>(f));
        std::vector<INT32> order(static_cast<size_t>(n));
        for (INT32 k = 0; k < n; ++k)
            order[static_cast<size_t>(k)] = k;
        // For the direction (0, 0.851, 0.526) the five face corners have dot products near 1.376
        // and the next ones 0.325, so rounding cannot change which five lead. Their order among
        // themselves is settled by orient.
        std::sort(order.begin(), order.end(),
                  [&](INT32 a, INT32 b) { return dot(vertex(d, a), dir) > dot(vertex(d, b), dir); });
        order.resize(5);
        d.faces.push_back(order);
    }
    orient(d);
    return all;
}

// Triangles share one glBegin/glEnd pair, which relies on each face having exactly three corners;
// a fan needs its own pair per face, or the pentagons would run together.
void draw_mesh(const solid_mesh& m, bool fans)
{
    if (!fans)
        qgl::glBegin(GL_TRIANGLES);
    for (size_t f = 0; f < m.faces.size(); ++f) {
        if (fans)
            qgl::glBegin(GL_TRIANGLE_FAN);
        qgl::glNormal3fv(m.normals.data() + 3 * f);
        for (INT32 v : m.faces[f])
            qgl::glVertex3fv(vertex(m, v));
        if (fans)
            qgl::glEnd();
    }
    if (!fans)
        qgl::glEnd();
}

}  // namespace

const solid_mesh& solid_get(INT32 kind)
{
    static const std::vector<solid_mesh> all = build();
    static const solid_mesh none;
    return kind >= 0 && kind < SOLID_NB ? all[static_cast<size_t>(kind)] : none;
}

void draw_solid(INT32 kind)
{
    // Tested before solid_get, so a kind out of range draws nothing and does not trigger the
    // build.
    if (kind >= 0 && kind < SOLID_NB)
        draw_mesh(solid_get(kind), kind == SOLID_DODECAHEDRON);
}

void draw_solid_tetrahedron()
{
    draw_solid(SOLID_TETRAHEDRON);
}

void draw_solid_octahedron()
{
    draw_solid(SOLID_OCTAHEDRON);
}

void draw_solid_icosahedron()
{
    draw_solid(SOLID_ICOSAHEDRON);
}

void draw_solid_dodecahedron()
{
    draw_solid(SOLID_DODECAHEDRON);
}
