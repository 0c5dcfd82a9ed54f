// The tube's ring records, ring index rule, ring walk and strip building
// (tube_strips.h). View thread only.
#include "bdd/object/tube_strips.h"

#include "draw/curve_flat.h"

// Turns rings of points into flat vertex arrays for GL strips. ring_index() and steps() decide
// which two rings each strip joins, and tube_build_strip() alternates a point of one ring with the
// matching point of the other. Its vector form sizes the buffers with tube_strip_vertex_nb() and
// hands them to the pointer form, which does the writing. set_own_uv() stores only starts and
// steps, which the pointer form evaluates as start + row x step.
void st_tube_ring::set_own_uv(FLOAT32 u_a, FLOAT32 u_b, FLOAT32 v_begin, FLOAT32 v_end, FLOAT32 v_begin_next,
                              FLOAT32 v_end_next, INT32 section_point_nb)
{
    own_uv = true;
    u_this = u_a;
    u_next = u_b;
    // Dividing by 1 when there are no points avoids a division by zero. With 4 points and v from 0
    // to 1 the step is 0.25, so rows 0 to 3 give 0 to 0.75 and the closing row 4 reaches 1.
    const FLOAT32 n = section_point_nb > 0 ? static_cast<FLOAT32>(section_point_nb) : 1.0f;
    v_start_this = v_begin;
    v_step_this = (v_end - v_begin) / n;
    v_start_next = v_begin_next;
    v_step_next = (v_end_next - v_begin_next) / n;
}

// With 5 looping rings, i = 5 gives 0 and i = -1 gives 4: the C++ remainder keeps the sign of i,
// hence the added ring_nb. Without loop, 5 gives 4 and -1 gives 0.
INT32 tube_rings::ring_index(INT32 i) const
{
    if (loop) {
        if (ring_nb <= 0)
            return 0;
        const INT32 m = i % ring_nb;
        return m < 0 ? m + ring_nb : m;
    }
    if (i < 1)
        return 0;
    return i < ring_nb - 1 ? i : ring_nb - 1;
}

void tube_rings::steps(INT32 from, INT32 to, std::vector<std::pair<INT32, INT32>>& out) const
{
    out.clear();
    if (from < to) {
        for (INT32 i = from; i < to; ++i)
            out.emplace_back(ring_index(i), ring_index(i + 1));
    } else {
        // Going down from 4 to 1 gives (3, 4), (2, 3), (1, 2): the order is reversed but each pair
        // still starts at the lower ring, which keeps the a and b roles.
        for (INT32 i = from; i > to; --i)
            out.emplace_back(ring_index(i - 1), ring_index(i));
    }
}

// Indexes circles without a range test, so a and b must be valid rings, as ring_index() gives them
// for a non-empty tube.
INT32 tube_strip_vertex_nb(const tube_rings& t, INT32 a, INT32 b, bool normals)
{
    const INT32 n = t.point_nb;
    const c_points_3d& oa = t.circles[a].outline;
    const c_points_3d& ob = t.circles[b].outline;
    if (oa.current == nullptr || ob.current == nullptr || oa.count < n || ob.count < n ||
        (normals && (oa.third == nullptr || ob.third == nullptr)))
        return 0;
    return 2 * n + (t.ring_open ? 0 : 2);
}

void tube_build_strip(const tube_rings& t, INT32 a, INT32 b, bool normals, bool textured, bool own_uv_allowed,
                      tube_strip& out)
{
    out.vertex_nb = tube_strip_vertex_nb(t, a, b, normals);
    if (out.vertex_nb <= 0) {
        out.vertex_nb = 0;
        return;
    }
    out.pos.resize(static_cast<size_t>(out.vertex_nb) * 3);
    out.normal.resize(normals ? static_cast<size_t>(out.vertex_nb) * 3 : 0);
    out.uv.resize(textured ? static_cast<size_t>(out.vertex_nb) * 2 : 0);
    tube_build_strip(t, a, b, normals, textured, own_uv_allowed, out.pos.data(), out.normal.data(), out.uv.data());
}

INT32 tube_build_strip(const tube_rings& t, INT32 a, INT32 b, bool normals, bool textured, bool own_uv_allowed,
                       FLOAT32* pos, FLOAT32* normal, FLOAT32* uv_out)
{
    const INT32 vertex_nb = tube_strip_vertex_nb(t, a, b, normals);
    if (vertex_nb <= 0 || pos == nullptr || (normals && normal == nullptr) || (textured && uv_out == nullptr))
        return 0;
    const INT32 n = t.point_nb;
    const bool closed = !t.ring_open;
    const FLOAT32* pa = t.circles[a].outline.current;
    const FLOAT32* pb = t.circles[b].outline.current;
    const FLOAT32* na = t.circles[a].outline.third;
    const FLOAT32* nb = t.circles[b].outline.third;
    const st_tube_ring& ring = t.rings[a];
    const bool own = textured && own_uv_allowed && ring.own_uv;
    // A table row has one column more than there are rings, so column a + 1 exists even for the
    // last ring. With 5 looping rings, a = 4 joins b = 0 but reads columns 4 and 5, and the
    // texture runs on instead of jumping back.
    const INT32 columns = t.ring_nb + 1;
    // Vertex pair v (0-based) from point k of both rings; row is the uv row.
    auto put = [&](INT32 v, INT32 k, INT32 row) {
        for (INT32 c = 0; c < 3; ++c) {
            pos[6 * v + c] = pa[3 * k + c];
            pos[6 * v + 3 + c] = pb[3 * k + c];
            if (normals) {
                normal[6 * v + c] = na[3 * k + c];
                normal[6 * v + 3 + c] = nb[3 * k + c];
            }
        }
        if (!textured)
            return;
        FLOAT32* uv = &uv_out[4 * v];
        if (own) {
            uv[0] = ring.u_this;
            uv[1] = ring.v_start_this + static_cast<FLOAT32>(row) * ring.v_step_this;
            uv[2] = ring.u_next;
            uv[3] = ring.v_start_next + static_cast<FLOAT32>(row) * ring.v_step_next;
        } else {
            const FLOAT32* ta = t.uv_table + 2 * (static_cast<size_t>(row) * columns + a);
            const FLOAT32* tb = t.uv_table + 2 * (static_cast<size_t>(row) * columns + a + 1);
            uv[0] = ta[0];
            uv[1] = ta[1];
            uv[2] = tb[0];
            uv[3] = tb[1];
        }
    };
    for (INT32 k = 0; k < n; ++k)
        put(k, k, k);
    // Repeats point 0 with row n, not row 0, so the last face ends at the end of the texture range
    // instead of running back across it.
    if (closed)
        put(n, 0, n);
    return vertex_nb;
}
