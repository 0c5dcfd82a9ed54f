#pragma once
// 2D polylines (contours, polygons, traced outlines): the record
// c_polyline<st_point_2d> and its drawing as a thin line strip or loop, as a
// band of constant width (a quad strip, textured when the layer has a
// texture unit), and an in-place scale and offset. View thread, GL context
// current for the draws, in the caller's GL state.
#include <vector>

#include "base/types.h"

struct st_point_2d {
    FLOAT32 x = 0, y = 0;
};

template <class T>
class c_polyline {
public:
    std::vector<T> points;
    bool closed = false;
    FLOAT32 half_width = 0;       // the band's half width
    FLOAT32 precision = 0.001f;   // the owner's tolerance
    FLOAT32* band = nullptr;      // 4 floats a point: negative side, then positive side
    FLOAT32* band_uv = nullptr;   // a texture coordinate for each of the two
    INT32 band_nb = 0;            // entries the two arrays hold

    c_polyline() = default;
    ~c_polyline();
    c_polyline(const c_polyline& other) : points(other.points), closed(other.closed), half_width(other.half_width),
                                          precision(other.precision) {}
    c_polyline& operator=(const c_polyline& other)
    {
        points = other.points;
        closed = other.closed;
        half_width = other.half_width;
        precision = other.precision;
        return *this;
    }
};
extern template class c_polyline<st_point_2d>;
using c_polyline_2d = c_polyline<st_point_2d>;

// The points as GL_LINE_LOOP (closed) or GL_LINE_STRIP through
// prim_scratch_2d; nothing when the scratch array cannot grow.
void polyline_2d_draw(const c_polyline_2d& line);
// Every point becomes (x sx + ox, y sy + oy), one fused multiply-add a
// coordinate.
void polyline_2d_scale_offset(c_polyline_2d& line, const FLOAT32* scale, const FLOAT32* offset);
// band_uv then band sized for count + 1 entries; false as soon as one fails.
bool polyline_2d_alloc_band(c_polyline_2d& line);
// The two offset points of one point across the chord previous -> next, at
// half width w (snap: one of eight fixed directions): out = current - o,
// current + o.
void polyline_2d_band_point(FLOAT32* out, const st_point_2d& previous, const st_point_2d& current,
                            const st_point_2d& next, FLOAT32 w, bool snap);
// Computes the band (N >= 2 points) and draws it as GL_QUAD_STRIP: N + 1
// entries closed (the last repeats the first), N open; texture coordinates
// from the mapping node while the layer has a texture unit.
void polyline_2d_normals(c_polyline_2d& line, bool snap);
