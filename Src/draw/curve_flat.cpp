// Flat curves and circles (curve_flat.h). View thread, GL context current
// for the draws.
#include "draw/curve_flat.h"

#include <GL/gl.h>
#include <xmmintrin.h>

#include "base/mem.h"
#include "base/number_text.h"
#include "base/vec.h"
#include "draw/lines.h"
#include "draw/prim_base.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"
#include "math/perpendicular.h"

namespace {

// The mapping node sends implicit texture coordinates.
bool implicit_uv()
{
    // The order of the test matters: m is looked at only when draw_map_current reports a mapping
    // node.
    draw_map m;
    return draw_map_current(&m) && m.tex_implicit;
}

}  // namespace

// ------------------------------------------------------------ c_curve_flat

void c_curve_flat::draw_axis(FLOAT32 length)
{
    const FLOAT32 end[3] = {centre[0] + length * normal[0], centre[1] + length * normal[1],
                            centre[2] + length * normal[2]};
    draw_line_3d_to(centre, end);
}

void c_curve_flat::draw_normals(FLOAT32 length)
{
    const INT32 n = outline.count;
    const FLOAT32* p = outline.current;
    c_prim_base<3>& s = prim_scratch_3d;
    // Each point needs two vertices, and the room must be had before at() hands out pointers into
    // the shared scratch buffer.
    if (n <= 0 || p == nullptr || !s.room(2 * static_cast<UINT32>(n)))
        return;
    for (INT32 i = 0; i < n; i++) {
        // v covers one pair: floats 0 to 2 are the point and 3 to 5 its tip. Point 3 therefore
        // fills vertices 6 and 7. The outline is planar, so one normal serves every point.
        FLOAT32* v = s.at(2 * static_cast<UINT32>(i));
        for (int k = 0; k < 3; k++) {
            v[k] = p[3 * i + k];
            v[3 + k] = p[3 * i + k] + length * normal[k];
        }
    }
    s.draw(GL_LINES, 2 * static_cast<UINT32>(n));
}

void c_curve_flat::draw_polygon()
{
    const INT32 n = outline.count;
    const FLOAT32* p = outline.current;
    if (n <= 0 || p == nullptr)
        return;
    // Decided once for the whole polygon, so either every vertex gets a coordinate or none does.
    const bool uv = implicit_uv() && outline.uv != nullptr;
    qgl::glBegin(GL_POLYGON);
    qgl::glNormal3fv(normal);
    for (INT32 i = 0; i < n; i++) {
        if (uv)
            GOL::tex_coord_2fv(outline.uv + 2 * i);
        qgl::glVertex3fv(p + 3 * i);
    }
    qgl::glEnd();
}

void c_curve_flat::draw_outline(bool open)
{
    if (outline.count <= 0 || outline.current == nullptr)
        return;
    qgl::glNormal3fv(normal);
    draw_polyline_3d(outline.current, outline.count, open);
}

void c_curve_flat::export_obj(FILE* file) const
{
    outline.export_obj(file);
}

// ------------------------------------------------------------ c_circle

c_circle::~c_circle()
{
    dealloc_sin_cos();
}

bool c_circle::alloc_sin_cos()
{
    const INT32 n = outline.count;
    if (n <= 0) {
        dealloc_sin_cos();
        return false;
    }
    // 8 bytes a point: two floats, the cosine and then the sine.
    void* p = mem::realloc_aligned(sin_cos, 8ull * static_cast<UINT64>(n), 0, "REALLOC_ALIGNED");
    if (p == nullptr) {
        // A failure leaves no table at all, so update() returns early until a later call succeeds.
        dealloc_sin_cos();
        return false;
    }
    sin_cos = static_cast<FLOAT32*>(p);
    sin_cos_nb = n;
    // The new block holds no valid angles yet. Both flags are needed: uv_dirty makes update() fill
    // the table, and points_dirty makes it recompute the positions from it.
    uv_dirty = true;
    points_dirty = true;
    return true;
}

void c_circle::dealloc_sin_cos()
{
    mem::free_aligned(sin_cos, "c_circle::dealloc_sin_cos");
    sin_cos = nullptr;
    sin_cos_nb = 0;
}

// Fills sin_cos and, when the outline has them, the texture coordinates, in one pass over the
// angles. It writes count pairs without checking the table, so update() compares sin_cos_nb with
// the count before calling it.
void c_circle::build_table()
{
    const INT32 n = outline.count;
    draw_map m;
    draw_map_current(&m);
    const FLOAT32 us = m.u_start, ue = m.u_end, vs = m.v_start, ve = m.v_end;
    centre_uv[0] = (us + ue) / 2;
    centre_uv[1] = (vs + ve) / 2;
    // Dividing by n - 1 puts the last point at the arc's end: 5 points over a full turn step by
    // 0.25, so the last falls on the first. A single point gets step 0, which avoids a division by
    // zero.
    const FLOAT32 step = n > 1 ? arc / static_cast<FLOAT32>(n - 1) : 0.0f;
    FLOAT32* uv = outline.uv;
    FLOAT32 a = angle_offset;
    for (INT32 i = 0; i < n; i++) {
        const FLOAT32 c = cos_turn(a), s = sin_turn(a);
        sin_cos[2 * i] = c;
        sin_cos[2 * i + 1] = s;
        if (uv && !symmetry) {
            // The sine and cosine are moved from -1..1 to 0..1 and stretched over the mapping
            // rectangle. With a rectangle from 0 to 1, angle 0 gives (0.5, 1) and a quarter turn
            // gives (0, 0.5).
            uv[2 * i] = ue + (us - ue) * (0.5f + 0.5f * s);
            uv[2 * i + 1] = vs + (ve - vs) * (0.5f + 0.5f * c);
        }
        a += step;
    }
    if (uv && symmetry) {
        // Angles past the arc's end, stepping back and forth: coordinates
        // alternate between two values.
        FLOAT32 b = angle_offset + static_cast<FLOAT32>(n) * step;
        for (INT32 i = 0; i < n; i++) {
            const FLOAT32 c = cos_turn(b), s = sin_turn(b);
            uv[2 * i] = ue + (us - ue) * (0.5f + 0.5f * s);
            uv[2 * i + 1] = vs + (ve - vs) * (0.5f + 0.5f * c);
            // With 5 points, a full turn and no offset, b starts at 1.25 and goes 1.5, 1.25, 1.5,
            // 1.25.
            b += (i % 2 == 0) ? step : -step;
        }
    }
}

// Turns the angle table into points in outline.first, so build_table must have run for the current
// count.
void c_circle::build_positions()
{
    const INT32 n = outline.count;
    FLOAT32* out = outline.first;
    if (out == nullptr)
        return;
    const FLOAT32 cx = centre[0], cy = centre[1], cz = centre[2];
    // This path uses only the centre and the radii: the normal, the offsets and the spirograph
    // terms have no effect on it.
    if (direct) {
        for (INT32 i = 0; i < n; i++) {
            const FLOAT32 c = sin_cos[2 * i], s = sin_cos[2 * i + 1];
            out[3 * i] = radius_x * c + cx;
            out[3 * i + 1] = radius_y * s + cy;
            out[3 * i + 2] = cz;
        }
        return;
    }
    FLOAT32 U[3], V[3];
    // U and V span the plane across the normal; l and m below are the point's coordinates along
    // them.
    perpendicular_basis(normal, U, V);
    const FLOAT32 inv_n = inverse_int_or_max(n);
    // The vector path: centre + l U + m V four lanes at a time, the same
    // operations in the same order as the scalar one, so the same positions.
    const bool lanes = vector_lib == VECTOR_LIB_SIMD;
    const __m128 c4 = _mm_setr_ps(cx, cy, cz, 0);
    const __m128 u4 = _mm_setr_ps(U[0], U[1], U[2], 0);
    const __m128 v4 = _mm_setr_ps(V[0], V[1], V[2], 0);
    FLOAT32 f = 0;
    for (INT32 i = 0; i < n; i++) {
        const FLOAT32 c = sin_cos[2 * i], s = sin_cos[2 * i + 1];
        FLOAT32 l, m;
        if (spirograph) {
            // f advances by the same amount for each point whatever angle_offset and arc are, so
            // the radial terms follow the point's index and not its angle.
            const FLOAT32 a1 = f * freq_1, a2 = f * freq_2;
            l = radius_x * c * (1 + radius_1 * cos_turn(a1) + radius_2 * cos_turn(a2)) + offset_x;
            m = radius_y * s * (1 + radius_1 * sin_turn(a1) + radius_2 * sin_turn(a2)) + offset_y;
            f += inv_n;
        } else {
            l = radius_x * c + offset_x;
            m = radius_y * s + offset_y;
        }
        if (lanes) {
            alignas(16) FLOAT32 r[4];
            _mm_store_ps(r, _mm_add_ps(_mm_add_ps(c4, _mm_mul_ps(_mm_set1_ps(l), u4)),
                                       _mm_mul_ps(_mm_set1_ps(m), v4)));
            // Copied out float by float because a point takes three floats: storing all four lanes
            // would spill into the next point, and past the end of the buffer on the last one.
            out[3 * i] = r[0], out[3 * i + 1] = r[1], out[3 * i + 2] = r[2];
            continue;
        }
        for (int k = 0; k < 3; k++)
            out[3 * i + k] = centre[k] + l * U[k] + m * V[k];
    }
}

// Sets the flags first, then rebuilds the table, then the positions, which read that table.
// Changes to the centre, normal, radii, angle_offset or arc aren't detected here: whoever makes
// them sets points_dirty, and uv_dirty as well for the angles.
void c_circle::update()
{
    // Recomputed on every call, so changes to the spirograph radii and frequencies show without a
    // flag being set.
    if (spirograph)
        points_dirty = true;
    // Tested before the table check below, so a mapping change seen while there is no usable table
    // stays recorded in the flags.
    if (map_params_changed(map_cache)) {
        uv_dirty = true;
        points_dirty = true;
    }
    // A table made for another count is no table: the owner sizes it again.
    if (sin_cos == nullptr || sin_cos_nb != outline.count)
        return;
    if (uv_dirty) {
        build_table();
        uv_dirty = false;
    }
    if (!points_dirty)
        return;
    build_positions();
    points_dirty = false;
}

void c_circle::draw_fill()
{
    const INT32 n = outline.count;
    const FLOAT32* p = outline.current;
    if (n <= 0 || p == nullptr)
        return;
    const bool uv = implicit_uv() && outline.uv != nullptr;
    qgl::glBegin(GL_TRIANGLE_FAN);
    qgl::glNormal3fv(normal);
    if (uv)
        GOL::tex_coord_2fv(centre_uv);
    qgl::glVertex3fv(centre);
    // One step more than there are points, with the index wrapped to 0, closes the fan: 4 points
    // send 0, 1, 2, 3, 0.
    for (INT32 i = 0; i <= n; i++) {
        const INT32 k = i < n ? i : 0;
        if (uv)
            GOL::tex_coord_2fv(outline.uv + 2 * k);
        qgl::glVertex3fv(p + 3 * k);
    }
    qgl::glEnd();
}
