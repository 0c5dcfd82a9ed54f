// The cached depth function and RGB colour, the plain state and the
// recorded state changes of the attribute stack (gol_record.h). View thread,
// GL context current.
#include "gol/core/gol_record.h"

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"

namespace GOL {

namespace {

void enable_cap(GLenum cap, bool on)
{
    if (on)
        qgl::glEnable(cap);
    else
        qgl::glDisable(cap);
}

// The restore functions are the actions that the record functions below put on the attribute
// stack. Each takes back exactly the arguments its recorder added, then sets cache and GL together
// so that later comparisons with the cache stay valid.
void restore_line_smooth(INT32)
{
    const bool on = c_attrib_stack::take_arg_int() != 0;
    state_cache.line_smooth = on;
    enable_cap(GL_LINE_SMOOTH, on);
}

void restore_depth_test(INT32)
{
    const bool on = c_attrib_stack::take_arg_int() != 0;
    state_cache.depth_test = on;
    enable_cap(GL_DEPTH_TEST, on);
}

void restore_depth_mask(INT32)
{
    const bool on = c_attrib_stack::take_arg_int() != 0;
    state_cache.depth_mask = on;
    qgl::glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void restore_depth_func(INT32)
{
    const GLenum func = static_cast<GLenum>(c_attrib_stack::take_arg_int());
    state_cache.depth_func = func;
    qgl::glDepthFunc(func);
}

// Takes no argument: record_fog_off records this action only when fog was on, so restoring means
// switching it on.
void restore_fog(INT32)
{
    state_cache.fog_on = true;
    qgl::glEnable(GL_FOG);
}

void restore_blend_func(INT32)
{
    // Arguments come back in reverse order: record_blend_func adds the source and then the
    // destination, so the destination is taken first. Changing one side alone would swap the two
    // factors.
    const GLenum dst = static_cast<GLenum>(c_attrib_stack::take_arg_int());
    const GLenum src = static_cast<GLenum>(c_attrib_stack::take_arg_int());
    qgl::glBlendFunc(src, dst);
    state_cache.blend_src = src;
    state_cache.blend_dst = dst;
}

}  // namespace

void set_depth_func(UINT32 func)
{
    // The cache stands in for a GL query, so a glDepthFunc sent elsewhere without updating it
    // could make this skip a needed call. Nothing is recorded here, so a pop does not undo this
    // change on its own account.
    if (!depth_allow || state_cache.depth_func == func)
        return;
    state_cache.depth_func = func;
    qgl::glDepthFunc(func);
}

void set_color_rgb(FLOAT32 red, FLOAT32 green, FLOAT32 blue)
{
    if (red == color_shadow[0] && green == color_shadow[1] && blue == color_shadow[2])
        return;
    color_shadow[0] = red;
    color_shadow[1] = green;
    color_shadow[2] = blue;
    qgl::glColor3fv(color_shadow);
}

void push_plain_state()
{
    // The level's push unbinds the program and switches texturing off; its
    // pop rebinds the program.
    c_attrib_stack::push();
}

// Must pair with push_plain_state, since changes recorded in between belong to the level that this
// pop ends.
void pop_plain_state()
{
    c_attrib_stack::pop();
}

void record_line_smooth(bool on)
{
    // Asking for smoothing while line_smooth_allow is off counts as asking for off, so the call
    // can switch off smoothing that is on, and records that change.
    on = on && line_smooth_allow;
    if (state_cache.line_smooth == on)
        return;
    // The old value must be added before the cache is overwritten, otherwise the restore would get
    // the new one.
    c_attrib_stack::add_arg_int(state_cache.line_smooth ? 1 : 0);
    c_attrib_stack::add_action(restore_line_smooth);
    state_cache.line_smooth = on;
    enable_cap(GL_LINE_SMOOTH, on);
}

void record_depth_test_on()
{
    if (!depth_allow || state_cache.depth_test)
        return;
    // The early return leaves only the case where the test was off, so the old value is always 0.
    c_attrib_stack::add_arg_int(0);
    c_attrib_stack::add_action(restore_depth_test);
    state_cache.depth_test = true;
    qgl::glEnable(GL_DEPTH_TEST);
}

void record_depth_mask_on()
{
    if (!depth_allow || state_cache.depth_mask)
        return;
    c_attrib_stack::add_arg_int(0);
    c_attrib_stack::add_action(restore_depth_mask);
    state_cache.depth_mask = true;
    qgl::glDepthMask(GL_TRUE);
}

void record_depth_func(UINT32 func)
{
    if (!depth_allow || state_cache.depth_func == func)
        return;
    c_attrib_stack::add_arg_int(static_cast<INT32>(state_cache.depth_func));
    c_attrib_stack::add_action(restore_depth_func);
    state_cache.depth_func = func;
    qgl::glDepthFunc(func);
}

void record_fog_off()
{
    if (!state_cache.fog_on)
        return;
    c_attrib_stack::add_action(restore_fog);
    state_cache.fog_on = false;
    qgl::glDisable(GL_FOG);
}

void record_blend_func(UINT32 src, UINT32 dst)
{
    // The old factors are read from GL, not from the cache. The starting values are GL's own
    // defaults and remain if a query writes nothing.
    GLint old_src = GL_ONE, old_dst = GL_ZERO;
    qgl::glGetIntegerv(GL_BLEND_SRC, &old_src);
    qgl::glGetIntegerv(GL_BLEND_DST, &old_dst);
    if (static_cast<UINT32>(old_src) == src && static_cast<UINT32>(old_dst) == dst)
        return;
    c_attrib_stack::add_arg_int(old_src);
    c_attrib_stack::add_arg_int(old_dst);
    c_attrib_stack::add_action(restore_blend_func);
    qgl::glBlendFunc(src, dst);
    state_cache.blend_src = src;
    state_cache.blend_dst = dst;
}

}  // namespace GOL
