#pragma once
// The Utah teapot as a table of bicubic Bezier patches: 10 patches (rim, two
// of body, two of lid, bottom, two of handle, two of spout), each 16 indices
// into 127 control points (x, y, z; z up). Read-only, any thread.
#include "base/types.h"

constexpr INT32 TEAPOT_PATCH_NB = 10;
constexpr INT32 TEAPOT_POINT_NB = 127;
extern const INT32 teapot_patches[TEAPOT_PATCH_NB][16];
extern const FLOAT32 teapot_points[TEAPOT_POINT_NB][3];
