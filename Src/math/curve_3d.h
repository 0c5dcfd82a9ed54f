#pragma once
// c_curve_3d: the 3D curve of control points, linear or Catmull-Rom, open or
// looped, computed lazily into a run of curve points with an arc-length
// table and sampled at a parameter 0..1 along its length; its control-point
// file (one line of x, y, z values, "%g," each). And catmull_rom_point, the
// shared Catmull-Rom step. The class takes no lock: its owner edits,
// computes and reads it on one thread.
#include "base/types.h"

// out = 0.5 ((2t^2 - t - t^3) p0 + (3t^3 - 5t^2 + 2) p1 + (-3t^3 + 4t^2 + t) p2
// + (t^3 - t^2) p3), single precision; the 4-wide path (vector switch on)
// gives the same result. out may be one of the inputs.
void catmull_rom_point(FLOAT32* out, const FLOAT32* p0, const FLOAT32* p1, const FLOAT32* p2, const FLOAT32* p3,
                       FLOAT32 t);

class c_curve_3d {
public:
    static constexpr INT32 TYPE_LINEAR = 0;
    static constexpr INT32 TYPE_CATMULL_ROM = 1;

    bool allocated = false;  // the curve points exist and hold nb_curve_points
    bool valid = false;      // enough control points for the type (2 linear, 4 Catmull-Rom)
    bool dirty = true;       // control points or settings changed since the last computation
    bool changed = false;    // set by a computation, cleared by an update with nothing to do
    bool loop = false;       // indices and (Catmull-Rom) the parameter wrap
    FLOAT32* control_points = nullptr;  // x, y, z a point
    INT32 nb_control_points = 0;
    UINT32 control_capacity = 0;
    FLOAT64* control_lengths = nullptr;  // control_capacity + 1 entries
    INT32 nb_control_lengths = 0;
    FLOAT32* curve_points = nullptr;  // x, y, z a point
    UINT32 nb_curve_points = 0;
    UINT32 curve_capacity = 0;
    FLOAT64* lengths = nullptr;  // curve_capacity + 1 entries
    INT32 nb_lengths = 2;
    UINT32 lod = 16;  // samples per Catmull-Rom segment
    FLOAT64 length = 0;
    INT32 type = TYPE_LINEAR;

    c_curve_3d() = default;
    ~c_curve_3d();
    c_curve_3d(const c_curve_3d&) = delete;
    c_curve_3d& operator=(const c_curve_3d&) = delete;

    // Control points. Open curve: 0 <= i < n. Looped: 1 .. n - 1 as they
    // are, any other i maps to ((i - 1) mod (n - 1)) + 1 (index 0 stands for
    // P[n-1], n for P[1]); with one point every index gives P[0]. Null after
    // "%s() no control points" or "%s() control points index %d don't exist".
    FLOAT32* get_control_point(INT32 i);
    // Copies the point there and sets dirty; nothing for a null point or an
    // index that does not designate one (same messages).
    void set_control_point(INT32 i, const FLOAT32* point);
    // Appends the point, or without one (0, 0, 0) for a first point, else the
    // last one moved by 0.1 in x and y. Sets dirty.
    void push_control_point_back(const FLOAT32* point);
    // A new point after index a, halfway between a and the point after it;
    // at or past the last pair it appends as push_control_point_back(null).
    void insert_control_point(INT32 a);
    // Drops point a (nothing for an index outside the points).
    void remove_control_point(INT32 a);
    // Room for n points, n in use, valid recomputed; with clear the points,
    // the control lengths and length are zeroed. Does not set dirty. False
    // (curve emptied) after "%s() can't allocate control points".
    bool realloc(INT32 n, bool clear);
    bool check_valid();

    // Settings: each sets dirty only when the value changes.
    void set_loop(bool flag);
    void set_lod(UINT32 samples);
    void set_type(INT32 kind);

    // With control points and dirty, compute_curve; else changed = false.
    void update();
    // Nothing unless dirty; no control points: no curve points, dirty kept.
    void compute_curve();
    void compute_curve_catmull();
    // Lengths over the curve points by the linear rule; the total length.
    FLOAT64 compute_length();
    // Room for m curve points; false (curve emptied) after "%s() can't
    // allocate points lod".
    bool alloc_curve(UINT32 m);

    // Point and unit direction (or zeros) at x, from the arrays as they are:
    // the caller checks valid and computes a dirty curve first. A type other
    // than linear or Catmull-Rom gives zeros.
    void get_point(FLOAT32* point_out, FLOAT32 x) const;
    void get_tangent(FLOAT32* direction_out, FLOAT32 x) const;
    void get_point_and_tangent(FLOAT32* point_out, FLOAT32* direction_out, FLOAT32 x) const;
    // x clamped to 0..1 and scaled by length; the curve-point interval lo..hi
    // that holds it (linear rule); x becomes the fraction inside it.
    bool find_segment(FLOAT32& x, INT32& lo, INT32& hi) const;
    // The curve points (computed first when dirty); null without control points.
    FLOAT32* get_curve_points();
    // Curve point min(i, m - 1) with i taken unsigned; null without curve points.
    const FLOAT32* get_curve_point(INT32 i) const;
    UINT32 get_curve_point_nb();

    // Control-point file: one line, x, y, z of each point as "%g,", then LF.
    // Save writes nothing without points and gives false when the file
    // can't be written. Load keeps the curve for a missing file, a "nil"
    // extension (any case) or a file that is not one line.
    bool save(C_PCHAR path) const;
    void load(C_PCHAR path);

    void clear();
    void clear_curve();
    void dealloc();
    void dealloc_curve();
    void dealloc_all();

private:
    void point_linear(FLOAT32* point, FLOAT32* direction, FLOAT32 x) const;
    void point_catmull(FLOAT32* point, FLOAT32* direction, FLOAT32 x) const;
    // The control point an index designates, without a message (null when none).
    const FLOAT32* mapped(INT32 i) const;
};
