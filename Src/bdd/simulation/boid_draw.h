#pragma once
// The boid module's coloured line list: consecutive pairs of vertices form
// the lines, each vertex with its colour, a colour sent only when it differs
// from the last colour sent by any immediate drawing helper. View thread,
// GL context current.
#include "base/types.h"

// points: count x 3 floats; colors: count x 4 floats.
void boid_draw_colored_lines(const FLOAT32* points, const FLOAT32* colors, INT32 count);
