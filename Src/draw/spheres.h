#pragma once
// Spheres and ellipsoids: draw_sphere_at (diameters around a centre, chosen
// segment counts), draw_sphere_ui_at (12 x 12, poles on y, for interface
// markers) and draw_sphere (a diameter around the origin). With
// vertex_call_avoid on they keep their geometry in one shared indexed point
// set and recompute it only when their arguments change. Normals go with
// the layer's wants-normals flag, texture coordinates with its texture-unit
// flag (from the mapping node's rectangle). Angles in turns. View thread, GL
// context current.
#include "base/types.h"
#include "draw/guf.h"

// The shared geometry: point k = i (n + 1) + j for longitude i and latitude j.
extern c_guf_index sphere_grid;

// Which function computed the geometry in sphere_grid, and with what.
struct sphere_cache_rec {
    enum : INT32 { NONE = 0, AT = 1, UI = 2, SPHERE = 3 };
    INT32 owner = NONE;
    INT32 n = -1, count = -1;
    FLOAT32 size[3] = {0, 0, 0};
    FLOAT32 radius = 0;
    FLOAT32 centre[3] = {0, 0, 0};
    UINT32 computes = 0;  // full recomputations (trigonometry)
};
extern sphere_cache_rec sphere_cache;

// size: diameters along x, y, z; count longitude and n latitude segments.
void draw_sphere_at(const FLOAT32* size, const FLOAT32* centre, INT32 count, INT32 n);
// 12 x 12 segments, radius size.x / 2 around y, poles on y (size.y unused).
void draw_sphere_ui_at(const FLOAT32* size, const FLOAT32* centre);
// Nothing when count or n is below 2.
void draw_sphere(FLOAT32 diameter, INT32 count, INT32 n);
// (a + 1)(b + 1) texture coordinates from the mapping node's rectangle in
// the sphere's point order; nothing without a layer texture unit or for a
// negative a.
void sphere_uv_grid(FLOAT32* out, INT32 a, INT32 b);
// The rectangle's starts and the steps (end - start) / a and / b.
void sphere_uv_steps(FLOAT32* u_start, FLOAT32* v_start, FLOAT32* u_step, FLOAT32* v_step, INT32 a, INT32 b);
