#pragma once
// 4x4 transformation matrices (GL column-major, element (row i, column j) at
// 4j + i) built from a translation, three rotation angles and a scale, as
// T * Ry * Rx * Rz * S. The scene-import and mesh modules turn node
// transforms into GL matrices with them. Pure functions, any thread.
#include "base/types.h"

// Angles in radians.
void matrix_from_trs(FLOAT32 out[16], const FLOAT32 translation[3], const FLOAT32 rotation[3],
                     const FLOAT32 scale[3]);
// Angles in degrees.
void matrix_from_trs_deg(FLOAT32 out[16], const FLOAT32 translation[3], const FLOAT32 rotation_deg[3],
                         const FLOAT32 scale[3]);
