// 2D polyline drawing (polyline_2d.h). View thread, GL context current.
#include "draw/polyline_2d.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "base/mem.h"
#include "draw/draw_context.h"
#include "draw/prim_base.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"

// Draws 2D polylines either as one-vertex-wide lines or as a band with thickness, and moves their
// points in place. Thin lines are copied into the shared scratch buffer and sent at once. Bands
// are built in two arrays owned by the polyline: they are sized first, then filled with one entry
// of two offset points for each line point, then sent as a quad strip. Copying a polyline leaves
// these arrays out, so each object frees its own blocks here.
template <class T>
c_polyline<T>::~c_polyline()
{
    mem::free(band, "c_polyline<struct st_point_2d>::~c_polyline");
    mem::free(band_uv, "c_polyline<struct st_point_2d>::~c_polyline");
}

// The header declares this instantiation extern, so the destructor's code is emitted here; another
// element type needs its own line.
template class c_polyline<st_point_2d>;

void polyline_2d_draw(const c_polyline_2d& line)
{
    const UINT32 n = static_cast<UINT32>(line.points.size());
    c_prim_base<2>& s = prim_scratch_2d;
    if (n == 0 || !s.room(n))
        return;
    // The copy relies on st_point_2d being exactly two adjacent floats, the layout of a 2D vertex.
    std::memcpy(s.vertex, line.points.data(), sizeof(FLOAT32) * 2 * n);
    s.draw(line.closed ? GL_LINE_LOOP : GL_LINE_STRIP, n);
}

void polyline_2d_scale_offset(c_polyline_2d& line, const FLOAT32* scale, const FLOAT32* offset)
{
    // Only the points change; the band keeps its old positions until polyline_2d_normals runs
    // again.
    for (st_point_2d& p : line.points) {
        p.x = std::fma(p.x, scale[0], offset[0]);
        p.y = std::fma(p.y, scale[1], offset[1]);
    }
}

bool polyline_2d_alloc_band(c_polyline_2d& line)
{
    // Four floats, 16 bytes, make an entry; the spare entry lets a closed band repeat its start.
    // Three points give 4 entries, 64 bytes an array.
    const UINT64 entries = line.points.size() + 1;
    void* uv = mem::realloc(line.band_uv, 16 * entries, "REALLOC");
    if (uv == nullptr)
        return false;
    // Stored before the second request, because the block may have moved; if that request fails,
    // the line still owns a valid pointer.
    line.band_uv = static_cast<FLOAT32*>(uv);
    void* b = mem::realloc(line.band, 16 * entries, "REALLOC");
    if (b == nullptr)
        return false;
    line.band = static_cast<FLOAT32*>(b);
    line.band_nb = static_cast<INT32>(entries);
    return true;
}

void polyline_2d_band_point(FLOAT32* out, const st_point_2d& previous, const st_point_2d& current,
                            const st_point_2d& next, FLOAT32 w, bool snap)
{
    // The chord turned a quarter turn counter-clockwise. From (0, 0) to (2, 0) it is (0, 2), so w
    // = 0.5 gives the offset (0, 0.5).
    const FLOAT32 nx = previous.y - next.y, ny = next.x - previous.x;
    FLOAT32 ox = 0, oy = 0;
    if (!snap) {
        const FLOAT32 len = std::sqrt(nx * nx + ny * ny);
        // When both neighbours coincide there is no direction: the offset stays zero and both
        // points fall on current.
        if (len > 0) {
            ox = nx * w / len;
            oy = ny * w / len;
        }
    } else {
        // Mirrors the normal into the half plane x >= 0, so four slope tests cover eight
        // directions; ws carries the sign back. For (-3, -2), a = 3 and b = 2 lie between the
        // limits 1.5 and 6, giving (-w, -w). Diagonals offset by w on both axes, so they are
        // longer than w.
        const FLOAT32 s = nx < 0 ? -1.0f : 1.0f;
        const FLOAT32 a = std::fabs(nx), b = s * ny, ws = s * w;
        const FLOAT64 a2 = 2.0 * static_cast<FLOAT64>(a);
        if (b > 0.5f * a) {
            if (b > a2)
                ox = 0, oy = ws;
            else
                ox = ws, oy = ws;
        } else if (b >= -0.5f * a) {
            ox = ws, oy = 0;
        } else if (b > -a2) {
            ox = ws, oy = -ws;
        } else {
            ox = 0, oy = -ws;
        }
    }
    out[0] = current.x - ox;
    out[1] = current.y - oy;
    out[2] = current.x + ox;
    out[3] = current.y + oy;
}

void polyline_2d_normals(c_polyline_2d& line, bool snap)
{
    const INT32 n = static_cast<INT32>(line.points.size());
    if (n < 2 || !polyline_2d_alloc_band(line))
        return;
    const std::vector<st_point_2d>& p = line.points;
    const FLOAT32 w = line.half_width;
    FLOAT32* band = line.band;
    for (INT32 i = 1; i <= n - 2; i++)
        polyline_2d_band_point(band + 4 * i, p[i - 1], p[i], p[i + 1], w, snap);
    // The end points have one neighbour missing. A closed line wraps round to the other end; an
    // open one passes the end point as its own neighbour, so the chord is the single end segment.
    if (line.closed) {
        polyline_2d_band_point(band, p[n - 1], p[0], p[1], w, snap);
        polyline_2d_band_point(band + 4 * (n - 1), p[n - 2], p[n - 1], p[0], w, snap);
        std::memcpy(band + 4 * n, band, 4 * sizeof(FLOAT32));
    } else {
        polyline_2d_band_point(band, p[0], p[0], p[1], w, snap);
        polyline_2d_band_point(band + 4 * (n - 1), p[n - 2], p[n - 1], p[n - 1], w, snap);
    }
    const bool textured = draw_has_tex_unit() && draw_tube_uv(line.band_uv, n, 2, line.closed);
    // A closed band ends on its first entry, texture coordinates included.
    if (textured && line.closed)
        std::memcpy(line.band_uv + 4 * n, line.band_uv, 4 * sizeof(FLOAT32));
    const INT32 entries = line.closed ? n + 1 : n;
    qgl::glBegin(GL_QUAD_STRIP);
    // Two vertices an entry: a closed line of 4 points sends 5 entries, 10 vertices, 4 quads. Each
    // texture coordinate goes before its vertex, since GL attaches the current one when the vertex
    // arrives.
    for (INT32 i = 0; i < entries; i++) {
        if (textured)
            GOL::tex_coord_2fv(line.band_uv + 4 * i);
        qgl::glVertex2fv(band + 4 * i);
        if (textured)
            GOL::tex_coord_2fv(line.band_uv + 4 * i + 2);
        qgl::glVertex2fv(band + 4 * i + 2);
    }
    qgl::glEnd();
}
