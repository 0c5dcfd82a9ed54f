// The shader master: its parameter table, the include folders and the
// reload of the shaders it rules. View thread only.
#include "gol/shader/shader_master.h"

#include <cfloat>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "files/folders/dir_parser.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/params.h"
#include "gol/core/frame_counter.h"
#include "files/o_str_file.h"

// Keeps the switches of the GLSL path in one parameter table and acts on its triggers once per
// frame. One row list is expanded twice, for the descriptions and for the storage, so param_bind
// can pair them by position, while param_attach and param_update_flags reach rows through indices
// looked up by name. update() turns the include trigger into registered GL named strings, and the
// forced reload into a frame number that shading nodes compare with their last build. The shader,
// geometry, compute and include switches are GOL globals, shared with the GL layer.
INT32& render_frame_counter = frame_render_index;
bool includes_pending = true;

c_shader_master* c_shader_master::instance = nullptr;

// ---------------------------------------------------------------------------
// Row lookup

bool param_row_name_matches(C_PCHAR row_name, C_PCHAR key)
{
    if (row_name == nullptr || key == nullptr)
        return false;
    const char* r = row_name;
    const char* k = key;
    // The key drives the walk, since the row may be longer by its suffix. For "Include
    // Extension..." and "include_extension", 'I' matches 'i', the blank matches '_', 'E' matches
    // 'e', and the walk ends with r at "...".
    for (; *k; ++r, ++k) {
        const char c = *r;
        if (c == 0)
            return false;
        if (c == *k)
            continue;
        // The folding goes one way: a capital in the row matches the small letter in the key, but
        // a capital in the key matches only the same capital.
        const bool lower_of_upper = c >= 'A' && c <= 'Z' && *k == c - 'A' + 'a';
        const bool underscore_of_blank = c == ' ' && *k == '_';
        if (!lower_of_upper && !underscore_of_blank)
            return false;
    }
    // A prefix is not enough: the key "include_1" leaves "_general" of "include_1_general" and "0"
    // of "include_10", so it finds neither.
    return *r == 0 || std::strcmp(r, "...") == 0 || std::strcmp(r, "->") == 0;
}

INT32 param_row_find(const c_param_def* rows, INT32 count, C_PCHAR key)
{
    if (rows == nullptr || key == nullptr)
        return -1;
    // The first match wins. A count of zero or less falls through to -1.
    for (INT32 i = 0; i < count; ++i)
        if (param_row_name_matches(rows[i].name.c_str(), key))
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Table

namespace {

constexpr INT32 RO = PARAM_TYPE_LOCKED;
constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr INT32 STR = param_type::String;
constexpr INT32 DIR = param_type::Dir_name;

// Option texts in the order of the FILE_CHECK values 0, 1 and 2, which is also the range of the
// file_check_change row. The null ends the list.
const char* const file_check_names[] = {"NO", "Allow", "FORCE", nullptr};

// The rows: the storage each is bound to (the GL layer's switches or this
// object's members), then the description (type, name, default, initial
// value, minimum, maximum, option names).
#define SHADER_MASTER_ROWS(ROW)                                                                                \
    ROW(&GOL::shader_can, param_type::Bool | RO, "can", 0, 0, 0, 1)                                            \
    ROW(&GOL::shader_allow, param_type::Bool, "allow", 0, 1, 0, 1)                                             \
    ROW(&GOL::shader_use, param_type::Bool | RO, "use", 0, 0, 0, 1)                                            \
    ROW(nullptr, param_type::None | NS, "bind_vertex->", 0, 0, 0, 0)                                           \
    ROW(nullptr, param_type::None | NS, "bind_geometry->", 0, 0, 0, 0)                                         \
    ROW(nullptr, param_type::None | NS, "bind_fragment->", 0, 0, 0, 0)                                         \
    ROW(nullptr, param_type::None | NS, "bind_compute->", 0, 0, 0, 0)                                          \
    ROW(&force_reload_trig, param_type::Bool, "force_reload_trig", 1, 0, 0, 1)                                 \
    ROW(&file_check_change, param_type::Symbolic, "file_check_change", 0, 1, 0, 2, nullptr, file_check_names)  \
    ROW(&do_validate, param_type::Bool, "do_validate", 0, 1, 0, 1)                                             \
    ROW(nullptr, param_type::Group_closed | NS, "Include Files...", 19, 0, 0, 0)                               \
    ROW(&include[0], STR, "include_1_general", 0, 0, 0, 0)                                                     \
    ROW(&include_1_amd, STR, "include_1_amd", 0, 0, 0, 0)                                                      \
    ROW(&include_1_intel, STR, "include_1_intel", 0, 0, 0, 0)                                                  \
    ROW(&include_1_nvidia, STR, "include_1_nvidia", 0, 0, 0, 0)                                                \
    ROW(&include[1], STR, "include_2", 0, 0, 0, 0)                                                             \
    ROW(&include[2], STR, "include_3", 0, 0, 0, 0)                                                             \
    ROW(&include[3], STR, "include_4", 0, 0, 0, 0)                                                             \
    ROW(&include[4], STR, "include_5", 0, 0, 0, 0)                                                             \
    ROW(&include[5], STR, "include_6", 0, 0, 0, 0)                                                             \
    ROW(&include[6], STR, "include_7", 0, 0, 0, 0)                                                             \
    ROW(&include[7], STR, "include_8", 0, 0, 0, 0)                                                             \
    ROW(&include[8], STR, "include_9", 0, 0, 0, 0)                                                             \
    ROW(&include[9], STR, "include_10", 0, 0, 0, 0)                                                            \
    ROW(&include[10], STR, "include_11", 0, 0, 0, 0)                                                           \
    ROW(&include[11], STR, "include_12", 0, 0, 0, 0)                                                           \
    ROW(&include[12], STR, "include_13", 0, 0, 0, 0)                                                           \
    ROW(&include[13], STR, "include_14", 0, 0, 0, 0)                                                           \
    ROW(&include[14], STR, "include_15", 0, 0, 0, 0)                                                           \
    ROW(&include[15], STR, "include_16", 0, 0, 0, 0)                                                           \
    ROW(&GOL::geometry_can, param_type::Bool | RO, "geometry_can", 0, 0, 0, 1)                                 \
    ROW(&GOL::geometry_allow, param_type::Bool, "geometry_allow", 0, 1, 0, 1)                                  \
    ROW(&GOL::geometry_use, param_type::Bool | RO, "geometry_use", 0, 0, 0, 1)                                 \
    ROW(&GOL::compute_can, param_type::Bool | RO, "compute_can", 0, 0, 0, 1)                                   \
    ROW(&GOL::compute_allow, param_type::Bool, "compute_allow", 0, 1, 0, 1)                                    \
    ROW(&GOL::compute_use, param_type::Bool | RO, "compute_use", 0, 0, 0, 1)                                   \
    ROW(nullptr, param_type::Group_closed | NS, "Include Extension...", 12, 0, 0, 0)                           \
    ROW(&GOL::include_can, param_type::Bool | RO, "include_can", 0, 0, 0, 1)                                   \
    ROW(&GOL::include_allow, param_type::Bool, "include_allow", 1, 0, 0, 1)                                    \
    ROW(&GOL::b_shaders_include_use, param_type::Bool | RO, "include_use", 0, 0, 0, 1)                         \
    ROW(&include_reload_trig, param_type::Bool, "include_reload_trig", 1, 0, 0, 1)                             \
    ROW(&include_dir[0], DIR, "include_dir_a", 0, 0, 0, 0)                                                     \
    ROW(&include_dir[1], DIR, "include_dir_b", 0, 0, 0, 0)                                                     \
    ROW(&include_dir[2], DIR, "include_dir_c", 0, 0, 0, 0)                                                     \
    ROW(&include_dir[3], DIR, "include_dir_d", 0, 0, 0, 0)                                                     \
    ROW(&include_dir[4], DIR, "include_dir_e", 0, 0, 0, 0)                                                     \
    ROW(&include_dir[5], DIR, "include_dir_f", 0, 0, 0, 0)                                                     \
    ROW(&include_dir[6], DIR, "include_dir_g", 0, 0, 0, 0)                                                     \
    ROW(&include_dir[7], DIR, "include_dir_h", 0, 0, 0, 0)

// First expansion: the storage argument is dropped and the rest becomes one braced c_param_def.
// Row order matters, because the four link rows and the rows from force_reload_trig to the end are
// addressed as runs counted from a looked-up index. The number after a group's name matches the
// rows it covers: 19 from include_1_general to include_16, 12 from include_can to include_dir_h.
const c_param_def shader_master_params[] = {
#define SHADER_MASTER_DEF(storage, ...) {__VA_ARGS__},
    SHADER_MASTER_ROWS(SHADER_MASTER_DEF)
#undef SHADER_MASTER_DEF
};
// A row added or removed stops the build until PARAM_NB follows. The run length 42 in
// param_update_flags is not covered by this check and has to be changed by hand.
static_assert(std::size(shader_master_params) == c_shader_master::PARAM_NB);

// Parameter index (row + 1) of a key, looked up once.
INT32 index_of(C_PCHAR key)
{
    // A miss gives -1 + 1 = 0, which is no valid parameter index; the users of these indices test
    // for it.
    return param_row_find(shader_master_params, c_shader_master::PARAM_NB, key) + 1;
}

// Changes one flag bit and leaves the parameter's other flags alone. The index is 1-based, and one
// outside 1..nb is ignored.
void set_inactive(c_obj_ui* obj, INT32 index, bool inactive)
{
    if (index < 1 || index > obj->_params.nb)
        return;
    c_param* param = obj->_params.get_param(index - 1);
    if (inactive)
        param->flags |= PARAM_UNAVAILABLE;
    else
        param->flags &= ~PARAM_UNAVAILABLE;
}

}  // namespace

const c_param_def* c_shader_master::get_param_defs()
{
    return shader_master_params;
}

INT32 c_shader_master::index_bind_vertex()
{
    // The static local searches on the first call only and keeps the answer, a 0 for a miss
    // included. In this table the row is 3, so the index is 4.
    static const INT32 index = index_of("bind_vertex");
    return index;
}

INT32 c_shader_master::index_force_reload_trig()
{
    static const INT32 index = index_of("force_reload_trig");
    return index;
}

INT32 c_shader_master::index_include_extension()
{
    static const INT32 index = index_of("include_extension");
    return index;
}

INT32 c_shader_master::index_include_reload_trig()
{
    static const INT32 index = index_of("include_reload_trig");
    return index;
}

// ---------------------------------------------------------------------------
// c_shader_master

c_factory_base* c_shader_master::get_factory()
{
    static c_factory<c_shader_master> factory("shader_master", c_obj_ui::get_factory(),
                                              "Shader Master", "shader_master", nullptr);
    return &factory;
}

c_shader_master::c_shader_master(c_factory_base* factory) : c_obj_ui(factory)
{
    include_1_amd.clear();
    include_1_intel.clear();
    include_1_nvidia.clear();
    for (o_str& name : include)
        name.clear();
    for (o_str& dir : include_dir)
        dir.clear();
    // A node also starts with last_build_frame 0, and 0 is not above 0, so a new master forces no
    // reload.
    force_reload_frame = 0;
    // The lookups are made at start, before any row is addressed.
    index_bind_vertex();
    index_force_reload_trig();
    index_include_extension();
    index_include_reload_trig();
    param_init_with(shader_master_params, PARAM_NB);
}

c_shader_master::~c_shader_master()
{
    for (o_str& dir : include_dir)
        dir.clear();
    for (o_str& name : include)
        name.clear();
    include_1_amd.clear();
    include_1_intel.clear();
    include_1_nvidia.clear();
    // The end of a master other than the registered one leaves the pointer in place.
    if (instance == this)
        instance = nullptr;
}

void c_shader_master::param_bind()
{
    // Second expansion of the same list, keeping only the storage, so values[i] belongs to
    // shader_master_params[i]. It holds addresses of this object's members, so it is built anew on
    // each call.
    void* const values[] = {
#define SHADER_MASTER_VALUE(storage, ...) storage,
        SHADER_MASTER_ROWS(SHADER_MASTER_VALUE)
#undef SHADER_MASTER_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // The smaller count is taken so that a parameter list shorter than the table is not overrun.
    // Title and link rows get a null value.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_shader_master::param_attach()
{
    const INT32 first = index_bind_vertex();
    if (first < 1)
        return;
    // The order must follow the bind_ rows of the table, at indices 4 to 7.
    c_shaders* const banks[4] = {shader_bank_vertex, shader_bank_geometry, shader_bank_fragment,
                                 shader_bank_compute};
    for (INT32 k = 0; k < 4; ++k) {
        const INT32 index = first + k;
        if (index > _params.nb)
            break;
        // A missing bank still attaches null, so the row does not keep an earlier link.
        c_obj_ui* bind = banks[k] != nullptr ? banks[k]->get_bind() : nullptr;
        _params.get_param(index - 1)->attach_obj(bind);
    }
}

void c_shader_master::param_update_flags()
{
    // 1. Parameters 8 to 49 while shaders can't be used.
    const INT32 first = index_force_reload_trig();
    // The excluded end is 8 + 42 = 50. A failed lookup gives 0 and the loop does not start.
    for (INT32 index = first; index > 0 && index < first + 42; ++index)
        set_inactive(this, index, !GOL::shader_use);

    // 2. The include title's comment.
    const bool on = GOL::b_shaders_include_use && GOL::shader_use;
    const INT32 title = index_include_extension();
    if (title >= 1 && title <= _params.nb)
        _params.get_param(title - 1)->set_comment(on ? "On" : nullptr);

    // 3. The reload trigger and the eight folders.
    const INT32 reload = index_include_reload_trig();
    // Has to come after step 1, which has just set these same rows by shader_use alone; here they
    // need includes in use as well. From index 41 the run stops before 41 + 1 + 8 = 50.
    for (INT32 index = reload; index > 0 && index < reload + 1 + INCLUDE_DIR_NB; ++index)
        set_inactive(this, index, !on);
}

void c_shader_master::update()
{
    // Triggers are not taken while shaders are off: one set meanwhile stays set and acts once
    // shaders are in use.
    if (!GOL::shader_use)
        return;
    if (GOL::b_shaders_include_use) {
        // The first pass with includes in use goes through the ordinary trigger, so the folders
        // are registered once even if the trigger was already set.
        if (includes_pending) {
            include_reload_trig = true;
            force_reload_frame = 0;
            includes_pending = false;
        }
        if (include_reload_trig) {
            reload_include();
            include_reload_trig = false;
        }
    }
    if (force_reload_trig) {
        // Stamps a frame instead of marking nodes. With a stamp of 100, a node last built at 40
        // reloads; once built at frame 100 it no longer does, as 100 is not above 100.
        force_reload_frame = render_frame_counter;
        force_reload_trig = false;
    }
}

void c_shader_master::reload_include()
{
    // update() has already tested this; the guard serves direct callers.
    if (!GOL::b_shaders_include_use) {
        print_error("%s() should not be called when b_shaders_include_use is false",
                    "c_shader_master::reload_include");
        return;
    }
    print_good_news("Loading shader include now");
    for (o_str& dir : include_dir)
        if (dir.len > 0)
            register_include_dir(dir.c_str());
}

void c_shader_master::register_include_dir(C_PCHAR folder)
{
    if (folder == nullptr || folder[0] == 0)
        return;
    c_dir_parser parser(folder, "*.glsl");
    // A folder that can't be made the default folder would list the
    // current one instead.
    if (!parser.ok)
        return;
    o_str text;
    o_str name;
    while (parser.next_file()) {
        // The bare file name is enough for reading because the parser has made the folder the
        // default one. A file that can't be read is skipped and the others are still registered.
        C_PCHAR file = parser.get_name();
        print_good_news("\t%.128s", file);
        if (file_read_text(text, file) != 0)
            continue;
        // A file noise.glsl becomes "/noise.glsl". The folder is not part of the name, so files
        // with the same name in two folders share one named string.
        name.set("/");
        name.add(file);
        GOL::named_string(-1, name.c_str(), text.len, text.c_str());
    }
    parser.close();
}

C_PCHAR c_shader_master::get_include_name(INT32 i) const
{
    if (i < 0 || i >= INCLUDE_NB)
        return "";
    if (i > 0)
        return include[i].c_str();
    // A vendor's variant is returned even when it is empty, with no fallback to include_1_general,
    // which serves only when none of the three flags is set.
    if (GOL::opengl_is_nvidia)
        return include_1_nvidia.c_str();
    if (GOL::opengl_is_amd)
        return include_1_amd.c_str();
    if (GOL::opengl_is_intel)
        return include_1_intel.c_str();
    return include[0].c_str();
}
