// The state switches of the GL layer (gol_state.h): capabilities, colour
// and depth write masks, front face, front polygon mode with their restore
// actions, and the texture units switched off. View thread only, with the
// GL context current.
#include "gol/core/gol_state.h"

#include <GL/gl.h>

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/tex/gol_texture.h"

namespace GOL {

namespace {

struct switch_rec {
    GLenum cap;
    bool state_cache_rec::*shadow;
};

const switch_rec switches[] = {
    {GL_BLEND, &state_cache_rec::blend},
    {GL_DEPTH_TEST, &state_cache_rec::depth_test},
    {GL_ALPHA_TEST, &state_cache_rec::alpha_test},
    {GL_SCISSOR_TEST, &state_cache_rec::scissor_test},
    {GL_CULL_FACE, &state_cache_rec::cull_face},
    {GL_COLOR_LOGIC_OP, &state_cache_rec::logic_op_on},
};
static_assert(sizeof(switches) / sizeof(switches[0]) == SWITCH_NB, "one row per switch");

bool valid(state_switch which)
{
    return which >= 0 && which < SWITCH_NB;
}

// The setters without recording: the restore actions run while the level
// being popped is still the current one, so they must not record again.
void apply_switch(state_switch which, bool on)
{
    bool& shadow = state_cache.*switches[which].shadow;
    if (shadow == on)
        return;
    if (on)
        qgl::glEnable(switches[which].cap);
    else
        qgl::glDisable(switches[which].cap);
    shadow = on;
}

void apply_color_mask(const bool mask[4])
{
    bool* shadow = state_cache.color_mask;
    if (shadow[0] == mask[0] && shadow[1] == mask[1] && shadow[2] == mask[2] && shadow[3] == mask[3])
        return;
    qgl::glColorMask(mask[0], mask[1], mask[2], mask[3]);
    for (int i = 0; i < 4; i++)
        shadow[i] = mask[i];
}

void apply_depth_write(bool on)
{
    if (state_cache.depth_mask == on || (on && !depth_allow))
        return;
    qgl::glDepthMask(on ? GL_TRUE : GL_FALSE);
    state_cache.depth_mask = on;
}

void apply_front_face(GLenum face)
{
    if (state_cache.front_face == face)
        return;
    qgl::glFrontFace(face);
    state_cache.front_face = face;
}

void apply_polygon_mode_front(GLenum mode)
{
    if (state_cache.polygon_mode_front == mode)
        return;
    qgl::glPolygonMode(GL_FRONT, mode);
    state_cache.polygon_mode_front = mode;
}

void restore_switch(INT32)
{
    const bool on = c_attrib_stack::take_arg_int() != 0;
    const INT32 which = c_attrib_stack::take_arg_int();
    if (valid(static_cast<state_switch>(which)))
        apply_switch(static_cast<state_switch>(which), on);
}

void restore_color_mask(INT32)
{
    bool mask[4];
    for (int i = 3; i >= 0; i--)
        mask[i] = c_attrib_stack::take_arg_int() != 0;
    apply_color_mask(mask);
}

void restore_depth_write(INT32)
{
    apply_depth_write(c_attrib_stack::take_arg_int() != 0);
}

void restore_front_face(INT32)
{
    apply_front_face(static_cast<GLenum>(c_attrib_stack::take_arg_int()));
}

void restore_polygon_mode_front(INT32)
{
    apply_polygon_mode_front(static_cast<GLenum>(c_attrib_stack::take_arg_int()));
}

}  // namespace

void set_switch(state_switch which, bool on)
{
    if (!valid(which) || state_cache.*switches[which].shadow == on)
        return;
    c_attrib_stack::add_arg_int(which);
    c_attrib_stack::add_arg_int(on ? 0 : 1);
    c_attrib_stack::add_action(&restore_switch);
    apply_switch(which, on);
}

bool get_switch(state_switch which)
{
    return valid(which) && state_cache.*switches[which].shadow;
}

void set_color_mask(bool red, bool green, bool blue, bool alpha)
{
    const bool mask[4] = {red, green, blue, alpha};
    const bool* shadow = state_cache.color_mask;
    if (shadow[0] == red && shadow[1] == green && shadow[2] == blue && shadow[3] == alpha)
        return;
    for (int i = 0; i < 4; i++)
        c_attrib_stack::add_arg_int(shadow[i] ? 1 : 0);
    c_attrib_stack::add_action(&restore_color_mask);
    apply_color_mask(mask);
}

void set_depth_write(bool on)
{
    if (state_cache.depth_mask == on || (on && !depth_allow))
        return;
    c_attrib_stack::add_arg_int(state_cache.depth_mask ? 1 : 0);
    c_attrib_stack::add_action(&restore_depth_write);
    apply_depth_write(on);
}

void set_front_face(UINT32 face)
{
    if (state_cache.front_face == face)
        return;
    c_attrib_stack::add_arg_int(static_cast<INT32>(state_cache.front_face));
    c_attrib_stack::add_action(&restore_front_face);
    apply_front_face(face);
}

void set_polygon_mode_front(UINT32 mode)
{
    if (line_force)
        mode = GL_LINE;
    if (state_cache.polygon_mode_front == mode)
        return;
    c_attrib_stack::add_arg_int(static_cast<INT32>(state_cache.polygon_mode_front));
    c_attrib_stack::add_action(&restore_polygon_mode_front);
    apply_polygon_mode_front(mode);
}

void texture_units_off()
{
    const bool fixed = !is_core_profile();
    INT32 last = texture_unit_nb_used < TEXTURE_UNIT_RECORD_NB ? texture_unit_nb_used : TEXTURE_UNIT_RECORD_NB;
    if (last < 1)
        last = 1;
    for (INT32 unit = last - 1; unit >= 0; unit--) {
        texture_unit_state& rec = texture_unit_states[unit];
        // Units past the samplers the context has are not asked for.
        if (unit == 0 || unit < texture_sampler_nb_max)
            activate_texture_unit(unit);
        if (fixed && texture_unit_cur == &rec) {
            qgl::glDisable(GL_TEXTURE_1D);
            qgl::glDisable(GL_TEXTURE_2D);
            qgl::glDisable(GL_TEXTURE_3D);
        }
        rec.enabled = TEXTURE_TARGET_NONE;
    }
}

}  // namespace GOL
