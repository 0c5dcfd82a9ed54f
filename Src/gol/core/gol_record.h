#pragma once
// State setters that the drawing code uses beside the attribute stack: the
// cached depth function and RGB colour, the plain state (no program, no
// texturing, a new attribute-stack level) and the changes recorded on the
// current attribute-stack level so that its pop restores them. A change to
// the value already in effect records nothing. View thread, GL context
// current.
#include "base/types.h"

namespace GOL {

// glDepthFunc while depth_allow is on and the function differs from the
// cached one.
void set_depth_func(UINT32 func);
// glColor3fv when red, green or blue differs from the colour shadow (its
// alpha is left as it was).
void set_color_rgb(FLOAT32 red, FLOAT32 green, FLOAT32 blue);

// A new attribute-stack level with the shading program unbound and the
// texture units off; pop_plain_state pops it and rebinds the program.
void push_plain_state();
void pop_plain_state();

// Recorded on the current level (see above).
// Line smoothing: on only while line_smooth_allow is on.
void record_line_smooth(bool on);
// Depth test on / depth writes on / depth function, each while depth_allow
// is on.
void record_depth_test_on();
void record_depth_mask_on();
void record_depth_func(UINT32 func);
void record_fog_off();
void record_blend_func(UINT32 src, UINT32 dst);

}  // namespace GOL
