#pragma once
// Solid shapes drawn with immediate GL calls in the current model-view
// space: the box between two corners and the flat triangle. View thread,
// GL context current.
#include "base/types.h"

// The solid box between two corners: six quads with their outward normals
// and texture coordinates 0 .. 1 on each face.
void draw_box(const FLOAT32* corner_a, const FLOAT32* corner_b);
// One triangle with its face normal (the normalised (b - a) x (c - a)).
void draw_flat_triangle(const FLOAT32* a, const FLOAT32* b, const FLOAT32* c);
