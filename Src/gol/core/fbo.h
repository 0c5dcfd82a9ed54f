#pragma once
// The thin GL objects under the frame-buffer-object module: one GL frame
// buffer name with its completeness flag (c_frame_buffer_object), one GL
// render buffer name (c_render_buffer), the attach and detach operations
// with their redundant-attachment warnings, the completeness check with the
// status names, and the table of frame-buffer outputs that texture units
// read. Binding goes through GOL::bind_framebuffer (gol/core/gol_start.h), which
// keeps the bound name and skips redundant binds. View thread only, with the
// GL context current.
#include "base/types.h"
#include "object/obj.h"

namespace GOL {

// Colour attachments the module handles at most.
constexpr INT32 FBO_COLOR_ATTACHMENT_LIMIT = 8;
// Colour attachments in use: 8 until the user environment is loaded, then
// the context's colour-attachment count limited to 8.
extern INT32 fbo_color_attachment_max;
// fbo_color_attachment_max from fbo_color_attachment_nb_max (0 .. 8); run
// when the user environment is loaded, before fbo_outputs_reset.
void fbo_color_attachment_max_update();

// The frame-buffer output table: the 2D bank slots that the frame-buffer
// objects last wrote, eight colour outputs, depth and stencil.
constexpr INT32 FBO_OUTPUT_NONE = -42;
constexpr INT32 FBO_OUTPUT_DEPTH = 16;
constexpr INT32 FBO_OUTPUT_STENCIL = 17;
struct fbo_output_rec {
    INT32 color[FBO_COLOR_ATTACHMENT_LIMIT];
    INT32 depth;
    INT32 stencil;
};
extern fbo_output_rec fbo_outputs;
// Every entry to FBO_OUTPUT_NONE.
void fbo_outputs_reset();
// By output number: 0 or less colour 0, 1 .. 7 colour n, 16 depth,
// 17 stencil, anything else FBO_OUTPUT_NONE.
INT32 fbo_output_lookup(INT32 output);
// Writes colour entry k (0 .. 7; others refused with a line).
void fbo_output_set_color(INT32 k, INT32 slot);
void fbo_output_set_depth(INT32 slot);

// Render-buffer binding: glBindRenderbuffer unless the name is bound.
void bind_renderbuffer(UINT32 name);
// The maximum render buffer size, queried once (0 until then).
extern INT32 renderbuffer_size_max;
INT32 query_renderbuffer_size_max();
// Forgets the queried maximum (a new context).
void forget_renderbuffer_size_max();

// The name of a completeness status ("GL_FRAMEBUFFER_UNSUPPORTED"), or
// "Unknown Error".
C_PCHAR get_framebuffer_status_name(UINT32 status);

}  // namespace GOL

class c_frame_buffer_object : public c_obj {
public:
    // Unbinds any bound frame buffer, generates a name, binds it once and
    // unbinds again so that the name exists as a frame buffer.
    c_frame_buffer_object();
    ~c_frame_buffer_object() override;
    c_frame_buffer_object(const c_frame_buffer_object&) = delete;
    c_frame_buffer_object& operator=(const c_frame_buffer_object&) = delete;

    // Complete: binds the name, true; otherwise binds the window, false.
    bool bind();
    // glCheckFramebufferStatus of the bound frame buffer; the complete flag.
    bool check_valid();
    // Attach to the bound frame buffer, after the redundant check; each
    // clears the complete flag.
    void attach_texture(UINT32 point, UINT32 texture);
    void attach_render_buffer(UINT32 point, UINT32 render_buffer);
    // Detaches what the point holds (texture, render buffer, or nothing).
    void detach(UINT32 point);
    // Every colour point up to fbo_color_attachment_max, then depth and
    // stencil.
    void detach_all();
    // The name and type (GL_TEXTURE, GL_RENDERBUFFER, GL_NONE, ...) of what
    // is attached at a point of the bound frame buffer.
    static UINT32 attached_name(UINT32 point);
    static UINT32 attached_type(UINT32 point);

    UINT32 get_name() const { return name_; }
    bool is_complete() const { return complete_; }

private:
    UINT32 name_ = 0;
    bool complete_ = false;
};

class c_render_buffer : public c_obj {
public:
    // Generates a name; the maximum size is queried the first time.
    c_render_buffer();
    ~c_render_buffer() override;
    c_render_buffer(const c_render_buffer&) = delete;
    c_render_buffer& operator=(const c_render_buffer&) = delete;

    // glRenderbufferStorage of the buffer; refused with its line when a
    // dimension exceeds the maximum. True when the storage was asked.
    bool storage(UINT32 internal_format, INT32 width, INT32 height);

    UINT32 get_name() const { return name_; }

private:
    UINT32 name_ = 0;
};
