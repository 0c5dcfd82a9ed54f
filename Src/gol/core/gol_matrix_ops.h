#pragma once
// The GL matrix operations that keep the GL layer's shadow of the current
// matrix in step: each sends its GL call and multiplies the shadow matrix
// of the current mode on the right by the same matrix. View thread only,
// with the GL context current.
#include "base/types.h"

namespace GOL {

// glRotatef (degrees, about the axis, normalised like GL does); a turn of
// exactly 0 degrees is skipped, GL call and shadow alike.
void rotatef(FLOAT32 degrees, FLOAT32 x, FLOAT32 y, FLOAT32 z);
void translatef(FLOAT32 x, FLOAT32 y, FLOAT32 z);
void scalef(FLOAT32 x, FLOAT32 y, FLOAT32 z);
// shadow = shadow x m (both column-major 4 x 4), no GL call.
void matrix_mult_right(FLOAT32* shadow, const FLOAT32* m);

}  // namespace GOL
