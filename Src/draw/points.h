#pragma once
// Point containers of modules, curves and deformers: c_points_3d (three
// arrays of xyz points in one aligned block), c_points_uv (with texture
// coordinates), c_points_1d (scalars, a one-line number file), and the
// width x height arrays c_point3d_marker and c_grid_point3d (a text file of
// rows, and the cell that holds a 2D point). They grow on demand and never
// shrink. Each belongs to one owner on one thread; nothing locks.
#include <cstdio>

#include "base/types.h"
#include "object/obj.h"

// The deformation field of the deformers: writes the field's result for
// count points of in into out and returns true while a field is present and
// active; false (or a null hook) means no field. Set by the deformers at
// start.
extern bool (*points_field_get)(FLOAT32* out, const FLOAT32* in, INT32 count);

class c_points_3d : public c_obj {
public:
    INT32 count = 0;      // points in use
    INT32 capacity = 0;   // points the block holds
    FLOAT32* first = nullptr;    // the block: 9 x capacity floats, first array at its start
    FLOAT32* second = nullptr;   // 3 x count floats after first
    FLOAT32* third = nullptr;    // 6 x count floats after first
    FLOAT32* current = nullptr;  // the array the owner draws: first, or second under a field

    c_points_3d() = default;
    ~c_points_3d() override;
    c_points_3d(const c_points_3d&) = delete;
    c_points_3d& operator=(const c_points_3d&) = delete;

    // n points in use, growing the block when it holds fewer (first's
    // contents kept; second and third placed for n). False after "can't
    // allocate points", the container then empty.
    virtual bool alloc(INT32 n);
    virtual void dealloc();
    // Under an active field, second takes the field's result for first and
    // becomes current; otherwise current is first.
    void apply_field();
    // "v %f %f %f\n" per point of current.
    void export_obj(FILE* file) const;
};

class c_points_uv : public c_points_3d {
public:
    FLOAT32* uv = nullptr;  // 2 floats a point

    ~c_points_uv() override;
    // As c_points_3d, then uv sized for n on every call; on any failure both
    // arrays are freed and the result is false.
    bool alloc(INT32 n) override;
    void dealloc() override;
};

class c_points_1d : public c_obj {
public:
    INT32 count = 0;
    FLOAT32* values = nullptr;

    c_points_1d() = default;
    ~c_points_1d() override;
    c_points_1d(const c_points_1d&) = delete;
    c_points_1d& operator=(const c_points_1d&) = delete;

    // n values (n = count: at once; 0 frees). False after "can't allocate %d
    // points 1d", the list then empty.
    virtual bool alloc(INT32 n);
    virtual void dealloc();
    // A file of exactly one line of c numbers gives c values; a missing file,
    // a "nil" extension (any case) or any other line count empties the list.
    // A failed growth empties it and reads nothing.
    void load(C_PCHAR name);
    // The values as one line of "%g,".
    void save(C_PCHAR name) const;
    // For increasing values, the fractional index of x between the first
    // pair that holds it (v[i-1] <= x < v[i]); x itself when none does.
    FLOAT32 locate(FLOAT32 x) const;
};

class c_point3d_marker : public c_obj {
public:
    INT32 width = 0, height = 0;
    FLOAT32* points = nullptr;  // 3 floats a point, aligned
    UINT8* extra = nullptr;     // 72 bytes a point, for the owner
    INT32 capacity = 0;         // floats of points

    c_point3d_marker() = default;
    ~c_point3d_marker() override;
    c_point3d_marker(const c_point3d_marker&) = delete;
    c_point3d_marker& operator=(const c_point3d_marker&) = delete;

    // width x height points (cleared when zero is set). False after "%s()
    // can't allocate points", the sizes then 0.
    virtual bool alloc(INT32 w, INT32 h, bool zero);
    virtual void dealloc();
};

class c_grid_point3d : public c_obj {
public:
    INT32 width = 0, height = 0;
    FLOAT32* points = nullptr;  // row-major, 3 floats a point, aligned on 32 bytes
    INT32 capacity = 0;         // floats

    c_grid_point3d() = default;
    ~c_grid_point3d() override;
    c_grid_point3d(const c_grid_point3d&) = delete;
    c_grid_point3d& operator=(const c_grid_point3d&) = delete;

    virtual bool alloc(INT32 w, INT32 h, bool zero);
    virtual void dealloc();
    // Takes the other's sizes (growing without clearing) and copies its
    // points. False after the allocation message.
    bool resize_like(const c_grid_point3d& other);
    // height rows of 3 x width numbers into or from points; the file
    // function's result (0 without points).
    INT32 load(C_PCHAR name);
    INT32 save(C_PCHAR name) const;
    // The (u, v) of the 2D point among the inner cells (the outer ring is a
    // margin), u and v 0..1 over the inner points; false with u = v = 0
    // when no cell holds it.
    bool locate(FLOAT32* u, FLOAT32* v, const FLOAT32* point) const;
};
