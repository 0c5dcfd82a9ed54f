// Shader-object helpers and the shader feature checks.
#include "gol/core/gol_shader.h"

#include <string>

#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"

namespace GOL {

// Wraps the GL shader and program calls, remembers which program is bound, and finds out which
// shader features the context offers. check_shaders decides the feature flags and must run before
// named_string can reach GL, because it sets named_string_ready. A shader takes its text from the
// shared piece arrays through shader_source and is then compiled, and its outcome is read back by
// separate status and log calls. Both log readers fill the one info_log buffer, which
// print_info_log splits into lines. use_program and program_send_samplers skip GL calls whose
// effect is already in place, relying on program_bound and the dirty mark.
program_state* program_cur = nullptr;
// Shadow of GL's bound program. A glUseProgram that does not update it makes use_program skip a
// bind that is needed, so c_attrib_stack::push writes 0 here when it unbinds.
UINT32 program_bound = 0;

INT32 geometry_output_vertices_max = 0;
INT32 geometry_output_components_max = 0;
INT32 compute_work_group_count[3] = {0, 0, 0};
INT32 compute_work_group_size[3] = {0, 0, 0};

char info_log[INFO_LOG_SIZE] = {};
// Entry i of this array pairs with entry i of shader_source_lengths. A negative length tells GL
// that the piece ends at its null byte. GL copies the text during glShaderSource, so the pointers
// need to stay valid only until that call returns.
const char* shader_source_pieces[SHADER_SOURCE_PIECE_NB] = {};
INT32 shader_source_lengths[SHADER_SOURCE_PIECE_NB] = {};

namespace {

bool named_string_from_dispatch()
{
    return qgl::is_loaded(qgl::entry::glNamedStringARB);
}

}  // namespace

bool named_string_ready = false;
bool (*named_string_lookup)() = &named_string_from_dispatch;

void named_string(INT32 name_length, const char* name, INT32 string_length, const char* string)
{
    if (!named_string_ready) {
        print_gl_error("%s() glNamedStringARB is not available", "GOL::named_string");
        return;
    }
    qgl::glNamedStringARB(GL_SHADER_INCLUDE_ARB, name_length, name, string_length, string);
}

void use_program(UINT32 name)
{
    if (program_bound == name)
        return;
    qgl::glUseProgram(name);
    program_bound = name;
}

// glUniform calls act on the bound program, so the program must be bound first, as
// c_attrib_stack::pop does with use_program. Sampler i always reads texture unit i: if
// sampler_locations[3] is 7, location 7 receives 3. An absent array needs no test, since GL
// silently ignores location -1.
void program_send_samplers(program_state* program)
{
    if (program == nullptr || !program->samplers_dirty)
        return;
    static const GLint units[PROGRAM_SAMPLER_NB] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    qgl::glUniform1iv(program->sampler_array_location, PROGRAM_SAMPLER_NB, units);
    for (INT32 i = 0; i < PROGRAM_SAMPLER_NB; i++)
        if (program->sampler_locations[i] != -1)
            qgl::glUniform1i(program->sampler_locations[i], i);
    program->samplers_dirty = false;
}

UINT32 create_shader(UINT32 type)
{
    return qgl::glCreateShader(type);
}

// Counts from 0 to 32 pass. 33 or a negative count prints an error and leaves the shader's earlier
// source as it was, because GL would otherwise read beyond the two arrays.
void shader_source(UINT32 shader, INT32 piece_nb)
{
    if (piece_nb < 0 || piece_nb > SHADER_SOURCE_PIECE_NB) {
        print_gl_error("%s() %d source pieces, the layer holds at most %d", "GOL::shader_source", piece_nb,
                       SHADER_SOURCE_PIECE_NB);
        return;
    }
    qgl::glShaderSource(shader, piece_nb, shader_source_pieces, shader_source_lengths);
}

// The null length array tells GL that the search path is null-terminated. Neither branch reports
// the outcome; get_compile_status and the info log do.
void compile_shader(UINT32 shader)
{
    if (b_shaders_include_use) {
        static const char* const search_path[1] = {"/"};
        qgl::glCompileShaderIncludeARB(shader, 1, search_path, nullptr);
        return;
    }
    qgl::glCompileShader(shader);
}

void get_compile_status(UINT32 shader, INT32* destination)
{
    qgl::glGetShaderiv(shader, GL_COMPILE_STATUS, destination);
}

void get_program_iv(UINT32 program, UINT32 name, INT32* destination)
{
    qgl::glGetProgramiv(program, name, destination);
}

void delete_shader(UINT32 shader)
{
    qgl::glDeleteShader(shader);
}

UINT32 create_program()
{
    return qgl::glCreateProgram();
}

void link_program(UINT32 program)
{
    qgl::glLinkProgram(program);
}

void validate_program(UINT32 program)
{
    qgl::glValidateProgram(program);
}

void delete_program(UINT32 program)
{
    qgl::glDeleteProgram(program);
}

// Overwrites whatever log was read before. GL cuts the text to 8191 characters plus the
// terminator, and the length it returns leaves the terminator out.
void get_program_info_log(UINT32 program, INT32* length)
{
    qgl::glGetProgramInfoLog(program, INFO_LOG_SIZE, length, info_log);
}

void get_shader_info_log(UINT32 shader, INT32* length)
{
    qgl::glGetShaderInfoLog(shader, INFO_LOG_SIZE, length, info_log);
}

void print_info_log(bool is_program, UINT32 object, bool as_error, C_PCHAR label)
{
    // The buffer and the length are cleared first, so a query that GL refuses leaves an empty log
    // instead of the previous object's text.
    info_log[0] = 0;
    INT32 length = 0;
    if (is_program)
        get_program_info_log(object, &length);
    else
        get_shader_info_log(object, &length);
    info_log[INFO_LOG_SIZE - 1] = 0;
    // Takes the error a failed log query leaves behind, so that it is reported here and not blamed
    // on a later call.
    GLenum error = qgl::glGetError();
    if (error != GL_NO_ERROR)
        check_error(error, "Info log");

    C_PCHAR kind = is_program ? "program" : "shader";
    if (length <= 0) {
        if (label != nullptr)
            print_gl("%s %s", kind, label);
        return;
    }
    auto print_line = [as_error](C_PCHAR format, C_PCHAR a, C_PCHAR b) {
        if (as_error)
            print_gl_error(format, a, b);
        else
            print_gl_info(format, a, b);
    };
    if (label != nullptr)
        print_line("shader %s %s : ", kind, label);
    // Pieces between bytes below 32 read as signed 8-bit values: the control
    // characters and every byte from 128 up; a space does not split.
    std::string piece;
    // The terminating zero also goes through the flush, so a last piece without a newline is still
    // printed. Empty pieces are dropped: "a\n\nb" gives two lines, not three.
    for (const char* p = info_log;; ++p) {
        if (*p == 0 || static_cast<signed char>(*p) < 32) {
            if (!piece.empty()) {
                if (as_error)
                    print_gl_error("\t%s ", piece.c_str());
                else
                    print_gl_info("\t%s ", piece.c_str());
            }
            piece.clear();
            if (*p == 0)
                break;
            continue;
        }
        piece += *p;
    }
}

namespace {

// The shaders themselves: 2.0, or the five extensions of the older path.
bool check_shaders_core()
{
    if (is_version_reached(2, 0))
        return true;
    print_gl_bad_news("Need version %d.%d at minimum", 2, 0);
    static const char* const needed[] = {"GL_ARB_shader_objects", "GL_ARB_vertex_shader", "GL_ARB_fragment_shader",
                                         "GL_ARB_vertex_program", "GL_ARB_fragment_program"};
    bool all = true;
    // The loop carries on after a miss so that the log names every missing extension, not just the
    // first.
    for (const char* name : needed) {
        if (is_extension_supported(name))
            continue;
        print_gl_bad_news("can't use shader because a missing OpenGL extension");
        print_gl_bad_news("\t%s", name);
        all = false;
    }
    return all;
}

void check_geometry()
{
    if (!need_version_or_ext(3, 2, "GL_ARB_geometry_shader4", "GL_EXT_geometry_shader4")) {
        print_gl_bad_news("No Geometry Shader");
        return;
    }
    geometry_can = true;
    // Zeroed before each query, so a limit that GL does not write is stored as 0.
    GLint value = 0;
    get_integer(GL_MAX_GEOMETRY_OUTPUT_VERTICES, &value);
    geometry_output_vertices_max = value;
    value = 0;
    get_integer(GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS, &value);
    geometry_output_components_max = value;
    // Lets the shader set the point size through gl_PointSize; without it GL uses the fixed
    // glPointSize value.
    qgl::glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    print_gl("Geometry Shader allowed");
}

void check_include()
{
    named_string_ready = false;
    if (!need_version_or_ext(0, 0, "GL_ARB_shading_language_include")) {
        print_gl_bad_news("No shader Include");
        return;
    }
    // An advertised extension is not enough: include_can also needs the entry point to be found. A
    // null lookup counts as not found.
    named_string_ready = named_string_lookup != nullptr && named_string_lookup();
    if (named_string_ready) {
        print_gl("%s() ready to use.", "glNamedStringARB");
        print_gl("Shader include allowed");
        include_can = true;
    } else {
        print_gl_error("wglGetProcAddress() : Couldn't find %s.", "glNamedStringARB");
        print_gl_error("Can't find glNamedStringARB(), so can't use Shader include");
    }
}

void read_indexed(GLenum name, INT32* values)
{
    for (GLuint i = 0; i < 3; i++) {
        GLint value = 0;
        qgl::glGetIntegeri_v(name, i, &value);
        values[i] = value;
    }
    // One check after the loop covers all three indexed queries.
    check_point("GOL::get_integer");
}

void print_compute_value(GLenum name, C_PCHAR format)
{
    GLint value = 0;
    get_integer(name, &value);
    print_gl(format, value);
}

void check_compute()
{
    if (!need_version_or_ext(4, 3, "GL_ARB_compute_shader")) {
        print_gl_bad_news("No Compute Shader");
        return;
    }
    compute_can = true;
    // The result is not used, so compute_can stays true whatever this call answers.
    need_version_or_ext(4, 3, "GL_ARB_shader_storage_buffer_object");

    read_indexed(GL_MAX_COMPUTE_WORK_GROUP_COUNT, compute_work_group_count);
    print_gl("  WorkGroup Count         %d x %d x %d", compute_work_group_count[0], compute_work_group_count[1],
             compute_work_group_count[2]);
    print_gl("Compute :");
    read_indexed(GL_MAX_COMPUTE_WORK_GROUP_SIZE, compute_work_group_size);
    print_gl("  WorkGroup Size          %d x %d x %d", compute_work_group_size[0], compute_work_group_size[1],
             compute_work_group_size[2]);
    print_compute_value(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, "  WorkGroup Invocations   %d");
    print_compute_value(GL_MAX_COMPUTE_UNIFORM_BLOCKS, "  uniform block           %d");
    print_compute_value(GL_MAX_COMPUTE_SHARED_MEMORY_SIZE, "  Share Memory size       %d");
    print_compute_value(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS, "  texture Unit            %d");
    print_compute_value(GL_MAX_COMPUTE_UNIFORM_COMPONENTS, "  uniform componemt       %d");
    print_compute_value(GL_MAX_COMPUTE_ATOMIC_COUNTERS, "  atomic counters         %d");
    print_compute_value(GL_MAX_COMPUTE_ATOMIC_COUNTER_BUFFERS, "  atomic counters buffers %d");
}

}  // namespace

// The flags are cleared first, so a repeated check cannot keep a feature from an earlier run.
// Without basic shader support the other checks are skipped and their flags stay false.
void check_shaders()
{
    geometry_can = false;
    include_can = false;
    compute_can = false;
    shader_can = check_shaders_core();
    if (!shader_can)
        return;
    print_gl("Shader allowed");
    check_geometry();
    check_include();
    check_compute();
}

// Tests only that a program is current and does not bind it; the bind has to come from use_program
// beforehand.
void draw_arrays_instanced(UINT32 mode, INT32 count, INT32 instances)
{
    if (program_cur == nullptr)
        return;
    qgl::glDrawArraysInstanced(mode, 0, count, instances);
}

}  // namespace GOL
