#pragma once
// Switches of the fixed-function state through the GL layer's shadows
// (GOL::state_cache): each setter sends GL only when its shadow differs and,
// while a level of the attribute stack is open, records there the restore of
// the value it replaced. Also the switch-off of every texture unit. View
// thread only, with the GL context current.
#include "base/types.h"

namespace GOL {

// The capabilities kept as one shadow flag each.
enum state_switch : INT32 {
    SWITCH_BLEND = 0,
    SWITCH_DEPTH_TEST,
    SWITCH_ALPHA_TEST,
    SWITCH_SCISSOR_TEST,
    SWITCH_CULL_FACE,
    SWITCH_COLOR_LOGIC_OP,
    SWITCH_NB
};

// glEnable / glDisable of the capability when its shadow differs.
void set_switch(state_switch which, bool on);
// The shadow of the capability (false for a value outside the list).
bool get_switch(state_switch which);
// glColorMask when any of the four shadow flags differs.
void set_color_mask(bool red, bool green, bool blue, bool alpha);
// glDepthMask when the shadow differs; switching on needs depth_allow
// (nothing is sent without it).
void set_depth_write(bool on);
// glFrontFace (GL_CW or GL_CCW) when the shadow differs.
void set_front_face(UINT32 face);
// glPolygonMode of the front faces when the shadow differs; GL_LINE
// whatever is asked while line_force (the wire-frame switch) is on.
void set_polygon_mode_front(UINT32 mode);
// The culling in force as the records say it: 0 while GL_CULL_FACE is off,
// else the face last given to glCullFace (GL_FRONT or GL_BACK).
UINT32 cull_mode();
// After GL's own attribute stack (glPopAttrib) put back state behind the
// layer's back: the records of everything that stack restores (switches,
// blend factors, depth, sizes and smoothing, masks, polygon modes, culling,
// lights, logic operation, clip planes, the active texture unit and the
// fixed-function units' targets and coordinate generation) are read back
// from GL, so that the next switch sends exactly the calls that GL needs;
// the colour records are marked unknown (-1), so the next colour is sent.
void state_read_back();
// Every texture unit, from the last one used down to 0, made current with
// its 1D, 2D and 3D texturing off; each unit's record says no target. Unit 0
// is left current. Nothing is recorded on the attribute stack.
void texture_units_off();

}  // namespace GOL
