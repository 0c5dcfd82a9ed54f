// GLSL shaders, programs and shader banks.
#include "gol/shader/glsl.h"

#include "base/box.h"
#include "base/fname_stack.h"
#include "base/print.h"
#include "files/folders/dir_pool.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/shader/shader_master.h"
#include "gol/shader/uniforms.h"
#include "object/bind.h"
#include "object/obj_ui.h"
#include "files/o_str_file.h"

// Turns shader files into GL shader objects, links them into render or compute programs, and keeps
// four slot-addressed banks of shaders. A bank makes a shader on first request with only its file
// name set; load() then reads and compiles it, and a program's relink() attaches, links and
// detaches it and looks the uniforms up again. The first use() after that pushes the sampler
// locations to GL. Programs only borrow shaders, while a bank owns its shaders and its c_bind,
// which it checks for being alive before each access. The text buffers below are shared by all
// loads, so one load must hand its source to GL before another starts.
o_str prepend_texts[SHADER_PREPEND_NB];

UINT32 shader_type_gl_enum(INT32 type)
{
    switch (type) {
    case SHADER_TYPE_FRAGMENT:
        return GL_FRAGMENT_SHADER;
    case SHADER_TYPE_VERTEX:
        return GL_VERTEX_SHADER;
    case SHADER_TYPE_GEOMETRY:
        return GL_GEOMETRY_SHADER;
    case SHADER_TYPE_COMPUTE:
        return GL_COMPUTE_SHADER;
    default:
        // An error code doubles as the "no such stage" answer; load() tests for it before it asks
        // GL for a shader.
        return GL_INVALID_ENUM;
    }
}

// ---------------------------------------------------------------------------
// c_shader

c_shader::c_shader(INT32 kind) : type(kind) {}

c_shader::~c_shader()
{
    fname.clear();
}

void c_shader::set_fname(C_PCHAR text)
{
    fname.set(text);
}

// ---------------------------------------------------------------------------
// c_shader_glsl

c_shader_glsl::c_shader_glsl(INT32 kind) : c_shader(kind) {}

c_shader_glsl::~c_shader_glsl()
{
    if (gl_shader != 0)
        GOL::delete_shader(gl_shader);
    gl_shader = 0;
}

// Keeps fname, so a later load() can build the stage again from the same file.
void c_shader_glsl::release()
{
    compiled = false;
    if (gl_shader != 0)
        GOL::delete_shader(gl_shader);
    gl_shader = 0;
}

void c_shader_glsl::load()
{
    // 1.
    loaded = false;
    // Both flags drop before the first check, so an early return cannot leave the result of an
    // earlier load standing.
    compiled = false;
    if (fname.len == 0) {
        print_error("GLSL_shader, filename is empty");
        return;
    }
    // 2.
    const UINT32 gl_type = shader_type_gl_enum(type);
    // The name and the kind are checked before any GL object is deleted or created.
    if (gl_type == GL_INVALID_ENUM) {
        print_error("GLSL : unknown shader type %d", type);
        return;
    }
    // 3. A reload replaces the GL shader: the previous one is not used
    // again, so it goes now.
    if (gl_shader != 0) {
        GOL::delete_shader(gl_shader);
        gl_shader = 0;
    }
    gl_shader = GOL::create_shader(gl_type);
    if (gl_shader == 0) {
        print_error("GLSL_shader could not create glCreateShader");
        return;
    }

    // 4. The prepended includes, up to the first empty name.
    line_offset = 0;
    // Counts the texts really read, not the names tried, and is also the index of the next free
    // buffer. The last of the 17 buffers is left for the file itself when 16 includes are in use.
    INT32 piece_nb = 0;
    const c_shader_master* master = c_shader_master::instance;
    // Without a shader master the loop does not run and the file is compiled alone.
    for (INT32 i = 0; i < c_shader_master::INCLUDE_NB && master != nullptr; ++i) {
        C_PCHAR name = master->get_include_name(i);
        if (name == nullptr || name[0] == 0)
            break;
        o_str& text = prepend_texts[piece_nb];
        // An unreadable include is reported and skipped. piece_nb stays put, so the next text
        // overwrites this buffer and the list has no gap.
        if (file_read_text(text, name) != 0) {
            print_error("%s() could not read and so prepend \"%s\"", "c_shader_glsl::load", name);
            continue;
        }
        line_offset += text.get_line_count() - 1;
        piece_nb++;
    }

    // 5. The display name.
    o_str* display = fname_stack_push_empty();
    // The short name is only for messages. It lives on the name stack, so each return from here on
    // must be preceded by a pop.
    c_dir_pool::compact_filename(*display, fname);

    // 6. The file's own text.
    o_str& source = prepend_texts[piece_nb];
    // The file's text comes after the includes, so it can use what they declare.
    if (file_read_text(source, fname.c_str()) != 0) {
        print_error("GLSL_shader::load, could not read \"%s\"", display->c_str());
        // The shader made for this load will never be compiled.
        GOL::delete_shader(gl_shader);
        gl_shader = 0;
        fname_stack_pop();
        return;
    }
    piece_nb++;

    // 7.
    loaded = true;
    for (INT32 i = 0; i < piece_nb; ++i) {
        // Only pointers into prepend_texts are stored here, so those texts must not change before
        // the shader_source() call below has taken them.
        GOL::shader_source_pieces[i] = prepend_texts[i].c_str();
        GOL::shader_source_lengths[i] = prepend_texts[i].len;
    }
    GOL::shader_source(gl_shader, piece_nb);
    GOL::check_point("after GOL::shader_source()");

    // 8.
    GOL::compile_shader(gl_shader);

    // 9, 10.
    GLint status = 0;
    // A compile error shows up only in this status, as the compile call itself answers nothing.
    GOL::get_compile_status(gl_shader, &status);
    if (status) {
        print_gl("Shader Line offset %d: \"%s\" compiled", line_offset, display->c_str());
        GOL::print_info_log(false, gl_shader, false, nullptr);
        compiled = true;
    } else {
        print_gl_error("Shader Line offset %d: \"%s\" could not Compile :", line_offset, display->c_str());
        GOL::print_info_log(false, gl_shader, true, nullptr);
        compiled = false;
        // The log belongs to the shader object, so it is printed before the delete. Afterwards
        // gl_shader is 0, and a failed compile leaves no object behind.
        GOL::delete_shader(gl_shader);
        gl_shader = 0;
    }
    // 11.
    fname_stack_pop();
}

// ---------------------------------------------------------------------------
// c_program_glsl

c_program_glsl::c_program_glsl(c_uniforms_glsl* uniform_set) : uniforms(uniform_set) {}

c_program_glsl::~c_program_glsl()
{
    // Derived destructors have already run and detached their own stages, which leaves
    // first_shader null here. The uniform set and the GL program go after that.
    c_program_glsl::detach();
    delete uniforms;
    uniforms = nullptr;
    // state is a member of this object, so the attribute stack has to drop its reference before
    // the memory goes away.
    GOL::c_attrib_stack::forget_program(&state);
    if (program != 0) {
        // A deleted name that stayed "bound" would let a later program that
        // gets the same name skip its glUseProgram.
        if (GOL::program_bound == program)
            GOL::use_program(0);
        GOL::delete_program(program);
        program = 0;
    }
    linked = false;
}

UINT32 c_program_glsl::get_program_always()
{
    // The program object is made once and kept over relinks, so its GL name stays the same. After
    // a failure program is still 0 and the next call tries again.
    if (program == 0) {
        program = GOL::create_program();
        if (program == 0)
            print_gl_error("%s() : could not create shader program object", "c_program_glsl::get_program_always");
    }
    return program;
}

void c_program_glsl::use()
{
    GOL::use_program(program);
    GOL::program_cur = &state;
    // The locations are copied from the uniform set only while the mark is set. Code that locates
    // the uniforms again must therefore set samplers_dirty too, or state keeps the old locations.
    if (!samplers_dirty)
        return;
    if (uniforms != nullptr) {
        state.sampler_array_location = uniforms->loc_tex2d;
        for (INT32 i = 0; i < GOL::PROGRAM_SAMPLER_NB; ++i)
            state.sampler_locations[i] = uniforms->loc_samplers[i];
    } else {
        // GL ignores a uniform sent to location -1, so a program without a uniform set gets no
        // sampler values.
        state.sampler_array_location = -1;
        for (INT32& location : state.sampler_locations)
            location = -1;
    }
    GOL::program_send_samplers(&state);
}

void c_program_glsl::detach()
{
    // The shader may have lost its GL object since it was attached, so both names are tested. The
    // pointer is cleared in either case, as it is not owned.
    if (first_shader != nullptr && program != 0 && first_shader->gl_shader != 0)
        qgl::glDetachShader(program, first_shader->gl_shader);
    first_shader = nullptr;
}

INT32 c_program_glsl::attrib_location(C_PCHAR name)
{
    // GL also answers -1 for an attribute that is not active, so callers have one value to test
    // for.
    if (program == 0 || name == nullptr)
        return -1;
    return qgl::glGetAttribLocation(program, name);
}

// Sets linked only on success. Callers clear it first, otherwise a failed link would still show
// the earlier result. Formats with fewer than three names get empty strings for the rest, which
// the print ignores.
bool c_program_glsl::link_and_report(C_PCHAR names_format, C_PCHAR a, C_PCHAR b, C_PCHAR c)
{
    // 4.
    GOL::link_program(program);
    GLint status = 0;
    GOL::get_program_iv(program, GL_LINK_STATUS, &status);
    const bool ok = status != 0;
    if (!ok)
        print_error_where(names_format, a, b, c);
    // 5.
    GOL::print_info_log(true, program, !ok, ok ? "linked" : "could not link program :");
    // 6.
    if (ok) {
        linked = true;
        const c_shader_master* master = c_shader_master::instance;
        // Validation checks the program against the GL state of this moment, so its result is only
        // logged and does not change the answer.
        if (master != nullptr && master->do_validate) {
            GOL::validate_program(program);
            GLint valid = 0;
            GOL::get_program_iv(program, GL_VALIDATE_STATUS, &valid);
            GOL::print_info_log(true, program, valid == 0, valid ? "validated" : "could not validate program : ");
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------
// c_program_render_glsl

c_program_render_glsl::c_program_render_glsl() : c_program_glsl(new c_uniforms_render_glsl()) {}

c_program_render_glsl::~c_program_render_glsl()
{
    // The base destructor knows first_shader only, and this class's pointers are gone by then, so
    // the fragment and geometry stages must be detached here.
    detach_all();
}

c_uniforms_render_glsl* c_program_render_glsl::get_uniforms() const
{
    // The constructor hands the base a c_uniforms_render_glsl, which is what makes this unchecked
    // cast valid. It must stay so if uniforms is ever replaced.
    return static_cast<c_uniforms_render_glsl*>(uniforms);
}

// Only stores the values. They are checked and sent to GL at the next link() that has a geometry
// stage, because GL reads them when it links.
void c_program_render_glsl::set_geometry_layout(INT32 input_type, INT32 output_type, INT32 vertices_out)
{
    geometry_input_type = input_type;
    geometry_output_type = output_type;
    geometry_vertices_out = vertices_out;
}

void c_program_render_glsl::detach_all()
{
    if (program != 0) {
        // The shaders are dereferenced, so they must still exist while they are attached. link()
        // ends with this call, so the pointers are normally null between links.
        c_shader_glsl* const attached[3] = {first_shader, fragment_shader, geometry_shader};
        for (c_shader_glsl* shader : attached)
            if (shader != nullptr && shader->gl_shader != 0)
                qgl::glDetachShader(program, shader->gl_shader);
    }
    first_shader = nullptr;
    fragment_shader = nullptr;
    geometry_shader = nullptr;
}

void c_program_render_glsl::detach()
{
    detach_all();
}

namespace {

// The name of an attached shader for the link lines.
C_PCHAR shader_name(const c_shader_glsl* shader)
{
    // The text belongs to the shader's fname and is valid only while that is unchanged. Null gives
    // an empty string, so it can go straight into a print.
    return shader != nullptr ? shader->fname.c_str() : "";
}

void attach(UINT32 program, c_shader_glsl* shader)
{
    if (shader != nullptr)
        qgl::glAttachShader(program, shader->gl_shader);
}

}  // namespace

// Does not detach beforehand; relink() does that. The uniforms are not located here either, so a
// caller that uses link() alone has to do it before it relies on their locations.
bool c_program_render_glsl::link(c_shader_glsl* vertex, c_shader_glsl* fragment, c_shader_glsl* geometry)
{
    // 1.
    linked = false;
    if (get_program_always() == 0)
        return false;
    // 2.
    attach(program, vertex);
    first_shader = vertex;
    attach(program, fragment);
    fragment_shader = fragment;
    // A bad geometry layout clears this instead of returning, so that the stages attached so far
    // are still detached at the end and linked stays false.
    bool do_link = true;
    // 3.
    if (geometry != nullptr) {
        attach(program, geometry);
        geometry_shader = geometry;
        static const GLint inputs[5] = {GL_POINTS, GL_LINES, GL_LINES_ADJACENCY_EXT, GL_TRIANGLES,
                                        GL_TRIANGLES_ADJACENCY_EXT};
        static const GLint outputs[3] = {GL_POINTS, GL_LINE_STRIP, GL_TRIANGLE_STRIP};
        // The range test also guards the index into the table above: 0 to 4 for inputs, 0 to 2 for
        // outputs below.
        if (geometry_input_type < 0 || geometry_input_type > 4) {
            print_error_where("GLSL program : unknown geometry input type");
            do_link = false;
        } else {
            qgl::glProgramParameteri(program, GL_GEOMETRY_INPUT_TYPE_EXT, inputs[geometry_input_type]);
            if (geometry_output_type < 0 || geometry_output_type > 2) {
                print_error_where("GLSL program : unknown geometry output type");
                do_link = false;
            } else {
                qgl::glProgramParameteri(program, GL_GEOMETRY_OUTPUT_TYPE_EXT, outputs[geometry_output_type]);
                // Takes the smaller of the two values: with a context maximum of 256, a request
                // for 300 becomes 256 and a request for 100 stays 100.
                const INT32 vertices = geometry_vertices_out < GOL::geometry_output_vertices_max
                                           ? geometry_vertices_out
                                           : GOL::geometry_output_vertices_max;
                qgl::glProgramParameteri(program, GL_GEOMETRY_VERTICES_OUT_EXT, vertices);
            }
        }
    }
    // 4 to 6.
    if (do_link) {
        // The message lists the names in pipeline order, vertex, geometry, fragment, which differs
        // from the parameter order.
        if (geometry != nullptr)
            link_and_report("GLSL link problem. in %s / %s / %s", shader_name(vertex), shader_name(geometry),
                            shader_name(fragment));
        else
            link_and_report("GLSL link problem. in %s / %s", shader_name(vertex), shader_name(fragment), "");
    }
    // 8.
    detach_all();
    // Detaching does not undo the link, since the program keeps its own executable. The shaders
    // can therefore be reloaded or deleted without harm to a linked program.
    return linked;
}

bool c_program_render_glsl::relink(c_shader_glsl* vertex, c_shader_glsl* fragment, c_shader_glsl* geometry)
{
    detach_all();
    link(vertex, fragment, geometry);
    // A link may move uniform locations and sets uniform values, sampler units included, back to
    // zero. So both the lookup and the sampler mark are needed after each successful link.
    if (linked) {
        if (uniforms != nullptr)
            uniforms->locate(program);
        samplers_dirty = true;
    }
    return linked;
}

// ---------------------------------------------------------------------------
// c_program_compute_glsl

c_program_compute_glsl::c_program_compute_glsl() : c_program_glsl(new c_uniforms_compute_glsl()) {}

c_program_compute_glsl::~c_program_compute_glsl()
{
    detach();
}

c_uniforms_compute_glsl* c_program_compute_glsl::get_uniforms() const
{
    return static_cast<c_uniforms_compute_glsl*>(uniforms);
}

// Same sequence as the render link with a single stage, which is held in first_shader, so the base
// detach() is enough.
bool c_program_compute_glsl::link(c_shader_glsl* compute)
{
    linked = false;
    if (get_program_always() == 0)
        return false;
    attach(program, compute);
    first_shader = compute;
    link_and_report("GLSL link problem. in %s", shader_name(compute), "", "");
    detach();
    return linked;
}

bool c_program_compute_glsl::relink(c_shader_glsl* compute)
{
    // The reset comes before the link and happens even if the link then fails, so values cached
    // for the previous link are not carried over.
    if (uniforms != nullptr)
        uniforms->reset();
    detach();
    link(compute);
    if (linked) {
        if (uniforms != nullptr)
            uniforms->locate(program);
        samplers_dirty = true;
    }
    return linked;
}

// ---------------------------------------------------------------------------
// c_shaders

c_shaders* shader_bank_vertex = nullptr;
c_shaders* shader_bank_geometry = nullptr;
c_shaders* shader_bank_fragment = nullptr;
c_shaders* shader_bank_compute = nullptr;

namespace {

// The c_bind of a bank when it still lives (the environment teardown may
// have deleted it with the other objects).
c_bind* live_bind(c_bind* bind, UINT32 id)
{
    if (bind == nullptr)
        return nullptr;
    c_obj_ui* in_table = obj_table_get(id & OBJ_INDEX_MASK);
    // The pointer is compared before anything is read through it, because bind may point to a
    // deleted object. The id is compared as a whole as well: the low bits only give the table
    // index, and a newer object could sit at the same index and address.
    if (in_table != static_cast<c_obj_ui*>(bind) || in_table->_id != id)
        return nullptr;
    return bind;
}

}  // namespace

c_shaders::c_shaders(INT32 kind) : type(kind) {}

c_shaders::~c_shaders()
{
    release_bank();
}

INT32 c_shaders::create_bind(C_PCHAR name, C_PCHAR label)
{
    // A living c_bind is kept as it is, and the name and label passed in are then ignored.
    if (live_bind(bind, bind_id) != nullptr)
        return 0;
    bind = c_bind_abstract::new_bank(name);
    if (bind == nullptr) {
        bind_id = 0;
        return -1;
    }
    bind_id = bind->_id;
    bind->set(SLOT_NB, label, name, 4, true, false);
    return 0;
}

// The c_bind is made first, so a failure returns with the shader slots untouched. On success the
// slots are emptied, and pointers obtained from get_shader() before are no longer valid.
INT32 c_shaders::create_bank(C_PCHAR name, C_PCHAR label)
{
    if (create_bind(name, label) != 0) {
        print_error_box("Can't allocate the shader list");
        return -1;
    }
    for (c_shader_glsl*& shader : shaders)
        if (shader != nullptr) {
            delete shader;
            shader = nullptr;
        }
    return 0;
}

// Returns a shader owned by the bank, to be used only until the bank is released or created again.
// It is not loaded here; the caller has to call load().
c_shader_glsl* c_shaders::get_shader(INT32 slot)
{
    // The shader table has 512 slots: a slot outside them is taken as the
    // nearest one, as its name is.
    INT32 s = slot < 0 ? 0 : (slot >= SLOT_NB ? SLOT_NB - 1 : slot);
    if (shaders[s] != nullptr)
        return shaders[s];
    c_shader_glsl* shader = new c_shader_glsl(type);
    c_bind* b = live_bind(bind, bind_id);
    // With no living c_bind or an empty list the shader is still made, but without a name, and its
    // load() reports the empty file name.
    const INT32 count = b != nullptr ? static_cast<INT32>(b->items.size()) : 0;
    if (count > 0) {
        // The list may be shorter than the table, so it has its own clamp. With 10 entries, slot
        // 20 is stored at table index 20 but takes the name of entry 9. The name is read only when
        // the shader is made.
        INT32 entry = slot < 0 ? 0 : (slot >= count ? count - 1 : slot);
        shader->set_fname(b->items[entry].c_str());
    }
    shaders[s] = shader;
    return shader;
}

// Can be called repeatedly, as all pointers end up null. The destructor relies on this after an
// explicit release.
void c_shaders::release_bank()
{
    for (c_shader_glsl*& shader : shaders) {
        delete shader;
        shader = nullptr;
    }
    // Deleted only if it is still in the object table, since the environment teardown may have
    // deleted it already.
    if (c_bind* b = live_bind(bind, bind_id))
        delete b;
    bind = nullptr;
    bind_id = 0;
}

INT32 c_shaders::save(C_PCHAR file)
{
    c_bind* b = live_bind(bind, bind_id);
    if (b == nullptr)
        return -1;
    // The extension comes from the c_bind and differs per bank, so the four banks can be saved
    // under one file name without overwriting each other.
    return c_obj_ui::save_to_file(b, file, b->get_file_ext());
}

INT32 c_shaders::load(C_PCHAR file)
{
    c_bind* b = live_bind(bind, bind_id);
    if (b == nullptr)
        return -1;
    // Only the c_bind is passed to the loader; the shader slots are not touched here.
    return c_obj_ui::load_from_file(b, file);
}

INT32 c_shaders::menu_build(void (*callback)(int slot))
{
    c_bind* b = live_bind(bind, bind_id);
    // Answers 0 without a c_bind, unlike save() and load(), which answer -1.
    if (b == nullptr)
        return 0;
    return b->menu_build(0, callback);
}

c_bind* c_shaders::get_bind() const
{
    return live_bind(bind, bind_id);
}

void c_shaders::set_current(INT32 slot)
{
    if (c_bind* b = live_bind(bind, bind_id))
        b->set_cur(slot);
}

// Null can also mean a valid kind whose bank has not been created, so callers must test the
// result.
c_shaders* shader_bank_of_type(INT32 type)
{
    switch (type) {
    case SHADER_TYPE_FRAGMENT:
        return shader_bank_fragment;
    case SHADER_TYPE_VERTEX:
        return shader_bank_vertex;
    case SHADER_TYPE_GEOMETRY:
        return shader_bank_geometry;
    case SHADER_TYPE_COMPUTE:
        return shader_bank_compute;
    default:
        return nullptr;
    }
}

namespace {

// Takes the global pointer by reference. After a failure it is null again, so later code sees no
// bank and another call can retry.
void bank_create(c_shaders*& bank, INT32 type, C_PCHAR name, C_PCHAR label)
{
    if (bank != nullptr)
        return;
    bank = new c_shaders(type);
    if (bank->create_bank(name, label) != 0) {
        delete bank;
        bank = nullptr;
    }
}

void bank_release(c_shaders*& bank)
{
    // Deleting null does nothing, so a bank that was never created needs no test.
    delete bank;
    bank = nullptr;
}

}  // namespace

void shader_binds_create()
{
    bank_create(shader_bank_vertex, SHADER_TYPE_VERTEX, "shader_vertex_bind", "Vertex Shader Bind");
    bank_create(shader_bank_geometry, SHADER_TYPE_GEOMETRY, "shader_geometry_bind", "Geometry Shader Bind");
    bank_create(shader_bank_fragment, SHADER_TYPE_FRAGMENT, "shader_fragment_bind", "Fragment Shader Bind");
    bank_create(shader_bank_compute, SHADER_TYPE_COMPUTE, "shader_compute_bind", "Compute Shader Bind");
}

void shader_binds_release()
{
    bank_release(shader_bank_compute);
    bank_release(shader_bank_fragment);
    bank_release(shader_bank_geometry);
    bank_release(shader_bank_vertex);
}

void shader_binds_save(C_PCHAR file)
{
    c_shaders* const banks[4] = {shader_bank_vertex, shader_bank_geometry, shader_bank_fragment,
                                 shader_bank_compute};
    // The result of each save is dropped, so a failure in one bank does not stop the others.
    for (c_shaders* bank : banks)
        if (bank != nullptr)
            bank->save(file);
}

void shader_binds_load(C_PCHAR file)
{
    c_shaders* const banks[4] = {shader_bank_vertex, shader_bank_geometry, shader_bank_fragment,
                                 shader_bank_compute};
    // Banks must exist before this call, as a missing one is skipped and not created.
    for (c_shaders* bank : banks)
        if (bank != nullptr)
            bank->load(file);
}

// The menu callback receives nothing but the slot, so each bank needs a function of its own that
// knows which bank to change.
void shader_bind_select_vertex(int slot)
{
    if (shader_bank_vertex != nullptr)
        shader_bank_vertex->set_current(slot);
}

void shader_bind_select_geometry(int slot)
{
    if (shader_bank_geometry != nullptr)
        shader_bank_geometry->set_current(slot);
}

void shader_bind_select_fragment(int slot)
{
    if (shader_bank_fragment != nullptr)
        shader_bank_fragment->set_current(slot);
}

void shader_bind_select_compute(int slot)
{
    if (shader_bank_compute != nullptr)
        shader_bank_compute->set_current(slot);
}
