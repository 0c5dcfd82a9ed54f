#pragma once
// Shader-object helpers of the GL layer: the GLSL classes never call the
// shader entry points themselves but go through these thin helpers, which
// also decide once per context which shader features exist (shaders,
// geometry shaders, include files, compute shaders) and print shader and
// program info logs line by line. View thread only, with the GL context
// current. GL enums and names are passed as 32-bit values.
#include "base/types.h"

namespace GOL {

// Samplers a program sets up.
constexpr INT32 PROGRAM_SAMPLER_NB = 16;

// A shading program as the GL layer sees it. The GLSL program classes keep
// one up to date; the attribute stack and the instanced draw read it.
struct program_state {
    UINT32 gl_program = 0;                // GL program object, 0 for none
    bool active = false;                  // usable for drawing
    bool samplers_dirty = false;          // the sampler table is to be sent again
    INT32 sampler_array_location = -1;    // location of the sampler array, -1 absent
    INT32 sampler_locations[PROGRAM_SAMPLER_NB] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                   -1, -1, -1, -1, -1, -1, -1, -1};
};

// The current shading program (null: none), and the GL program last given
// to glUseProgram by the layer.
extern program_state* program_cur;
extern UINT32 program_bound;
// glUseProgram of the name unless it is the bound one.
void use_program(UINT32 name);
// Sends the program's sampler table when it is marked dirty (the sampler
// array, then each sampler location that exists) and clears the mark.
void program_send_samplers(program_state* program);

// Geometry and compute limits, read by check_shaders.
extern INT32 geometry_output_vertices_max;
extern INT32 geometry_output_components_max;
extern INT32 compute_work_group_count[3];
extern INT32 compute_work_group_size[3];

// The info-log buffer (8192 bytes) and the source pieces handed to
// glShaderSource.
constexpr INT32 INFO_LOG_SIZE = 8192;
extern char info_log[INFO_LOG_SIZE];
constexpr INT32 SHADER_SOURCE_PIECE_NB = 32;
extern const char* shader_source_pieces[SHADER_SOURCE_PIECE_NB];
extern INT32 shader_source_lengths[SHADER_SOURCE_PIECE_NB];

// glNamedStringARB: found by check_shaders when the include extension
// exists. named_string_lookup answers whether the context gives the entry
// point (the dispatch table's answer; replaceable for tests).
extern bool named_string_ready;
extern bool (*named_string_lookup)();
// glNamedStringARB(GL_SHADER_INCLUDE_ARB, ...) while it is ready; else an
// error line.
void named_string(INT32 name_length, const char* name, INT32 string_length, const char* string);

UINT32 create_shader(UINT32 type);
// glShaderSource with the first `piece_nb` source pieces.
void shader_source(UINT32 shader, INT32 piece_nb);
// With b_shaders_include_use, compiles with the include path "/".
void compile_shader(UINT32 shader);
void get_compile_status(UINT32 shader, INT32* destination);
void get_program_iv(UINT32 program, UINT32 name, INT32* destination);
void delete_shader(UINT32 shader);
UINT32 create_program();
void link_program(UINT32 program);
void validate_program(UINT32 program);
void delete_program(UINT32 program);
// The logs into the info-log buffer, with their length.
void get_program_info_log(UINT32 program, INT32* length);
void get_shader_info_log(UINT32 shader, INT32* length);
// Prints the program's or shader's log, one line per piece between control
// bytes, at error level when as_error is set; the label may be null.
void print_info_log(bool is_program, UINT32 object, bool as_error, C_PCHAR label);
// Decides the shader features of the context (shader_can, geometry_can,
// include_can, compute_can) and prints the compute limits.
void check_shaders();
// glDrawArraysInstanced from vertex 0 when a shading program is current.
void draw_arrays_instanced(UINT32 mode, INT32 count, INT32 instances);

}  // namespace GOL
