#pragma once
// The Utah teapot drawn as filled GL evaluator meshes. View thread, GL
// context current.
#include "base/types.h"

// The teapot at position, scaled by size / 4 per axis, its lid up along y,
// each patch evaluated on a grid x grid mesh with texture coordinates.
// Leaves the evaluator maps defined and GL_AUTO_NORMAL, GL_MAP2_VERTEX_3 and
// GL_MAP2_TEXTURE_COORD_2 disabled.
void draw_teapot(const FLOAT32* position, const FLOAT32* size, INT32 grid);
