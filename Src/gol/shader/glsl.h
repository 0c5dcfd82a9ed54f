#pragma once
// The GL side of the GLSL path: one shader stage loaded from a file
// (c_shader_glsl), the programs that link stages (c_program_render_glsl:
// vertex, optional geometry, fragment; c_program_compute_glsl: one compute
// stage) and the four shader banks (c_shaders), each a numbered list of 512
// shader files of one stage kind that shading nodes pick from by slot.
// View thread only, with the GL context current.
//
// The GL program bound last by a program's use() is GOL::program_bound
// (gol/core/gol_shader.h); whoever unbinds a program with glUseProgram(0) sets it
// to 0 (or calls GOL::use_program(0)).
#include "base/o_str.h"
#include "base/types.h"
#include "gol/core/gol_shader.h"
#include "object/obj.h"

class c_bind;
class c_uniforms_glsl;
class c_uniforms_render_glsl;
class c_uniforms_compute_glsl;

// Stage kinds.
enum : INT32 {
    SHADER_TYPE_FRAGMENT = 0,
    SHADER_TYPE_VERTEX = 1,
    SHADER_TYPE_GEOMETRY = 2,
    SHADER_TYPE_COMPUTE = 3,
};
// GL_FRAGMENT_SHADER, GL_VERTEX_SHADER, GL_GEOMETRY_SHADER,
// GL_COMPUTE_SHADER; GL_INVALID_ENUM for any other kind.
UINT32 shader_type_gl_enum(INT32 type);

// Prepend texts of one compile: up to 16 include texts and the file's own.
constexpr INT32 SHADER_PREPEND_NB = 17;
extern o_str prepend_texts[SHADER_PREPEND_NB];

class c_shader {
public:
    virtual ~c_shader();
    // Reads the file and compiles it; results in loaded and compiled.
    virtual void load() = 0;
    // Drops the compiled stage.
    virtual void release() = 0;
    void set_fname(C_PCHAR text);

    bool loaded = false;    // the file was read at the last load
    bool compiled = false;  // the last compile succeeded
    INT32 type = SHADER_TYPE_FRAGMENT;
    o_str fname;            // full path of the shader file

protected:
    explicit c_shader(INT32 type);
};

class c_shader_glsl : public c_shader {
public:
    explicit c_shader_glsl(INT32 type);
    // Deletes the GL shader when there is one.
    ~c_shader_glsl() override;
    c_shader_glsl(const c_shader_glsl&) = delete;
    c_shader_glsl& operator=(const c_shader_glsl&) = delete;

    // Loads the prepend includes named by the shader master and the file,
    // compiles them as one source. A reload deletes the previous GL shader
    // first. The compile lines name "Shader Line offset %d": the line
    // breaks of the prepended texts, so that file line = reported line -
    // offset.
    void load() override;
    // compiled = false; the GL shader deleted.
    void release() override;

    UINT32 gl_shader = 0;   // GL shader name, 0 when none
    INT32 line_offset = 0;  // line breaks prepended at the last load
};

// Base of the programs: the GL program, the link state, the sampler
// mark and the uniform set. It keeps its GOL::program_state (the GL layer's
// view: program name, usable, sampler table) up to date, so that the
// attribute stack can unbind and restore it.
class c_program_glsl : public c_obj {
public:
    ~c_program_glsl() override;
    c_program_glsl(const c_program_glsl&) = delete;
    c_program_glsl& operator=(const c_program_glsl&) = delete;

    // program, created with glCreateProgram when 0; 0 (with its error line)
    // when GL cannot make one.
    UINT32 get_program_always();
    // Binds the program unless it is GOL::program_bound, and sends the
    // sampler units once after a (re)link. Makes this program GOL's current
    // program.
    void use();
    // glDetachShader of every attached shader; the pointers cleared.
    virtual void detach();
    // glGetAttribLocation; -1 while there is no program.
    INT32 attrib_location(C_PCHAR name);

    GOL::program_state state;
    UINT32& program = state.gl_program;       // GL program name, 0 until needed
    bool& linked = state.active;              // the last link succeeded
    bool& samplers_dirty = state.samplers_dirty;  // samplers to be sent at the next use
    c_uniforms_glsl* uniforms = nullptr;      // owned
    c_shader_glsl* first_shader = nullptr;    // vertex or compute shader while attached

protected:
    explicit c_program_glsl(c_uniforms_glsl* uniform_set);
    // Shared link steps: glLinkProgram, status, log, validation. On a
    // failure the line names_format is printed with the three file names.
    bool link_and_report(C_PCHAR names_format, C_PCHAR a, C_PCHAR b, C_PCHAR c);
};

class c_program_render_glsl : public c_program_glsl {
public:
    c_program_render_glsl();
    ~c_program_render_glsl() override;

    // Geometry input kind 0 POINTS, 1 LINES, 2 LINES_ADJACENCY, 3 TRIANGLES,
    // 4 TRIANGLES_ADJACENCY; output 0 POINTS, 1 LINE_STRIP, 2 TRIANGLE_STRIP;
    // vertex count (limited to the context's maximum at link).
    void set_geometry_layout(INT32 input_type, INT32 output_type, INT32 vertices_out);
    // Attaches, links, reports, validates (shader master's do_validate),
    // detaches. geometry may be null. Answers linked.
    bool link(c_shader_glsl* vertex, c_shader_glsl* fragment, c_shader_glsl* geometry);
    // detach_all, link, and when linked locate the uniforms and mark the
    // samplers. Answers linked.
    bool relink(c_shader_glsl* vertex, c_shader_glsl* fragment, c_shader_glsl* geometry);
    void detach_all();
    void detach() override;
    c_uniforms_render_glsl* get_uniforms() const;

    c_shader_glsl* geometry_shader = nullptr;  // while attached
    c_shader_glsl* fragment_shader = nullptr;  // while attached
    INT32 geometry_input_type = 0;
    INT32 geometry_output_type = 0;
    INT32 geometry_vertices_out = 0;
};

class c_program_compute_glsl : public c_program_glsl {
public:
    c_program_compute_glsl();
    ~c_program_compute_glsl() override;

    bool link(c_shader_glsl* compute);
    // The four cached integers of the uniform set to -42, detach, link, and
    // when linked locate the uniforms and mark the samplers.
    bool relink(c_shader_glsl* compute);
    c_uniforms_compute_glsl* get_uniforms() const;
};

// One shader bank: 512 numbered slots (a c_bind holds their file names and
// menu), the shader of each slot made on first use.
class c_shaders : public c_obj {
public:
    static constexpr INT32 SLOT_NB = 512;

    explicit c_shaders(INT32 type);
    ~c_shaders() override;
    c_shaders(const c_shaders&) = delete;
    c_shaders& operator=(const c_shaders&) = delete;

    // Creates the c_bind under the banks' node, sized to 512 slots with the
    // label and the name as file extension; clears the shader slots. -1
    // with the error box "Can't allocate the shader list" when the bank
    // object cannot be made, else 0.
    INT32 create_bank(C_PCHAR name, C_PCHAR label);
    // The same without touching the shader slots and without message.
    INT32 create_bind(C_PCHAR name, C_PCHAR label);
    // The slot's shader, made when missing with the file name of the bank
    // entry (slot clamped to the entry list: a slot beyond it takes the last
    // entry's name).
    c_shader_glsl* get_shader(INT32 slot);
    // Deletes every shader (and its GL shader) and the c_bind.
    void release_bank();
    // The slot list in the file name + "." + the bank's extension.
    INT32 save(C_PCHAR file);
    INT32 load(C_PCHAR file);
    // The bank's context menu; its entries call the callback with the slot.
    INT32 menu_build(void (*callback)(int slot));
    void set_current(INT32 slot);
    // bind while that object still lives (the environment teardown may
    // delete it with every object left), else null.
    c_bind* get_bind() const;

    c_bind* bind = nullptr;                        // owned
    UINT32 bind_id = 0;                            // object id of bind
    c_shader_glsl* shaders[SLOT_NB] = {};          // owned
    INT32 type = SHADER_TYPE_FRAGMENT;
};

// The four process-wide banks (null before shader_binds_create and after
// shader_binds_release).
extern c_shaders* shader_bank_vertex;
extern c_shaders* shader_bank_geometry;
extern c_shaders* shader_bank_fragment;
extern c_shaders* shader_bank_compute;
// The bank of a stage kind, null when none.
c_shaders* shader_bank_of_type(INT32 type);

// "shader_vertex_bind" "Vertex Shader Bind", "shader_geometry_bind"
// "Geometry Shader Bind", "shader_fragment_bind" "Fragment Shader Bind",
// "shader_compute_bind" "Compute Shader Bind". Existing banks are kept.
void shader_binds_create();
// Deletes them in the order compute, fragment, geometry, vertex.
void shader_binds_release();
// Vertex, geometry, fragment, compute in this order.
void shader_binds_save(C_PCHAR file);
void shader_binds_load(C_PCHAR file);
// Menu callbacks: the bank's current slot.
void shader_bind_select_vertex(int slot);
void shader_bind_select_geometry(int slot);
void shader_bind_select_fragment(int slot);
void shader_bind_select_compute(int slot);
