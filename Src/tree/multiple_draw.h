#pragma once
// The multiple draw of a module's copies through the layer's multiple node:
// choosing the mode, its target and the placement for one draw, drawing one
// copy at a point or in a frame, and undoing what the draw pushed.
// multiple_draw_plug sets the module bases' multiple services. View thread.
#include "base/types.h"

class c_multiple;
class c_obj_ui;

// Resolves the mode and its target, pushes what the target needs, chooses
// the placement, resets the per-draw counters. True when the copies are to
// be drawn now; multiple_restore_context follows in every case.
bool multiple_pick_fn_for_align_then_draw(c_multiple* node);
void multiple_restore_context(c_multiple* node);
// What the copy at the node's running number draws in the modes that draw
// another object: the group ("LAYERS_PREV", "LAYERS_NAME", and "LAYERS" at
// that number), the module ("MODULE_NAME") or the layer ("LAYER" at that
// number); null when that copy draws none.
c_obj_ui* multiple_copy_target(const c_multiple* node);
// One copy at a point (the node's size and placement).
void multiple_point_then_draw(c_multiple* node, const FLOAT32* point);
// One copy in the frame of three vectors at a point.
void multiple_frame_then_draw(c_multiple* node, const FLOAT32* point, const FLOAT32* size, const FLOAT32* f1,
                              const FLOAT32* f2, const FLOAT32* f3);
// One copy centred on the current matrix's origin.
void multiple_draw_instance(c_multiple* node, const FLOAT32* size);
// The same with the axis given instead of the node's.
void multiple_draw_instance_axis(c_multiple* node, const FLOAT32* size, INT32 axe);

void multiple_draw_plug();
