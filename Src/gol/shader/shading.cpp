// The shading node: stage loading, program builds, compute slots and the
// uniform uploads.
#include "gol/shader/shading.h"

#include <cstring>
#include <new>

#include "base/mem.h"
#include "base/print.h"
#include "files/env/data_dialogs.h"
#include "files/dir.h"
#include "files/file.h"
#include "gol/core/gl_dispatch.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/shader_master.h"
#include "object/factory.h"

// Turns a shading node's stage settings into linked GL programs and sends the node's uniform
// values to them. On each update, load_stage picks a shader for each stage in use, either the
// stage's own one read from a file or one borrowed from a bank, and tells whether it changed; a
// change relinks the program. The render and compute paths run separately, and the compute program
// is published in the shared slot table. The upload methods rely on the programs and valid marks
// that update() leaves behind. The destructor takes the node out of the shared pointers and slots.
c_shading* shading_current = nullptr;
c_shading* shading_ui = nullptr;
c_shading* shading_default = nullptr;
c_shading* shading_previous = nullptr;
// Shared by all shading nodes. A slot borrows its pointers: the program belongs to the node, whose
// destructor empties the slots that name it.
shading_compute_slot compute_slots[c_shading::COMPUTE_SLOT_NB];

namespace {

// Last-write time of a shader file (0 when unknown, as the file layer gives
// it).
INT64 file_time_of(const o_str& name)
{
    // An empty name gives the same 0 as an unknown time.
    if (name.len == 0)
        return 0;
    return c_file::get_mdate(name.c_str());
}

bool same_text(const o_str& a, const o_str& b)
{
    // Exact comparison: names that differ only in case count as different.
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

// A path element ".." anywhere in the text ("/" and "\" both separate).
bool has_parent_element(C_PCHAR text)
{
    const char* start = text;
    // Checks each element when its separator or the end is reached. In "a/../b" the second element
    // is two characters long and both are dots, so the answer is true; "a..b" is one element of
    // four characters and passes.
    for (const char* p = text;; ++p) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (p - start == 2 && start[0] == '.' && start[1] == '.')
                return true;
            if (*p == 0)
                return false;
            start = p + 1;
        }
    }
}

// "/...", "\...", or a drive form "C:...".
bool is_absolute_name(C_PCHAR text)
{
    if (text[0] == '/' || text[0] == '\\')
        return true;
    const char c = text[0];
    // A letter and a colon are enough, so "C:x.frag" counts as absolute too. text[1] can be read
    // because text[0] is a letter, not the end.
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && text[1] == ':';
}

}  // namespace

// Tells whether the linked program has an active attribute of its own, as opposed to the built-in
// ones that GLSL names with "gl_". With only gl_Vertex active the result is false; one attribute
// called "position" makes it true. Needs a current GL context.
bool program_reads_generic_attributes(UINT32 program)
{
    if (program == 0)
        return false;
    GLint count = 0;
    qgl::glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        // A longer name is cut to fit the buffer, which does no harm as only its first three
        // characters are compared.
        char name[64] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        qgl::glGetActiveAttrib(program, static_cast<GLuint>(i), static_cast<GLsizei>(sizeof name), &length, &size,
                               &type, name);
        if (length > 0 && std::strncmp(name, "gl_", 3) != 0)
            return true;
    }
    return false;
}

// Either dialog is enough. load_stage then puts off reloading but leaves the dirty marks set, so
// the work is done by a later update.
bool shading_file_dialog_running()
{
    return data_request_param.dialog_running.load(std::memory_order_acquire) ||
           data_request_load.dialog_running.load(std::memory_order_acquire);
}

// Builds the full path of a stage file and keeps it within the folder. With folder "D:/glsl/", the
// name "blur.frag" gives "D:/glsl/blur.frag", "D:/glsl/sub/a.frag" is kept as it is, and
// "../a.frag" is refused. On refusal the result is false, why (which may be null) gets a reason,
// and path still holds the joined text, for messages only.
bool shading_make_stage_path(const o_str& folder, const o_str& name, o_str& path, C_PCHAR* why)
{
    C_PCHAR reason = nullptr;
    o_str asked(name);
    asked.backslash_to_slash();
    o_str dir(folder);
    dir.backslash_to_slash();
    // Trailing slashes are cut so that the joined path has one separator and the prefix test has a
    // fixed end. A folder that is just "/" keeps its slash.
    while (dir.len > 1 && dir.data[dir.len - 1] == '/') {
        dir.data[dir.len - 1] = 0;
        dir.len--;
    }
    if (has_parent_element(asked.c_str())) {
        reason = "a shader file name can't go up a folder with \"..\"";
    } else if (is_absolute_name(asked.c_str())) {
        // Inside the folder: the name as it is.
        const bool inside = dir.len > 0 && !has_parent_element(dir.c_str()) &&
                            std::strncmp(asked.c_str(), dir.c_str(), static_cast<size_t>(dir.len)) == 0 &&
                            (asked.c_str()[dir.len] == '/' || dir.c_str()[dir.len - 1] == '/');
        // A matching prefix is not enough: for the folder "D:/glsl", the name "D:/glsl2/a.frag"
        // matches seven characters, but the next one is '2' and not '/'. The folder "/" ends with
        // the separator itself, hence the second form of that test. The character at dir.len is
        // read only after the whole prefix has matched, so it lies within the text or is its end.
        if (inside) {
            path.set_str(asked);
            if (why)
                *why = nullptr;
            return true;
        }
        reason = "an absolute shader file name must lie inside the shader folder";
    }
    path.set_str(dir);
    path.add("/");
    path.add_str(asked);
    // An earlier reason is kept; this one is for a relative name with no folder to put it in.
    if (reason == nullptr && dir.len == 0)
        reason = "no shader folder for this file name";
    if (why)
        *why = reason;
    return reason == nullptr;
}

// ---------------------------------------------------------------------------
// c_shader_data

c_shading::c_shader_data::~c_shader_data()
{
    // current may point to own or to a shader borrowed from a bank, so it is only dropped; own is
    // the one the stage deletes.
    current = nullptr;
    delete own;
    own = nullptr;
    fname_asked.clear();
    dir_used.clear();
    fname_used.clear();
}

// ---------------------------------------------------------------------------
// c_shading

c_factory_base* c_shading::get_factory()
{
    static c_factory<c_shading> factory("shading", c_obj_ui::get_factory(), "Shading", "shading", nullptr);
    return &factory;
}

c_shading::c_shading(c_factory_base* factory) : c_obj_ui(factory)
{
    valid = false;
    // The node has an id of its own before its first build; update() takes a new one after each
    // successful link.
    id_unique::positif_32(&change_id);
    last_build_frame = 0;
    // The row lookups are made before any row is addressed.
    for (INT32 s = STAGE_VERTEX; s <= STAGE_COMPUTE; ++s)
        rows_of(s);
    param_init_with(get_param_defs(), PARAM_NB);
}

c_shading::~c_shading()
{
    // The program is unbound before it is deleted below, so that GL is not left with this node's
    // program in use.
    if (shading_current == this && GOL::program_bound != 0)
        GOL::use_program(0);
    shading_current = nullptr;
    if (shading_previous == this)
        shading_previous = nullptr;
    if (shading_ui == this)
        shading_ui = nullptr;
    if (shading_default == this)
        shading_default = nullptr;
    // The slots are emptied before compute_program is deleted, as they hold plain pointers to it.
    for (shading_compute_slot& slot : compute_slots)
        if (slot.shading == this) {
            slot.shading = nullptr;
            slot.program = nullptr;
        }
    // The programs go first: members are destroyed after this body, so the stages' own shaders
    // still exist while the programs are deleted.
    delete render_program;
    render_program = nullptr;
    valid = false;
    delete compute_program;
    compute_program = nullptr;
    compute.valid = false;
    // The stages' own shaders (and their GL shaders) go with their records.
}

// Gives a pointer into this node, good for as long as the node lives, and null for an index that
// is no stage.
c_shading::c_shader_data* c_shading::stage_of(INT32 index)
{
    switch (index) {
    case STAGE_VERTEX:
        return &vertex;
    case STAGE_GEOMETRY:
        return &geometry;
    case STAGE_FRAGMENT:
        return &fragment;
    case STAGE_COMPUTE:
        return &compute;
    default:
        return nullptr;
    }
}

INT32 c_shading::stage_kind(INT32 index)
{
    switch (index) {
    case STAGE_VERTEX:
        return SHADER_TYPE_VERTEX;
    case STAGE_GEOMETRY:
        return SHADER_TYPE_GEOMETRY;
    case STAGE_FRAGMENT:
        return SHADER_TYPE_FRAGMENT;
    case STAGE_COMPUTE:
        return SHADER_TYPE_COMPUTE;
    default:
        return -1;
    }
}

C_PCHAR c_shading::status_text() const
{
    // One buffer serves all nodes, and the next call overwrites it, so a caller that keeps the
    // text has to copy it. The OFF state hides whether the program is valid.
    static o_str text;
    if (!_active)
        text.set("OFF ");
    else
        text.set(valid ? "Valid " : "Invalid ");
    return text.c_str();
}

INT32 c_shading::attrib_location(C_PCHAR name)
{
    if (!valid || render_program == nullptr)
        return -1;
    return render_program->attrib_location(name);
}

// Any other location leaves the folder empty, and shading_make_stage_path then refuses a relative
// name.
void c_shading::location_folder(INT32 location, o_str& folder) const
{
    folder.clear();
    if (location == LOCATION_LOCAL)
        folder.set_dir_of(_filename);
    else if (location == LOCATION_QVK)
        folder.set_str(dir_kernel);
}

// Brings one stage up to date and returns true when the program that uses it must be relinked,
// because the shader was reloaded or another one took its place. A null bank is how update() says
// that the stage is not in use.
bool c_shading::load_stage(c_shader_data& stage, c_shaders* bank)
{
    // 1. The stage is not used.
    if (bank == nullptr) {
        stage.loaded = false;
        stage.valid = false;
        // With the time forgotten, a watched stage that comes back into use no longer matches its
        // file and is loaded again.
        stage.file_time = NOT_SET;
        return false;
    }

    // 2. The shader.
    const bool from_file = stage.location == LOCATION_LOCAL || stage.location == LOCATION_QVK;
    c_shader_glsl* shader = nullptr;
    if (from_file) {
        // Made at the first use of a file location and kept for later ones. The dirty mark is
        // needed because the new shader has nothing loaded yet.
        if (stage.own == nullptr) {
            stage.own = new (std::nothrow) c_shader_glsl(bank->type);
            if (stage.own == nullptr) {
                ::print_error("%s() can't allocate a shader", "c_shading::load_stage");
                stage.loaded = false;
                stage.valid = false;
                return false;
            }
            stage.dirty = true;
        }
        shader = stage.own;
    } else {
        // The shader stays the bank's property. Another choice in bind shows up as a pointer other
        // than current and marks the stage dirty.
        shader = bank->get_shader(stage.bind);
        if (shader == nullptr) {
            stage.loaded = false;
            stage.valid = false;
            return false;
        }
        if (shader != stage.current)
            stage.dirty = true;
    }

    o_str folder;
    bool folder_made = false;
    bool result = false;

    // 3. Nothing is reloaded while a file dialog runs.
    if (!shading_file_dialog_running()) {
        // 4. Anything to do?
        bool nothing = false;
        // A dirty mark or a changed location reloads without looking at the file. Otherwise the
        // master's policy decides whether the file time counts: NO ignores it, ALLOW follows the
        // stage's own switch and FORCE looks at it each time. Without a master, ALLOW applies.
        if (!stage.dirty && stage.location == stage.location_used) {
            bool check = false;
            const c_shader_master* master = c_shader_master::instance;
            const INT32 policy = master ? master->file_check_change : c_shader_master::FILE_CHECK_ALLOW;
            if (policy == c_shader_master::FILE_CHECK_ALLOW)
                check = stage.file_check_change;
            else if (policy == c_shader_master::FILE_CHECK_FORCE)
                check = true;
            // A refused name has no file to watch.
            if (from_file && stage.refused)
                check = false;
            // Even with an unchanged or unwatched file, a file stage reloads when the name asked
            // differs from the one used: from "a.frag" to "b.frag" it loads under the NO policy
            // too.
            if (!check || file_time_of(shader->fname) == stage.file_time)
                nothing = !from_file || same_text(stage.fname_used, stage.fname_asked);
        }

        // 5. Reload.
        if (!nothing) {
            // Cleared before the load, so a shader that fails to load is not tried again on each
            // update.
            stage.dirty = false;
            if (from_file) {
                location_folder(stage.location, folder);
                folder_made = true;
                ::print_debug("dir is %s", folder.c_str());
                o_str path;
                C_PCHAR why = nullptr;
                const bool ok = shading_make_stage_path(folder, stage.fname_asked, path, &why);
                ::print_debug("fname is %s", path.c_str());
                if (ok) {
                    stage.refused = false;
                    shader->set_fname(path.c_str());
                    shader->load();
                } else {
                    // The previous shader is dropped: a stage never keeps
                    // a file other than the one asked.
                    stage.refused = true;
                    ::print_error("%s() %s : \"%s\"", "c_shading::load_stage", why ? why : "refused",
                                  stage.fname_asked.c_str());
                    shader->set_fname(nullptr);
                    shader->release();
                    shader->loaded = false;
                }
            } else {
                stage.refused = false;
                shader->load();
            }
            // Makes the comparison in step 6 fail even when the same shader object was reloaded,
            // so that the folder, name and file time are recorded anew.
            stage.current = nullptr;
            stage.location_used = stage.location;
            result = true;
        }
    }

    // 6.
    stage.loaded = shader->loaded;
    stage.valid = shader->compiled;
    // The same pointer here means that step 5 did not run, so the recorded names and time still
    // hold.
    if (shader == stage.current)
        return result;
    stage.current = shader;
    if (from_file) {
        if (!folder_made)
            location_folder(stage.location, folder);
        stage.dir_used.set_str(folder);
        // Recorded for a refused name as well. Asked and used are then equal, so the refusal is
        // printed once and not on each update, until the name or location changes or the stage is
        // marked dirty.
        stage.fname_used.set_str(stage.fname_asked);
    } else {
        stage.dir_used.set_dir_of(shader->fname);
        stage.fname_used.set_fname_with_ext(shader->fname);
    }
    // A refused stage has no file behind it, so there is no time to keep.
    stage.file_time = (from_file && stage.refused) ? NOT_SET : file_time_of(shader->fname);
    return true;
}

// Reloads what changed, relinks what depends on it and sets valid. The uploads should follow it,
// as they read the marks it sets. valid speaks for the render path only; compute.valid is
// separate.
void c_shading::update()
{
    // 1.
    if (!GOL::shader_use) {
        valid = false;
        return;
    }
    // 2.
    const c_shader_master* master = c_shader_master::instance;
    // A forced reload is due only when it is newer than the last build: a request stamped 100
    // reaches a node built at 40, not one built at 100. A stage that is not in use keeps its dirty
    // mark until it is next loaded.
    if ((master != nullptr && master->force_reload_frame > last_build_frame) || reload_all) {
        reload_all = false;
        vertex.dirty = true;
        geometry.dirty = true;
        fragment.dirty = true;
        compute.dirty = true;
    }
    // 3.
    valid = false;

    // 4. Render path.
    if (_active) {
        // Each stage is loaded in a statement of its own. Joining the calls with || would stop at
        // the first change and leave the later stages out of date.
        const bool v = load_stage(vertex, shader_bank_vertex);
        // Both the global switch and the node's own are needed. Otherwise the null bank makes
        // geometry.valid false, which also turns off the geometry uploads.
        const bool geom = GOL::geometry_use && geometry_shader_active;
        const bool g = load_stage(geometry, geom ? shader_bank_geometry : nullptr);
        const bool f = load_stage(fragment, shader_bank_fragment);
        if (vertex.valid && fragment.valid && (!geom || geometry.valid)) {
            bool build = true;
            if (render_program == nullptr) {
                render_program = new (std::nothrow) c_program_render_glsl();
                if (render_program == nullptr) {
                    ::print_error("%s() can't allocate the render program", "c_shading::update");
                    build = false;
                }
            } else if (!v && !g && !f) {
                // Nothing changed, so the earlier link result stands. A failed link is not tried
                // again until a stage changes.
                valid = render_program->linked;
                build = false;
            }
            if (build) {
                // Goes before relink because GL applies a program's geometry input type, output
                // type and vertex count when it links.
                if (geom && geometry.current != nullptr)
                    render_program->set_geometry_layout(geometry_input_type, geometry_output_type,
                                                        geometry_vertices_out);
                C_PCHAR no_message = nullptr;
                print_debug(no_message);
                render_program->relink(vertex.current, fragment.current, geom ? geometry.current : nullptr);
                if (render_program->linked) {
                    id_unique::positif_32(&change_id);
                    valid = true;
                    // Asked after the link, since the list of active attributes is a result of
                    // linking.
                    uses_generic_attributes = program_reads_generic_attributes(render_program->program);
                } else {
                    valid = false;
                    uses_generic_attributes = false;
                }
                // Noted after a failed link too, so that one forced reload does not rebuild a
                // faulty shader on each frame.
                last_build_frame = render_frame_counter;
            }
        } else {
            valid = false;
        }
    }

    // 5. Compute path (whatever `active` says).
    if (compute_active) {
        // With compute switched off globally, the null bank makes the stage invalid, and the slot
        // loses its program below.
        bool c = load_stage(compute, GOL::compute_use ? shader_bank_compute : nullptr);
        // Checked before compute_slots is indexed; a number outside the table ends the update
        // without touching any slot.
        if (compute_slot < 0 || compute_slot >= COMPUTE_SLOT_NB) {
            ::print_error("%s() compute slot %d out of 0..%d", "c_shading::update", compute_slot,
                          COMPUTE_SLOT_NB - 1);
            return;
        }
        shading_compute_slot& slot = compute_slots[compute_slot];
        if (!compute.valid) {
            slot.program = nullptr;
            return;
        }
        if (compute_program == nullptr) {
            compute_program = new (std::nothrow) c_program_compute_glsl();
            if (compute_program == nullptr) {
                ::print_error("%s() can't allocate the compute program", "c_shading::update");
                slot.program = nullptr;
                return;
            }
            // A new program has to be linked even when load_stage reports no change, which happens
            // if the stage was loaded in an earlier update that could not allocate the program.
            c = true;
        }
        if (c) {
            C_PCHAR no_message = nullptr;
            print_debug(no_message);
            compute_program->relink(compute.current);
            last_build_frame = render_frame_counter;
        }
        // Written on each update with a valid compute stage, so when several nodes name one slot,
        // the node updated last holds it.
        slot.shading = this;
        slot.program = compute_program;
    }
}

// ---------------------------------------------------------------------------
// Uniform uploads

namespace {

// Prints an error with the caller's name and gives null when there is no program or it has no
// uniforms object. Callers test the result and then send nothing.
c_uniforms_render_glsl* render_uniforms(c_program_render_glsl* program, C_PCHAR function)
{
    c_uniforms_render_glsl* uniforms = program ? program->get_uniforms() : nullptr;
    if (uniforms == nullptr)
        ::print_error("%s() no render program", function);
    return uniforms;
}

c_uniforms_compute_glsl* compute_uniforms(c_program_compute_glsl* program, C_PCHAR function)
{
    c_uniforms_compute_glsl* uniforms = program ? program->get_uniforms() : nullptr;
    if (uniforms == nullptr)
        ::print_error("%s() no compute program", function);
    return uniforms;
}

}  // namespace

// Stays silent without a valid program, as that is an ordinary state for a node. The narrower
// vertex and fragment uploads below test only that a program exists and print an error if not.
void c_shading::update_uniform_render()
{
    if (!valid || render_program == nullptr)
        return;
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_render"))
        u->upload_render(uniform, geometry.valid, fu_mouse_time_auto);
}

void c_shading::update_uniform_vertex_float()
{
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_vertex_float"))
        u->upload_vertex_float(uniform);
}

void c_shading::update_uniform_vertex_int()
{
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_vertex_int"))
        u->upload_vertex_int(uniform);
}

void c_shading::update_uniform_vertex_vec4()
{
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_vertex_vec4"))
        u->upload_vertex_vec4(uniform);
}

void c_shading::update_uniform_vertex()
{
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_vertex"))
        u->upload_vertex(uniform);
}

// A node without a valid geometry stage is normal, so the geometry uploads leave quietly before
// render_uniforms could print an error.
void c_shading::update_uniform_geometry_float()
{
    if (!geometry.valid)
        return;
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_geometry_float"))
        u->upload_geometry_float(uniform);
}

void c_shading::update_uniform_geometry_int()
{
    if (!geometry.valid)
        return;
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_geometry_int"))
        u->upload_geometry_int(uniform);
}

void c_shading::update_uniform_geometry_vec4()
{
    if (!geometry.valid)
        return;
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_geometry_vec4"))
        u->upload_geometry_vec4(uniform);
}

void c_shading::update_uniform_geometry()
{
    if (!geometry.valid)
        return;
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_geometry"))
        u->upload_geometry(uniform);
}

void c_shading::update_uniform_fragment_float()
{
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_fragment_float"))
        u->upload_fragment_float(uniform);
}

void c_shading::update_uniform_fragment_int()
{
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_fragment_int"))
        u->upload_fragment_int(uniform);
}

void c_shading::update_uniform_fragment_vec4()
{
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_fragment_vec4"))
        u->upload_fragment_vec4(uniform);
}

void c_shading::update_uniform_fragment()
{
    if (c_uniforms_render_glsl* u = render_uniforms(render_program, "c_shading::update_uniform_fragment"))
        u->upload_fragment(uniform);
}

// The compute uploads pass the GL program number along with the values, which the render uploads
// do not.
void c_shading::update_uniform_compute()
{
    if (!compute.valid || compute_program == nullptr)
        return;
    if (c_uniforms_compute_glsl* u = compute_uniforms(compute_program, "c_shading::update_uniform_compute"))
        u->upload_compute(compute_program->program, uniform);
}

void c_shading::update_uniform_compute_float()
{
    // A non-null u also proves that compute_program is set, so its program number can be read
    // without another test. The same holds for the int and vec4 uploads.
    if (c_uniforms_compute_glsl* u = compute_uniforms(compute_program, "c_shading::update_uniform_compute_float"))
        u->upload_compute_float(compute_program->program, uniform);
}

void c_shading::update_uniform_compute_int()
{
    if (c_uniforms_compute_glsl* u = compute_uniforms(compute_program, "c_shading::update_uniform_compute_int"))
        u->upload_compute_int(compute_program->program, uniform);
}

void c_shading::update_uniform_compute_vec4()
{
    if (c_uniforms_compute_glsl* u = compute_uniforms(compute_program, "c_shading::update_uniform_compute_vec4"))
        u->upload_compute_vec4(compute_program->program, uniform);
}
