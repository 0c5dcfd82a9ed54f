#pragma once
// Small helpers beside the texture and render-state code: the restore
// actions of the render node (pushed on the GL attribute stack), an in-place
// component-wise product of three-float vectors, and a line-strip draw of a
// three-float point array. View thread only, with the GL context current.
#include "base/types.h"

namespace GOL {

// Set while the GL layer forces filled polygons: the polygon-mode restores
// then restore GL_FILL whatever was saved. Off at start.
extern bool polygon_fill_force;

// Restore actions (GOL::c_attrib_stack::restore_fn), each taking its saved
// values back from the attribute stack.
// Polygon mode of both faces: one saved mode.
void restore_polygon_mode(INT32 position);
// Front then back polygon modes: two saved modes, the front one taken first.
void restore_polygon_mode_front_back(INT32 position);
// Face culling: one saved value, the cull face (0: culling off).
void restore_cull_face(INT32 position);

// Records a restore action with its saved values in the attribute stack.
void push_restore_polygon_mode(UINT32 mode);
void push_restore_polygon_mode_front_back(UINT32 front, UINT32 back);
void push_restore_cull_face(UINT32 face);

// A line strip through `count` points of three floats (nothing for a count
// of 0 or less): one array draw with vertex_call_avoid, else one vertex call
// a point.
void draw_line_strip(const FLOAT32* points, INT32 count);

}  // namespace GOL

// vector.xyz *= factor.xyz, in place.
void vec3_mul(FLOAT32* vector, const FLOAT32* factor);
