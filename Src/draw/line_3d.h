#pragma once
// c_line_3d: a growable 3D polyline that keeps its arc length up to date as
// points are appended or dropped from the front, sampled at a fraction
// 0..1 of its length. A point landing more than one unit from the previous
// one restarts the line. The owner's thread; nothing locks.
#include "base/types.h"

class c_line_3d {
public:
    FLOAT32* points = nullptr;   // x, y, z a point
    INT32 count = 0;             // points in use
    INT32 capacity = 0;          // a multiple of 32 once allocated
    FLOAT32* seg_len = nullptr;  // distance from point i to i + 1; 0 for the last
    FLOAT64* cum_len = nullptr;  // length up to point i
    FLOAT64 total_len = 0;

    c_line_3d() = default;
    ~c_line_3d();
    c_line_3d(const c_line_3d&) = delete;
    c_line_3d& operator=(const c_line_3d&) = delete;

    // Appends the point (null: the origin). A failed growth empties the line
    // after "%s() can't allocate control points"; the point is not added.
    void add_point(const FLOAT32* point);
    // Drops the first n points (all when n >= count, none when n <= 0).
    void remove_first(INT32 n);
    // Room for n points (a multiple of 32); false (line emptied) on failure.
    bool reserve(INT32 n);
    // Position / unit direction (zeros for a zero-length segment) at the
    // fraction t (clamped, NaN as 0). No point: the origin.
    void get_pos(FLOAT32* out, FLOAT64 t) const;
    void get_dir(FLOAT32* out, FLOAT64 t) const;
    void get_pos_dir(FLOAT32* position, FLOAT32* direction, FLOAT64 t) const;
    // The segment (i0, i1) at t and t made the fraction inside it; false for
    // an empty line.
    bool locate(FLOAT64& t, INT32& i0, INT32& i1) const;
    FLOAT64 recompute_lengths();
    // Null after "%s() no control points" / "%s() control points index %d
    // don't exist". Neither of these two updates the lengths.
    FLOAT32* get_control_point(INT32 index);
    void set_control_point(INT32 index, const FLOAT32* point);
    void clear() { count = 0; }
    void dealloc();

private:
    bool grow(INT32 n);
    // lo, hi and the local fraction at t; count >= 2.
    void find(FLOAT64 t, INT32& lo, INT32& hi, FLOAT64& local) const;
};
