#pragma once
// GL error checking, the GL debug-output callback and the "# OpenGL : "
// print family of the GL layer. View thread only (the thread that holds the
// GL context); the debug callback is synchronous and runs inside the GL call
// that raised the message.
#include <GL/gl.h>
#include <GL/glext.h>

#include "base/types.h"

// The "# OpenGL : " prints.
// Error level, red, remote level 3: "!!! ERR-> # OpenGL : " and the message.
void print_gl_error(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// Bad-news level, cyan: "# Bad NewS ---> # OpenGL : " and the message.
void print_gl_bad_news(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// "# OpenGL : " and the message in the current colour.
void print_gl(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// The same in cyan.
void print_gl_info(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// "# OpenGL : \t" and the message.
void print_gl_tab(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// "# OpenGL :     " and the message.
void print_gl_indent(C_PCHAR format, ...) QVK_PRINTF(1, 2);

// A debug context asked for at start (the starting preferences' row of
// that name, set before the window exists); the debug-output set-up turns
// debug output on with it.
extern bool start_with_debug;

namespace GOL {

// Debug-output state of the current context.
extern bool b_debug_output_can;   // the context has debug output
extern bool b_debug_output_use;   // debug output switched on for this context
extern bool b_debug_callback_on;  // the callback is installed

// The message ids that the id switches of the debug preferences control
// (source GL_DEBUG_SOURCE_API).
constexpr GLuint DEBUG_ID_PERFORMANCE_PBO_NVIDIA = 131154;
constexpr GLuint DEBUG_ID_PERFORMANCE_SHADER_RECOMPILED_BY_STATE_NVIDIA = 131218;
constexpr GLuint DEBUG_ID_PERFORMANCE_BUFFER_USAGE = 131186;
constexpr GLuint DEBUG_ID_OTHER_UNIFORM_ARRAY_IGNORED_NVIDIA = 131217;
constexpr GLuint DEBUG_ID_OTHER_BUFFER_NVIDIA = 131184;
constexpr GLuint DEBUG_ID_OTHER_BUFFER_DETAILED_NVIDIA = 131185;
constexpr GLuint DEBUG_ID_OTHER_FRAMEBUFFER_DETAILED_NVIDIA = 131169;
constexpr GLuint DEBUG_ID_OTHER_TEXTURE_BASE_LEVEL_UNDEFINED = 131204;
constexpr GLuint DEBUG_ID_OTHER_BUFFER_USAGE = 131188;

// The values last sent to GL for each debug type switch and id switch; all
// start true (GL's own default: every message enabled).
struct debug_applied_rec {
    bool error = true;
    bool deprecated = true;
    bool undefined = true;
    bool portability = true;
    bool performance = true;
    bool performance_ids[3] = {true, true, true};
    bool other = true;
    bool other_ids[6] = {true, true, true, true, true, true};
};
extern debug_applied_rec debug_applied;

// Prints the error `first` and every further one that glGetError gives, with
// the place (current layer or print place) and the caller text; stops on
// GL_NO_ERROR or when one error keeps coming back.
// The same error at the same place and caller again (within 10 s of the
// last) is only counted: "<site> (repeated %d times)" 1 s, 10 s and 60 s
// after it, then every 10 minutes, and before the next different error.
void check_error(GLenum first, C_PCHAR caller);
// Forgets the last error printed and its repeats (tests).
void error_flood_reset();
// A checking point: when error_check is on, drains glGetError into
// check_error with the caller text. True when an error was found.
bool check_point(C_PCHAR caller);

// glGetIntegerv, then a checking point "GOL::get_integer".
void get_integer(GLenum name, GLint* destination);
// "ON" or "OFF" from glGetBooleanv of one value.
C_PCHAR get_boolean_text(GLenum name);

// "GL_INVALID_ENUM" ... "GL_INVALID_FRAMEBUFFER_OPERATION", else
// "UNKNOWN GL ERROR".
C_PCHAR get_error_name(GLenum error);
// "BYTE", "UNSIGNED_BYTE", ... "HALF_FLOAT", else
// "Quorvel don't know this GL enum".
C_PCHAR get_type_name(GLenum type);
// Bytes per value of a GL data type; 8 with a debug_break line for a type
// it does not handle.
INT32 get_byte_nb_from_type(GLenum type);

// Debug output: availability and start (at the layer's start), the
// preferences applied (each frame start and after the preferences change),
// and removal of the callback.
void check_debug_output();
void debug_output_update();
void debug_output_disable();

// The callback given to GL (no user data).
void APIENTRY debug_message_callback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                     const GLchar* message, const void* user_param);

// The names printed by the callback.
C_PCHAR get_debug_source_name(GLenum source);
C_PCHAR get_debug_type_name(GLenum type);
C_PCHAR get_debug_severity_name(GLenum severity);

}  // namespace GOL
