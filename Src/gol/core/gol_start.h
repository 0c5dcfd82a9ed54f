#pragma once
// The GL start of the environment (context report, limits into the GL
// preferences, every capability check, initial client state), the program's
// default GL state, GPU memory figures, flush and finish, the frame-buffer
// binding, GL name helpers for buffers, display lists, frame buffers and
// render buffers, the lighting switch and the GL teardown. View thread
// only, with the context current.
#include <GL/gl.h>
#include <GL/glext.h>

#include "base/types.h"

namespace GOL {

// A bound frame-buffer name that no real name equals: the next bind is sent.
constexpr INT32 FRAMEBUFFER_FORCE = -42;
// glColorMaterial face/mode not known: the next request is sent.
constexpr GLint COLOR_MATERIAL_UNKNOWN = -42;

// The GL layer's shadows of the GL state it sets: a setter compares with its
// shadow and skips GL calls that change nothing. reset_state and init send
// their calls always and set the shadows to what they sent.
struct state_cache_rec {
    bool depth_test = false;
    bool depth_mask = true;
    GLenum depth_func = GL_LESS;
    bool blend = false;
    bool alpha_test = false;
    bool dither = true;
    bool scissor_test = false;
    bool point_smooth = false;
    FLOAT32 point_size = 1;
    bool line_smooth = false;
    FLOAT32 line_width = 1;
    bool polygon_smooth = false;
    bool color_mask[4] = {true, true, true, true};
    bool color_material_on = false;
    GLint color_material_face = COLOR_MATERIAL_UNKNOWN;
    GLint color_material_mode = COLOR_MATERIAL_UNKNOWN;
    bool lighting = false;
    UINT8 lights[8] = {};  // 1 while GL_LIGHT0 + i is enabled
    bool fog_on = false;
    bool stencil_test = false;
    bool logic_op_on = false;
    GLenum logic_op = GL_COPY;
    bool clip_planes[6] = {};
    GLenum polygon_mode_front = GL_FILL;
    GLenum polygon_mode_back = GL_FILL;
    GLenum front_face = GL_CCW;
    bool cull_face = false;
    GLenum cull_face_mode = GL_BACK;
    // Shade model (start-up sets GL_SMOOTH); point sprites and their
    // coordinate origin.
    GLenum shade_model = GL_SMOOTH;
    bool point_sprite = false;
    GLenum point_sprite_origin = GL_UPPER_LEFT;
    // Client arrays.
    bool vertex_array = false;
    bool normal_array = false;
    bool color_array = false;
    bool texcoord_array = false;
    // glListBase value, -1 when not known.
    GLint list_base = -1;
    // Bound frame buffer (FRAMEBUFFER_FORCE: not known) and render buffer.
    INT32 framebuffer_bound = FRAMEBUFFER_FORCE;
    GLuint renderbuffer_bound = 0;
    // Bound vertex array object (0: none).
    GLuint vertex_array_bound = 0;
    // glBlendFunc pair last sent through set_blend_func; all bits set
    // after a separate pair or at start: the next pair is sent.
    GLenum blend_src = 0xFFFFFFFFu;
    GLenum blend_dst = 0xFFFFFFFFu;
};
extern state_cache_rec state_cache;

// Alpha bits above 0 in the context's frame buffer.
extern bool alpha_present;
// The number of GL lights the system drives.
constexpr INT32 LIGHT_NB_DRIVEN = 8;


// The start and its reports.
void init();
void print_context();
void print_bitplanes();
void check_fbo();
void print_texture_implementation();
void print_shader_limits();
void print_buffers();
void print_limits();
void print_implementation();
void check_memory_info();
// get_integer and the line "<indent><label> : <value>"; answers the value.
GLint print_integer(C_PCHAR label, GLenum name);
// glGetFloatv of one value with its checking point and line; answers it.
FLOAT32 get_fp32(GLenum name, FLOAT32* destination);

// The program's default GL state.
void reset_state();
// The state that every drawing of the show starts from and that every
// outermost layers group leaves behind, so that nothing a group, a layer or
// the interface set reaches what draws next: reset_state, no shading
// program, the current colour white (sent whatever the shadow says: code
// outside the shadows sets colours too), smooth shading, no polygon offset,
// blending by source alpha.
void reset_draw_state();

// GPU memory figures (when offered and opengl_memory_allow is on).
void gpu_memory_update();

// Flush and finish inside profiling ranges, and their preference forms.
void flush();
void finish();
void flush_finish();
void finish_if_allowed();

// Frame buffers and render buffers.
void bind_framebuffer(INT32 name);
GLuint gen_framebuffer();
void delete_framebuffer(GLuint name);
GLuint gen_renderbuffer();
void delete_renderbuffer(GLuint name);
void forget_renderbuffer();

// Display lists.
GLuint gen_lists(GLsizei count);
void delete_list(GLuint list);

// Buffer names, counted in buffer_nb_current / buffer_nb_generated.
void gen_buffer(GLuint* destination);
void gen_buffers(GLsizei n, GLuint* destination);
void delete_buffer(GLuint* name);

// glBlendFunc unless the pair equals the shadow; forget: the next pair is sent.
void set_blend_func(GLenum src, GLenum dst);
void forget_blend_func();

// Flips light_allow with its switch line.
void toggle_light_allow();

// The GL side stops: debug callback removed, pixel-buffer arrays freed.
void teardown();

}  // namespace GOL
