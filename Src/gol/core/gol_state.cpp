// The state switches of the GL layer (gol_state.h): capabilities, colour
// and depth write masks, front face, front polygon mode with their restore
// actions, the culling in force, the records read back after GL's own
// attribute stack, and the texture units switched off. View thread only,
// with the GL context current.
#include "gol/core/gol_state.h"

#include <GL/gl.h>

#include "gol/core/color_cache.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"

namespace GOL {

namespace {

// Turns GL switches, write masks and polygon settings on and off through state_cache, so that a
// request equal to its shadow costs no GL call. A public setter first puts the old value and a
// restore action on c_attrib_stack, then calls the private apply function, which sends the call
// and updates the shadow. When a level is popped, the restore action takes the value back and goes
// through the same apply function. state_read_back works the other way and refills the shadows
// from GL. texture_units_off writes the unit records directly and records no restore.
struct switch_rec {
    GLenum cap;
    bool state_cache_rec::*shadow;
};

// Indexed directly by state_switch, so the rows must stand in the order of the enum. The assertion
// below checks the number of rows, not their order: two swapped rows would still compile and
// switch the wrong capability.
const switch_rec switches[] = {
    {GL_BLEND, &state_cache_rec::blend},
    {GL_DEPTH_TEST, &state_cache_rec::depth_test},
    {GL_ALPHA_TEST, &state_cache_rec::alpha_test},
    {GL_SCISSOR_TEST, &state_cache_rec::scissor_test},
    {GL_CULL_FACE, &state_cache_rec::cull_face},
    {GL_COLOR_LOGIC_OP, &state_cache_rec::logic_op_on},
};
static_assert(sizeof(switches) / sizeof(switches[0]) == SWITCH_NB, "one row per switch");

// The enum is based on INT32 and can hold numbers outside the list, so this guards each index into
// switches that comes from a caller or from the stack. SWITCH_NB itself is refused.
bool valid(state_switch which)
{
    return which >= 0 && which < SWITCH_NB;
}

// The setters without recording: the restore actions run while the level
// being popped is still the current one, so they must not record again.
void apply_switch(state_switch which, bool on)
{
    // A reference into state_cache through the member pointer of the row, so the assignment at the
    // end updates the shadow itself.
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
    // One glColorMask call carries four flags, so a single differing channel sends the whole set.
    if (shadow[0] == mask[0] && shadow[1] == mask[1] && shadow[2] == mask[2] && shadow[3] == mask[3])
        return;
    qgl::glColorMask(mask[0], mask[1], mask[2], mask[3]);
    for (int i = 0; i < 4; i++)
        shadow[i] = mask[i];
}

void apply_depth_write(bool on)
{
    // Switching on without depth_allow leaves the shadow false as well, so the record still agrees
    // with GL and a later request can go through once depth_allow is set.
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
    // Sends GL_FRONT alone; the back mode has its own shadow and is untouched here.
    qgl::glPolygonMode(GL_FRONT, mode);
    state_cache.polygon_mode_front = mode;
}

void restore_switch(INT32)
{
    // Arguments come back last in, first out: set_switch adds the capability and then the value,
    // so the value is taken first.
    const bool on = c_attrib_stack::take_arg_int() != 0;
    const INT32 which = c_attrib_stack::take_arg_int();
    if (valid(static_cast<state_switch>(which)))
        apply_switch(static_cast<state_switch>(which), on);
}

void restore_color_mask(INT32)
{
    bool mask[4];
    // Runs from 3 down to 0 because set_color_mask added the channels from 0 up. With an old mask
    // of 1, 1, 1, 0 the first argument taken is 0 and belongs to alpha.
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
    // Goes past the line_force test of the public setter: the mode recorded earlier is put back as
    // it was.
    apply_polygon_mode_front(static_cast<GLenum>(c_attrib_stack::take_arg_int()));
}

}  // namespace

void set_switch(state_switch which, bool on)
{
    // The range test must come first, as the shadow lookup indexes the table. A request equal to
    // the shadow returns before anything is recorded, so the stack holds real changes.
    if (!valid(which) || state_cache.*switches[which].shadow == on)
        return;
    c_attrib_stack::add_arg_int(which);
    // The old value is known without reading it: the shadow differs from the request here, so it
    // is the opposite. Switching on records 0, switching off records 1.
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
    // Repeats the test of apply_depth_write so that a request which would send nothing leaves no
    // restore action behind.
    if (state_cache.depth_mask == on || (on && !depth_allow))
        return;
    // Has to be read before apply_depth_write overwrites the shadow.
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
    // The mode is replaced before the comparison, so under line_force a request for GL_FILL while
    // the shadow already says GL_LINE sends and records nothing.
    if (line_force)
        mode = GL_LINE;
    if (state_cache.polygon_mode_front == mode)
        return;
    c_attrib_stack::add_arg_int(static_cast<INT32>(state_cache.polygon_mode_front));
    c_attrib_stack::add_action(&restore_polygon_mode_front);
    apply_polygon_mode_front(mode);
}

// 0 can stand for no culling because it equals none of GL's face names.
UINT32 cull_mode()
{
    return state_cache.cull_face ? state_cache.cull_face_mode : 0;
}

namespace {

bool is_on(GLenum cap)
{
    return qgl::glIsEnabled(cap) == GL_TRUE;
}

// Has room for one integer, so it must not be used for names that answer several, such as
// GL_POLYGON_MODE. If GL rejects the name, the result is the 0 set beforehand.
GLenum read_enum(GLenum name)
{
    GLint value = 0;
    qgl::glGetIntegerv(name, &value);
    return static_cast<GLenum>(value);
}

FLOAT32 read_float(GLenum name)
{
    GLfloat value = 0;
    qgl::glGetFloatv(name, &value);
    return value;
}

// The enabled-target code of the active unit: the highest target on wins,
// as it does for GL's texturing.
INT32 read_texture_target()
{
    // Asked from 3D down, so with both 2D and 3D enabled the answer is 3D.
    if (is_on(GL_TEXTURE_3D))
        return TEXTURE_TARGET_3D;
    if (is_on(GL_TEXTURE_2D))
        return TEXTURE_TARGET_2D;
    if (is_on(GL_TEXTURE_1D))
        return TEXTURE_TARGET_1D;
    return TEXTURE_TARGET_NONE;
}

}  // namespace

// Overwrites the shadows without sending state changes, apart from moving the active texture unit
// during the walk and setting it back. Each query may make the driver wait, so it suits the moment
// after a glPopAttrib rather than each drawing.
void state_read_back()
{
    state_cache_rec& s = state_cache;
    for (const switch_rec& row : switches)
        s.*row.shadow = is_on(row.cap);
    s.depth_func = read_enum(GL_DEPTH_FUNC);
    GLboolean depth_mask = GL_TRUE;
    qgl::glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    s.depth_mask = depth_mask == GL_TRUE;
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    qgl::glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; i++)
        s.color_mask[i] = mask[i] == GL_TRUE;
    s.blend_src = read_enum(GL_BLEND_SRC_RGB);
    s.blend_dst = read_enum(GL_BLEND_DST_RGB);
    // A separate alpha pair is no pair of glBlendFunc: the next one is sent.
    if (read_enum(GL_BLEND_SRC_ALPHA) != s.blend_src || read_enum(GL_BLEND_DST_ALPHA) != s.blend_dst)
        forget_blend_func();
    s.dither = is_on(GL_DITHER);
    s.point_smooth = is_on(GL_POINT_SMOOTH);
    s.line_smooth = is_on(GL_LINE_SMOOTH);
    s.polygon_smooth = is_on(GL_POLYGON_SMOOTH);
    s.point_size = read_float(GL_POINT_SIZE);
    s.line_width = read_float(GL_LINE_WIDTH);
    s.stencil_test = is_on(GL_STENCIL_TEST);
    s.logic_op = read_enum(GL_LOGIC_OP_MODE);
    GLint modes[2] = {GL_FILL, GL_FILL};
    // GL_POLYGON_MODE answers two values, front then back, hence the array.
    qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
    s.polygon_mode_front = static_cast<GLenum>(modes[0]);
    s.polygon_mode_back = static_cast<GLenum>(modes[1]);
    s.front_face = read_enum(GL_FRONT_FACE);
    s.cull_face_mode = read_enum(GL_CULL_FACE_MODE);
    for (int i = 0; i < 6; i++)
        s.clip_planes[i] = is_on(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
    // The lights, fog, colour material and fixed-function units below do not exist in a core
    // context, where asking for them would raise GL errors.
    if (is_core_profile())
        return;
    s.lighting = is_on(GL_LIGHTING);
    for (int i = 0; i < LIGHT_NB_DRIVEN; i++)
        s.lights[i] = is_on(static_cast<GLenum>(GL_LIGHT0 + i)) ? 1 : 0;
    s.fog_on = is_on(GL_FOG);
    s.color_material_on = is_on(GL_COLOR_MATERIAL);
    // Face and mode are marked unknown instead of queried, so the next colour material request is
    // sent.
    s.color_material_face = COLOR_MATERIAL_UNKNOWN;
    s.color_material_mode = COLOR_MATERIAL_UNKNOWN;
    // The current colour is not asked of GL (a query can leave Mesa's next
    // glColor3fv keeping the old alpha): both colour records take their
    // start value, which no colour setter skips.
    for (int i = 0; i < 4; i++)
        color_shadow[i] = gl_color_cache[i] = -1.0f;
    // The fixed-function units, each made active in turn, then the unit GL
    // holds as active becomes the current record.
    const INT32 active = static_cast<INT32>(read_enum(GL_ACTIVE_TEXTURE)) - GL_TEXTURE0;
    // The count of units in use may exceed the record table, so the walk stops at the smaller of
    // the two.
    const INT32 units = texture_unit_nb_used < TEXTURE_UNIT_RECORD_NB ? texture_unit_nb_used : TEXTURE_UNIT_RECORD_NB;
    for (INT32 unit = 0; unit < units; unit++) {
        // The enable, coordinate generation and environment queries below answer for GL's active
        // unit, so it must be switched before each record is filled.
        qgl::glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        texture_unit_state& rec = texture_unit_states[unit];
        rec.enabled = read_texture_target();
        rec.gen_s = is_on(GL_TEXTURE_GEN_S) ? 1 : 0;
        rec.gen_t = is_on(GL_TEXTURE_GEN_T) ? 1 : 0;
        rec.gen_r = is_on(GL_TEXTURE_GEN_R) ? 1 : 0;
        rec.gen_q = is_on(GL_TEXTURE_GEN_Q) ? 1 : 0;
        GLint env = 0;
        qgl::glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        rec.env_mode = env;
    }
    // The active unit was saved as an index, for example GL_TEXTURE2 gives 2, and is used when it
    // has a record. GL and texture_unit_cur are set together so that they name the same unit.
    if (active >= 0 && active < TEXTURE_UNIT_RECORD_NB) {
        qgl::glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + active));
        texture_unit_cur = &texture_unit_states[active];
    }
}

void texture_units_off()
{
    const bool fixed = !is_core_profile();
    INT32 last = texture_unit_nb_used < TEXTURE_UNIT_RECORD_NB ? texture_unit_nb_used : TEXTURE_UNIT_RECORD_NB;
    // Unit 0 is handled even when no unit counts as used.
    if (last < 1)
        last = 1;
    // Going downwards makes unit 0 the last one activated.
    for (INT32 unit = last - 1; unit >= 0; unit--) {
        texture_unit_state& rec = texture_unit_states[unit];
        // Units past the samplers the context has are not asked for.
        if (unit == 0 || unit < texture_sampler_nb_max)
            activate_texture_unit(unit);
        // activate_texture_unit can be refused or skipped, and texture_unit_cur then still points
        // to another unit. Without this test the disables would reach that other unit.
        if (fixed && texture_unit_cur == &rec) {
            qgl::glDisable(GL_TEXTURE_1D);
            qgl::glDisable(GL_TEXTURE_2D);
            qgl::glDisable(GL_TEXTURE_3D);
        }
        rec.enabled = TEXTURE_TARGET_NONE;
    }
}

}  // namespace GOL
