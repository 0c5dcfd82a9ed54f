// The GL frame buffer and render buffer objects, attach and detach, the
// completeness check and the binding cache. View thread only, with the GL
// context current.
#include "gol/core/fbo.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"

namespace GOL {

INT32 fbo_color_attachment_max = FBO_COLOR_ATTACHMENT_LIMIT;

// Limits the context's count to 0 .. 8: 32 becomes 8, 4 stays 4 and -1 becomes 0. The result
// bounds the loop of detach_all; the output table keeps its eight colour entries whatever the
// count.
void fbo_color_attachment_max_update()
{
    INT32 n = fbo_color_attachment_nb_max;
    if (n > FBO_COLOR_ATTACHMENT_LIMIT)
        n = FBO_COLOR_ATTACHMENT_LIMIT;
    if (n < 0)
        n = 0;
    fbo_color_attachment_max = n;
}

// Starts with no outputs, so a lookup made before the first fbo_outputs_reset already answers
// FBO_OUTPUT_NONE.
fbo_output_rec fbo_outputs = {
    {FBO_OUTPUT_NONE, FBO_OUTPUT_NONE, FBO_OUTPUT_NONE, FBO_OUTPUT_NONE, FBO_OUTPUT_NONE, FBO_OUTPUT_NONE,
     FBO_OUTPUT_NONE, FBO_OUTPUT_NONE},
    FBO_OUTPUT_NONE,
    FBO_OUTPUT_NONE,
};

void fbo_outputs_reset()
{
    for (INT32& slot : fbo_outputs.color)
        slot = FBO_OUTPUT_NONE;
    fbo_outputs.depth = FBO_OUTPUT_NONE;
    fbo_outputs.stencil = FBO_OUTPUT_NONE;
}

INT32 fbo_output_lookup(INT32 output)
{
    // Taking 0 and below first also keeps a negative number from indexing the array. Numbers 8 ..
    // 15 lie between the colours and depth, match no test and end as FBO_OUTPUT_NONE.
    if (output <= 0)
        return fbo_outputs.color[0];
    if (output < FBO_COLOR_ATTACHMENT_LIMIT)
        return fbo_outputs.color[output];
    if (output == FBO_OUTPUT_DEPTH)
        return fbo_outputs.depth;
    if (output == FBO_OUTPUT_STENCIL)
        return fbo_outputs.stencil;
    return FBO_OUTPUT_NONE;
}

// An index outside the table is reported and dropped, leaving the entries as they were. The slot
// value itself isn't checked.
void fbo_output_set_color(INT32 k, INT32 slot)
{
    if (k < 0 || k >= FBO_COLOR_ATTACHMENT_LIMIT) {
        debug_break("%s() colour output %d out of 0 .. %d", "GOL::fbo_output_set_color", k,
                    FBO_COLOR_ATTACHMENT_LIMIT - 1);
        return;
    }
    fbo_outputs.color[k] = slot;
}

void fbo_output_set_depth(INT32 slot)
{
    fbo_outputs.depth = slot;
}

// The skip relies on state_cache holding the true binding, so a direct glBindRenderbuffer
// elsewhere would make a later call here skip a bind that is needed.
void bind_renderbuffer(UINT32 name)
{
    if (state_cache.renderbuffer_bound == name)
        return;
    qgl::glBindRenderbuffer(GL_RENDERBUFFER, name);
    state_cache.renderbuffer_bound = name;
}

INT32 renderbuffer_size_max = 0;

INT32 query_renderbuffer_size_max()
{
    // 0 means not asked yet, so GL is queried on the first call and again after
    // forget_renderbuffer_size_max.
    if (renderbuffer_size_max == 0) {
        GLint value = 0;
        get_integer(GL_MAX_RENDERBUFFER_SIZE, &value);
        renderbuffer_size_max = value;
    }
    return renderbuffer_size_max;
}

void forget_renderbuffer_size_max()
{
    renderbuffer_size_max = 0;
}

// The result is a string literal, which the caller must not free. A status of 0, which GL returns
// when the check itself fails, falls to the default.
C_PCHAR get_framebuffer_status_name(UINT32 status)
{
    switch (status) {
    case GL_FRAMEBUFFER_UNDEFINED:
        return "GL_FRAMEBUFFER_UNDEFINED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        return "GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS:
        return "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS";
    default:
        return "Unknown Error";
    }
}

}  // namespace GOL

namespace {

// The point that the attached-name query uses: the combined depth-stencil
// point is read through its depth part.
GLenum query_point(UINT32 point)
{
    // GL refuses a query of the combined point when depth and stencil hold different objects,
    // while the depth point alone can be read.
    return point == GL_DEPTH_STENCIL_ATTACHMENT ? GL_DEPTH_ATTACHMENT : point;
}

// Only prints; the attach or detach that called it still goes ahead.
void warn_texture_redundant(UINT32 fbo, UINT32 texture)
{
    print_error("FBO %d : Attach Texture PERFORMANCE WARNING", (INT32)fbo);
    print_error("\tRedundant bind of texture ( id = %d )", (INT32)texture);
}

void warn_render_buffer_redundant(UINT32 fbo, UINT32 render_buffer)
{
    print_error("FBO %d : attach_render_buffer PERFORMANCE WARNING", (INT32)fbo);
    print_error("\tRedundant bind of Renderbuffer ( id = %d )", (INT32)render_buffer);
}

}  // namespace

// --------------------------------------------------------------------------
// c_frame_buffer_object

c_frame_buffer_object::c_frame_buffer_object()
{
    GOL::bind_framebuffer(0);
    name_ = GOL::gen_framebuffer();
    // glGenFramebuffers only reserves a name, and the first bind makes it an object. The
    // constructor ends with the window bound, so a caller that was drawing to another frame buffer
    // has to bind it again.
    GOL::bind_framebuffer((INT32)name_);
    GOL::bind_framebuffer(0);
}

c_frame_buffer_object::~c_frame_buffer_object()
{
    if (name_ == 0)
        return;
    // A deleted bound frame buffer leaves the window bound in GL.
    if (GOL::state_cache.framebuffer_bound == (INT32)name_)
        GOL::state_cache.framebuffer_bound = 0;
    // GL may give a deleted name out again. Had the cache kept it, the first bind of the new frame
    // buffer would be taken for redundant and skipped.
    GOL::delete_framebuffer(name_);
    name_ = 0;
}

// Usable for drawing only after check_valid has found the object complete. To attach to a new or
// changed object, bind its name through GOL::bind_framebuffer instead, since this method would
// bind the window.
bool c_frame_buffer_object::bind()
{
    if (complete_) {
        GOL::bind_framebuffer((INT32)name_);
        return true;
    }
    GOL::bind_framebuffer(0);
    return false;
}

// Tests whatever is bound to GL_FRAMEBUFFER but stores the answer in this object, so this object
// must be the one bound. Call it after the last attach or detach, since each of them clears the
// flag.
bool c_frame_buffer_object::check_valid()
{
    GLenum status = qgl::glCheckFramebufferStatus(GL_FRAMEBUFFER);
    complete_ = status == GL_FRAMEBUFFER_COMPLETE;
    if (complete_)
        print_good_news("%s() FBO %d : GL_FRAMEBUFFER_COMPLETE", "c_frame_buffer_object::check_valid",
                        (INT32)name_);
    else
        print_error("FBO internal id %d : %s", (INT32)name_, GOL::get_framebuffer_status_name(status));
    return complete_;
}

UINT32 c_frame_buffer_object::attached_name(UINT32 point)
{
    // Stays 0 if GL rejects the query, which reads the same as nothing attached.
    GLint value = 0;
    qgl::glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                               &value);
    return (UINT32)value;
}

UINT32 c_frame_buffer_object::attached_type(UINT32 point)
{
    // Starting from GL_NONE means that a rejected query makes detach leave the point alone.
    GLint value = GL_NONE;
    qgl::glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                               &value);
    return (UINT32)value;
}

// Attaches level 0 of a 2D texture to the frame buffer now bound. The query before it serves the
// warning only: attaching the same texture twice warns and still makes the GL call.
void c_frame_buffer_object::attach_texture(UINT32 point, UINT32 texture)
{
    if (attached_name(query_point(point)) == texture)
        warn_texture_redundant(name_, texture);
    qgl::glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture, 0);
    // The flag drops even when the same texture is attached again, so bind() falls back to the
    // window until check_valid has run.
    complete_ = false;
}

void c_frame_buffer_object::attach_render_buffer(UINT32 point, UINT32 render_buffer)
{
    if (attached_name(query_point(point)) == render_buffer)
        warn_render_buffer_redundant(name_, render_buffer);
    // The point goes to GL unchanged, so GL_DEPTH_STENCIL_ATTACHMENT sets both parts in one call;
    // only the query above is redirected to depth.
    qgl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, render_buffer);
    complete_ = false;
}

void c_frame_buffer_object::detach(UINT32 point)
{
    // The type found at the point picks the matching GL call, so the caller needn't remember what
    // was attached there.
    UINT32 type = attached_type(point);
    switch (type) {
    case GL_TEXTURE:
        if (attached_name(point) == 0)
            warn_texture_redundant(name_, 0);
        qgl::glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
        break;
    case GL_RENDERBUFFER:
        if (attached_name(point) == 0)
            warn_render_buffer_redundant(name_, 0);
        qgl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, 0);
        break;
    // An empty point is normal, because detach_all goes over all points whether used or not.
    case GL_NONE:
        break;
    case GL_FRAMEBUFFER_DEFAULT:
        print_error("FBO %d : unbind_attachment error, we don't deal with GL_FRAMEBUFFER_DEFAULT", (INT32)name_);
        break;
    default:
        print_error("FBO %d : unbind_attachment error, unknown attached resource type", (INT32)name_);
        break;
    }
    // Cleared on each path, including those that detached nothing, so check_valid is needed again
    // after any detach.
    complete_ = false;
}

// Works on the bound frame buffer, like detach. With fbo_color_attachment_max at 8 it makes ten
// detach calls: eight colours, depth and stencil.
void c_frame_buffer_object::detach_all()
{
    for (INT32 i = 0; i < GOL::fbo_color_attachment_max; i++)
        detach(GL_COLOR_ATTACHMENT0 + (UINT32)i);
    // Depth and stencil are detached one by one, which also handles different objects on the two
    // points.
    detach(GL_DEPTH_ATTACHMENT);
    detach(GL_STENCIL_ATTACHMENT);
}

// --------------------------------------------------------------------------
// c_render_buffer

c_render_buffer::c_render_buffer()
{
    name_ = GOL::gen_renderbuffer();
    // Asking here means the limit is normally known before the first storage call.
    GOL::query_renderbuffer_size_max();
}

c_render_buffer::~c_render_buffer()
{
    if (name_ != 0)
        GOL::delete_renderbuffer(name_);
    name_ = 0;
}

bool c_render_buffer::storage(UINT32 internal_format, INT32 width, INT32 height)
{
    INT32 size_max = GOL::query_renderbuffer_size_max();
    // Each dimension is compared on its own and the limit itself is allowed: with a maximum of
    // 16384, 16384 passes and 16385 is refused. A refusal leaves the binding and any earlier
    // storage as they were.
    if (width > size_max || height > size_max) {
        print_error("FBO Renderbuffer : Size too big ( %d, %d )", width, height);
        return false;
    }
    // glRenderbufferStorage acts on the bound render buffer, so the bind must come first. The
    // buffer stays bound afterwards.
    GOL::bind_renderbuffer(name_);
    qgl::glRenderbufferStorage(GL_RENDERBUFFER, internal_format, width, height);
    // GL's own errors, such as a bad format or lack of memory, are not looked at here, so true
    // doesn't prove that the storage exists.
    return true;
}
