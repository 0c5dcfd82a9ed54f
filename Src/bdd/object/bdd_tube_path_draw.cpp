// The tube module's drawing (bdd_tube_path.h): its four modes, the copies
// of the multiple node on its points, its normals, the normals of the
// window's rings and the OBJ export. Nothing while the rings await a build.
// View thread, GL context current for the draws.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "bdd/bdd_multiple.h"
#include "bdd/object/bdd_tube_path.h"
#include "gol/core/gl_dispatch.h"
#include "object/factory.h"

namespace {

// Right-handed product a x b: (1, 0, 0) and (0, 1, 0) give (0, 0, 1). Swapping the operands flips
// the sign, so the argument order in compute_normals decides which side of the tube its normals
// point to. out must not overlap a or b, which are still read after out[0] is written.
void cross(const FLOAT32* a, const FLOAT32* b, FLOAT32* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A zero vector is left as it is instead of being divided by zero, so a point whose neighbours
// coincide gets a zero normal.
void normalise_in_place(FLOAT32* v)
{
    const FLOAT32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int k = 0; k < 3; ++k)
            v[k] /= l;
}

void sub(const FLOAT32* a, const FLOAT32* b, FLOAT32* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] - b[k];
}

// The texture animation's frame for the ring, bound, when one is active.
void tex_anim_bind(INT32 ring)
{
    // When no animation is active, or either service is unplugged, nothing is bound here and the
    // current texture stays in use.
    INT32 slot = -1;
    if (tube_draw_service.tex_anim_frame && tube_draw_service.bind_texture &&
        tube_draw_service.tex_anim_frame(ring, &slot))
        tube_draw_service.bind_texture(slot);
}

}  // namespace

// Each normal is the cross product of two differences: between the point's neighbours on its own
// ring, and between the same point on the previous and next rings. It reads the outlines' current
// points, so update() calls it after regeneration and deformation.
void c_bdd_tube_path::compute_normals()
{
    if (rebuild || ring_count <= 0 || !circles)
        return;
    const INT32 n = segment_nb_alloc;
    // The window's indices can lie outside 0 .. ring_count - 1 on a looped tube, so each one, and
    // each neighbour, goes through ring_index before it indexes an array.
    for (INT32 i = ring_first; i <= ring_last; ++i) {
        const INT32 k = ring_index(i);
        st_tube_ring& settings = rings[static_cast<size_t>(k)];
        if (!settings.normals_stale)
            continue;
        const c_points_3d& here = circles[static_cast<size_t>(k)].outline;
        const c_points_3d& prev = circles[static_cast<size_t>(ring_index(i - 1))].outline;
        const c_points_3d& next = circles[static_cast<size_t>(ring_index(i + 1))].outline;
        // The smallest count bounds the loop, since point j is read from three rings at once.
        const INT32 m = std::min({n, here.count, prev.count, next.count});
        // Skipping here leaves normals_stale set, so the ring is tried again at the next call.
        if (m < 2 || here.current == nullptr || here.third == nullptr)
            continue;
        const FLOAT32* P = here.current;
        const FLOAT32* A = prev.current;
        const FLOAT32* B = next.current;
        FLOAT32* N = here.third;
        const bool open = ring_open_built;
        for (INT32 j = 0; j < m; ++j) {
            FLOAT32 along[3], across[3];
            sub(A + 3 * j, B + 3 * j, across);
            const bool end = j == 0 || j == m - 1;
            // An open ring has no neighbour beyond its two ends, so the difference there is taken
            // from the end point and the one beside it.
            if (end && open) {
                if (j == 0)
                    sub(P + 3, P, along);
                else
                    sub(P + 3 * (m - 1), P + 3 * (m - 2), along);
            } else {
                // Neighbours wrap around a closed ring: with m = 8, point 7 uses points 0 and 6,
                // and point 0 uses points 1 and 7.
                const INT32 jn = j + 1 < m ? j + 1 : 0;
                const INT32 jp = j > 0 ? j - 1 : m - 1;
                sub(P + 3 * jn, P + 3 * jp, along);
            }
            cross(along, across, N + 3 * j);
            normalise_in_place(N + 3 * j);
            if (end && open)
                for (int c = 0; c < 3; ++c)
                    N[3 * j + c] *= 2;
        }
        settings.normals_stale = false;
    }
}

void c_bdd_tube_path::draw_single()
{
    if (rebuild || ring_count <= 0 || !circles)
        return;
    // Recorded before any ring binds a frame of the texture animation, so it holds the slot that
    // was current when the drawing began.
    module_texture = tube_draw_service.bound_texture ? tube_draw_service.bound_texture() : -1;
    switch (draw_kind) {
    case 0:
        for (INT32 i = ring_first; i <= ring_last; ++i)
            circles[static_cast<size_t>(ring_index(i))].draw_outline(ring_open_built);
        break;
    case 1:
    case 2:
        for (INT32 i = ring_first; i <= ring_last; ++i) {
            const INT32 k = ring_index(i);
            // The bind must precede the ring's own draw call, as each ring can have a different
            // frame.
            tex_anim_bind(k);
            if (draw_kind == 1)
                circles[static_cast<size_t>(k)].draw_polygon();
            else
                circles[static_cast<size_t>(k)].draw_fill();
        }
        break;
    default: {
        const bool textured = tube_draw_service.textured && tube_draw_service.textured();
        // Both calls run towards ring_center, one from each end of the window, so the outermost
        // rings are drawn first and the centre is reached last.
        draw_range(ring_first, ring_center, textured);
        draw_range(ring_last, ring_center, textured);
        break;
    }
    }
}

// Puts one copy of the node on each point of the enabled rings. A copy is oriented by the vector
// from the next ring's point to this one and by the direction along the ring, or merely positioned
// when the node doesn't orient or a needed service is unplugged.
void c_bdd_tube_path::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (rebuild || ring_count <= 0 || !circles || node == nullptr)
        return;
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_uvw(segment_nb_alloc, ring_count, 1));
    const bool orients = m.orients && m.orients(node) && m.draw_aligned && m.sizes;
    FLOAT32 sizes[3] = {1, 1, 1};
    INT32 axis = 0;
    if (m.sizes)
        m.sizes(node, sizes, &axis);
    // Handles one ring; it needs ring i + 1 as well, for the direction along the tube.
    auto place = [&](INT32 i) {
        const INT32 k = ring_index(i);
        if (!rings[static_cast<size_t>(k)].enabled)
            return;
        tex_anim_bind(k);
        const c_points_3d& o = circles[static_cast<size_t>(k)].outline;
        const c_points_3d& f = circles[static_cast<size_t>(ring_index(i + 1))].outline;
        const INT32 n = std::min(o.count, f.count);
        if (n < 2 || o.current == nullptr || f.current == nullptr)
            return;
        // The copies of this ring are row k of the node's grid.
        if (m.set_row)
            m.set_row(node, k, o.count);
        const FLOAT32* p = o.current;
        for (INT32 j = 0; j < n; ++j) {
            if (orients) {
                FLOAT32 dir[3], back[3];
                sub(p + 3 * j, f.current + 3 * j, dir);
                // Halving the difference across two points gives the same scale as a one-sided
                // step: for points at 0, 1 and 2 on a line, the middle gives (0 - 2) * 0.5 = -1,
                // and an open end gives 0 - 1 = -1.
                if (j > 0 && j < n - 1) {
                    sub(p + 3 * (j - 1), p + 3 * (j + 1), back);
                    for (FLOAT32& v : back)
                        v *= 0.5f;
                } else if (j == 0) {
                    if (ring_open_built) {
                        sub(p, p + 3, back);
                    } else {
                        // On a closed ring the first point's predecessor is the last point, so
                        // this is again a halved two-point difference.
                        sub(p + 3 * (n - 1), p + 3, back);
                        for (FLOAT32& v : back)
                            v *= 0.5f;
                    }
                } else if (ring_open_built) {
                    sub(p + 3 * (n - 2), p + 3 * (n - 1), back);
                } else {
                    sub(p + 3 * (n - 2), p, back);
                    for (FLOAT32& v : back)
                        v *= 0.5f;
                }
                const FLOAT32 zero[3] = {0, 0, 0};
                m.draw_aligned(node, p + 3 * j, sizes, dir, back, o.third ? o.third + 3 * j : zero);
                if (m.next)
                    m.next(node, false);
            } else if (m.draw_instance) {
                m.draw_instance(node, p + 3 * j);
                if (m.next)
                    m.next(node, false);
            }
        }
        if (m.next_row)
            m.next_row(node);
    };
    for (INT32 i = ring_first; i < ring_center; ++i)
        place(i);
    // Starts one before ring_last because that ring only supplies the end of its predecessor's
    // direction. With a window of 2, 5, 8 the order is 2, 3, 4, then 7, 6, 5; a window of a single
    // ring places no copies.
    for (INT32 i = ring_last - 1; i >= ring_center; --i)
        place(i);
}

void c_bdd_tube_path::draw_normal_point(FLOAT32 normal_length)
{
    if (rebuild || ring_count <= 0 || !circles)
        return;
    auto lines = [&](INT32 i) {
        const INT32 k = ring_index(i);
        if (!rings[static_cast<size_t>(k)].enabled)
            return;
        const c_points_3d& o = circles[static_cast<size_t>(k)].outline;
        if (o.current == nullptr || o.third == nullptr)
            return;
        // Stops at segment_nb_alloc, as compute_normals does: with 2 segments the outline still
        // has 3 points, but normals are computed for 2 of them.
        const INT32 n = std::min(o.count, segment_nb_alloc);
        qgl::glBegin(GL_LINES);
        for (INT32 j = 0; j < n; ++j) {
            const FLOAT32* p = o.current + 3 * j;
            const FLOAT32* d = o.third + 3 * j;
            qgl::glVertex3fv(p);
            qgl::glVertex3f(p[0] + d[0] * normal_length, p[1] + d[1] * normal_length, p[2] + d[2] * normal_length);
        }
        qgl::glEnd();
    };
    for (INT32 i = ring_first; i < ring_center; ++i)
        lines(i);
    // Unlike the copies, the lines need no following ring, so ring_last is included.
    for (INT32 i = ring_last; i >= ring_center; --i)
        lines(i);
}

void c_bdd_tube_path::save_obj_file(FILE* file)
{
    if (file == nullptr || rebuild || ring_count <= 0 || !circles)
        return;
    // A module without a name of its own writes its class's name.
    std::fprintf(file, "# %s\n", _name.len > 0 ? _name.c_str() : get_factory()->class_name.c_str());
    // Goes over every allocated ring, not just the window, and writes the points each outline
    // currently holds.
    for (INT32 i = 0; i < ring_count; ++i) {
        const c_points_3d& o = circles[static_cast<size_t>(i)].outline;
        std::fprintf(file, "# Circle %d\n", i);
        if (o.current == nullptr)
            continue;
        for (INT32 j = 0; j < o.count; ++j)
            std::fprintf(file, "v %f %f %f\n", o.current[3 * j], o.current[3 * j + 1], o.current[3 * j + 2]);
        for (INT32 j = 0; j < o.count; ++j) {
            // A zero normal is written when there is none, so that vertex and normal numbers stay
            // equal; the faces use one number for both.
            const FLOAT32* d = o.third ? o.third + 3 * j : nullptr;
            std::fprintf(file, "vn %f %f %f\n", d ? d[0] : 0.f, d ? d[1] : 0.f, d ? d[2] : 0.f);
        }
    }
    if (ring_count < 2)
        return;
    // Points per ring, taken from ring 0, since build() gives all rings the same count.
    const INT32 b = circles[0].outline.count;
    for (INT32 j = 1; j < ring_count; ++j) {
        std::fprintf(file, "# Section %d\n", j);
        const INT32 base = (j - 1) * b;
        for (INT32 k = 1; k <= b - 1; ++k) {
            // OBJ numbers start at 1. With b = 4, section 1 and k = 1 this is the quad 1, 2, 6, 5,
            // joining two points of a ring to the same two on the next.
            const INT32 v1 = base + k, v2 = base + k + 1, v3 = base + b + k + 1, v4 = base + b + k;
            std::fprintf(file, "f %d//%d %d//%d %d//%d %d//%d\n", v1, v1, v2, v2, v3, v3, v4, v4);
        }
        // The quad from the last point back to the first: for b = 4 in section 1 it is 4, 1, 5, 8.
        const INT32 v1 = base + b, v2 = base + 1, v3 = base + b + 1, v4 = base + 2 * b;
        std::fprintf(file, "f %d//%d %d//%d %d//%d %d//%d\n", v1, v1, v2, v2, v3, v3, v4, v4);
    }
}
