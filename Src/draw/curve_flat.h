#pragma once
// c_curve_flat: a closed planar outline (centre, plane normal, points with
// texture coordinates) drawn as an outline, a polygon, its normal and its
// point normals; c_circle: the outline made as an ellipse or an arc of one,
// optionally modulated by two periodic radial terms (spirograph), texture
// coordinates from the current mapping node's rectangle. Owners call
// c_circle::update once a frame before drawing. View thread only.
#include <cstdio>

#include "base/types.h"
#include "draw/draw_context.h"
#include "draw/points.h"

class c_curve_flat {
public:
    bool points_dirty = true;  // c_circle::update recomputes the points
    FLOAT32 centre[3] = {0, 0, 0};
    FLOAT32 normal[3] = {0, 0, 0};
    draw_map_cache map_cache;  // the mapping node as last compared
    FLOAT32 centre_uv[2] = {0, 0};
    c_points_uv outline;  // count points; current drawn, uv their coordinates

    c_curve_flat() = default;
    virtual ~c_curve_flat() = default;
    c_curve_flat(const c_curve_flat&) = delete;
    c_curve_flat& operator=(const c_curve_flat&) = delete;

    // One GL line batch: each point of current to point + length x normal.
    virtual void draw_normals(FLOAT32 length);
    // One GL line from centre to centre + length x normal.
    virtual void draw_axis(FLOAT32 length);
    // GL_POLYGON: the normal, then every point (its texture coordinate first
    // while the mapping node sends implicit coordinates).
    void draw_polygon();
    // The normal, then the points as a line strip (open) or a loop.
    void draw_outline(bool open);
    // "v %f %f %f\n" per point of current.
    void export_obj(FILE* file) const;
};

class c_circle : public c_curve_flat {
public:
    FLOAT32 radius_x = 0.5f, radius_y = 0.5f;
    FLOAT32 offset_x = 0, offset_y = 0;  // added to the radial terms
    bool spirograph = false;
    bool direct = false;  // positions in the plane across z through the centre
    FLOAT32 radius_1 = 0, freq_1 = 0, radius_2 = 0, freq_2 = 0;  // spirograph terms
    FLOAT32* sin_cos = nullptr;  // (cos, sin) of each point's angle
    INT32 sin_cos_nb = 0;        // points the table was made for
    FLOAT32 angle_offset = 0;    // turns
    FLOAT32 arc = 1;             // turns
    bool symmetry = false;
    bool uv_dirty = true;

    c_circle() = default;
    ~c_circle() override;

    // The angle table for outline's count points; sets uv_dirty and
    // points_dirty. False (no table) when it cannot be had.
    bool alloc_sin_cos();
    void dealloc_sin_cos();
    // Rebuilds the angles and texture coordinates, then the positions, as
    // the dirty flags, the spirograph switch and the mapping node ask. Until
    // the table exists nothing changes and uv_dirty stays set.
    void update();
    // GL_TRIANGLE_FAN: the normal, the centre, every point and the first
    // point again (with texture coordinates while the mapping node sends
    // implicit ones).
    void draw_fill();

private:
    void build_table();
    void build_positions();
};
