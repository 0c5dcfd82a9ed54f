#pragma once
// Small routines shared by the point, particle and voxel modules: the
// particles' depth sort, the three-component blend of the voxel renderers
// and the component-wise product of four-float vectors. View thread, or any
// thread that owns the data.
#include <vector>

#include "base/types.h"

// The particle module's sort orders ("sort_render").
enum particle_sort : INT32 {
    PARTICLE_SORT_NO = 0,
    PARTICLE_SORT_DEPTH = 1,                   // depth, descending
    PARTICLE_SORT_DEPTH_FRONT_TO_BACK = 2,     // depth, ascending
    PARTICLE_SORT_DISTANCE = 3,                // squared distance to the camera, descending
    PARTICLE_SORT_DISTANCE_FRONT_TO_BACK = 4,  // the same, ascending
};

// Sorts order (indices into positions, three floats a particle) by the key
// of mode: the depth is position . (depth_row[0..2]) + depth_row[3] (the
// view matrix's depth row with its translation), the distance the squared
// distance to camera. sort_min takes the first particle's key and sort_max
// the last one's (with descending orders sort_min holds the largest).
// Runs in parallel when the process-wide switch is on. False (nothing
// touched) for mode 0, an unknown mode or an empty list.
bool particle_depth_sort(INT32 mode, const FLOAT32* positions, std::vector<INT32>& order, const FLOAT32* depth_row,
                         const FLOAT32* camera, FLOAT32* sort_min, FLOAT32* sort_max);

// p = a.p + b.q over x, y, z, each component one fused multiply-add.
void point_blend(FLOAT32* p, FLOAT32 a, const FLOAT32* q, FLOAT32 b);

// result = (u.x v.x, u.y v.y, u.z v.z, u.w v.w).
void vec4_mul(FLOAT32* result, const FLOAT32* u, const FLOAT32* v);
