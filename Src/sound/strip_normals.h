#pragma once
// The normals of one row of a grid of points from its neighbour rows: the
// normal of a point is the normalised cross product of the difference
// along the row (next point minus previous point) and the difference
// across rows (previous row minus next row). Any thread (pure).
#include "base/types.h"

// count xyz normals into out; an open row's end points use the row's first
// or last difference, a closed one wraps; a zero cross product gives a zero
// normal.
void strip_normals(FLOAT32* out, const FLOAT32* next_row, const FLOAT32* row, const FLOAT32* prev_row, INT32 count,
                   bool closed);
