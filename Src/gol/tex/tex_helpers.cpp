// The render node's restore actions, a product of three-float vectors and a
// line-strip draw of a point array. View thread only, with the GL context
// current.
#include "gol/tex/tex_helpers.h"

#include <GL/gl.h>

#include "base/vec.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"

namespace GOL {

// Puts saved render state back when the attribute stack unwinds, and draws line strips. Each push
// function stores its values as integer arguments, then the action; the matching restore takes
// them back in reverse order, so the two must change together. The restores compare with
// state_cache to skip GL calls and then update it, so the cache must agree with the context
// beforehand.
bool polygon_fill_force = false;

namespace {

GLenum saved_mode()
{
    // The argument is taken even when fill is forced; leaving it would shift the values read by
    // the next restore action.
    GLenum mode = static_cast<GLenum>(c_attrib_stack::take_arg_int());
    return polygon_fill_force ? static_cast<GLenum>(GL_FILL) : mode;
}

}  // namespace

void restore_polygon_mode(INT32)
{
    GLenum mode = saved_mode();
    if (state_cache.polygon_mode_front != mode || state_cache.polygon_mode_back != mode)
        qgl::glPolygonMode(GL_FRONT_AND_BACK, mode);
    state_cache.polygon_mode_front = mode;
    state_cache.polygon_mode_back = mode;
}

void restore_polygon_mode_front_back(INT32)
{
    GLenum front = saved_mode();
    GLenum back = saved_mode();
    if (state_cache.polygon_mode_front != front)
        qgl::glPolygonMode(GL_FRONT, front);
    qgl::glPolygonMode(GL_BACK, back);
    state_cache.polygon_mode_front = front;
    state_cache.polygon_mode_back = back;
}

void restore_cull_face(INT32)
{
    GLenum face = static_cast<GLenum>(c_attrib_stack::take_arg_int());
    // Culling off reads as 0, the same code a saved "off" uses, whatever mode is still cached.
    GLenum cached = state_cache.cull_face ? state_cache.cull_face_mode : 0;
    if (face == cached)
        return;
    if (face != 0) {
        if (!state_cache.cull_face)
            qgl::glEnable(GL_CULL_FACE);
        if (state_cache.cull_face_mode != face)
            qgl::glCullFace(face);
        state_cache.cull_face = true;
        state_cache.cull_face_mode = face;
    } else {
        if (state_cache.cull_face)
            qgl::glDisable(GL_CULL_FACE);
        // cull_face_mode is kept, because GL keeps its mode while culling is off; enabling the
        // same face later then needs only glEnable.
        state_cache.cull_face = false;
    }
}

void push_restore_polygon_mode(UINT32 mode)
{
    c_attrib_stack::add_arg_int(static_cast<INT32>(mode));
    c_attrib_stack::add_action(restore_polygon_mode);
}

void push_restore_polygon_mode_front_back(UINT32 front, UINT32 back)
{
    // Back goes in first so that the restore, which takes the last value first, gets front and
    // then back.
    c_attrib_stack::add_arg_int(static_cast<INT32>(back));
    c_attrib_stack::add_arg_int(static_cast<INT32>(front));
    c_attrib_stack::add_action(restore_polygon_mode_front_back);
}

void push_restore_cull_face(UINT32 face)
{
    c_attrib_stack::add_arg_int(static_cast<INT32>(face));
    c_attrib_stack::add_action(restore_cull_face);
}

void draw_line_strip(const FLOAT32* points, INT32 count)
{
    if (count <= 0 || points == nullptr)
        return;
    if (vertex_call_avoid) {
        qgl::glVertexPointer(3, GL_FLOAT, 0, points);
        qgl::glDrawArrays(GL_LINE_STRIP, 0, count);
        return;
    }
    qgl::glBegin(GL_LINE_STRIP);
    // The index is widened before the multiplication by 3, so the offset cannot overflow 32 bits
    // on a huge count.
    for (INT32 i = 0; i < count; i++)
        qgl::glVertex3fv(points + 3 * static_cast<INT64>(i));
    qgl::glEnd();
}

}  // namespace GOL

void vec3_mul(FLOAT32* vector, const FLOAT32* factor)
{
    vec3_mul(vector, vector, factor);
}
