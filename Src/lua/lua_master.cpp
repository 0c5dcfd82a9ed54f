// c_lua_master: the object with the options of every script (saving and
// watching, locking, verbosity, tracebacks, error dialogs, the editor, the
// collector) and the error and reference counters. View thread only.
#include "lua/lua_master.h"

#include <lua.hpp>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "base/spy.h"
#include "files/file.h"
#include "files/process.h"
#include "lua/lua_check.h"
#include "lua/lua_state.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/params.h"

// Set by the first master constructed and cleared only when that same object is destroyed. It is
// null before and after, so readers test it first.
c_lua_master* g_lua_master = nullptr;

// These are globals rather than members, so code can use them with no master alive. param_bind()
// points parameters at them in the same way as at members.
bool lua_memory_report = false;
INT32 lua_memory_used = 0;
bool lua_call_debug = false;
bool lua_call_store = false;
bool lua_call_print = false;
UINT32 ref_param_nb = 0;

namespace {

// FLOAT32 limits for integer parameters. A float holds 24 significant bits, so 2147483520 (2^31 -
// 128) is the largest one that still fits an INT32; writing 2147483647 would round up to 2^31 and
// overflow on conversion. UINT_HIGH is likewise 2^32 - 256. INT_LOW is exactly -2^31.
constexpr FLOAT32 INT_HIGH = 2147483520.0f;
constexpr FLOAT32 INT_LOW = -2147483648.0f;
constexpr FLOAT32 UINT_HIGH = 4294967040.0f;
// Combined with the type of the rows whose values the code computes, such as counters and memory
// use.
constexpr UINT32 RO = PARAM_TYPE_LOCKED;

// The order must follow lua_editor::e and editor_places, because the chosen position is used
// directly as the editor number.
const char* const editor_names[] = {"Custom", "NotePad++", "SublimeText 2", "SublimeText 3", "Visual Studio Code"};
const char* const empty_texts[] = {"", ""};

// The rows: the storage each is bound to, then the description (type,
// name, default, initial value, minimum, maximum, option texts).
#define LUA_MASTER_ROWS(ROW)                                                                                           \
    ROW(&save, param_type::Bool, "save", 1, 0, 0, 1)                                                                   \
    ROW(&file_check_active, param_type::Bool, "file_check_active", 0, 1, 0, 1)                                         \
    ROW(&reload_all_trig, param_type::Bool, "reload_all_trig", 1, 0, 0, 1)                                             \
    ROW(&run_always_force, param_type::Bool, "run_always_force", 1, 0, 0, 1)                                           \
    ROW(&do_lock, param_type::Bool, "do_lock", 0, 1, 0, 1)                                                             \
    ROW(&hook_event, param_type::Bool, "hook_event", 1, 0, 0, 1)                                                       \
    ROW(&verbose_debug, param_type::Bool, "verbose_debug", 0, 1, 0, 1)                                                 \
    ROW(&verbose_return, param_type::Bool, "verbose_return", 1, 0, 0, 1)                                               \
    ROW(&verbose_qvk, param_type::Bool, "verbose_qvk", 1, 0, 0, 1)                                                     \
    ROW(&dump_stack, param_type::Bool, "dump_stack", 1, 0, 0, 1)                                                       \
    ROW(&dump_stack_trig, param_type::Bool, "dump_stack_trig", 1, 0, 0, 1)                                             \
    ROW(&traceback, param_type::Bool, "traceback", 0, 1, 0, 1)                                                         \
    ROW(&error_trig_dialog, param_type::Bool, "error_trig_dialog", 1, 0, 0, 1)                                         \
    ROW(&error_memory_skip_dialog, param_type::Bool, "error_memory_skip_dialog", 1, 0, 0, 1)                           \
    ROW(&print_trig_dialog, param_type::Bool, "print_trig_dialog", 1, 0, 0, 1)                                         \
    ROW(&error_trig_editor, param_type::Bool, "error_trig_editor", 1, 0, 0, 1)                                         \
    ROW(&editor, param_type::Symbolic, "editor", 2, 1, 0, 4, nullptr, editor_names)                                    \
    ROW(&editor_path, param_type::File_name, "editor_path", LUA_MASTER_DATA_ID_EDITOR, 0, 0, 0, nullptr, empty_texts)  \
    ROW(nullptr, param_type::Group_closed, "garbage Collector...", 5, 5, 0, 0)                                         \
    ROW(&gc_do, param_type::Bool, "gc_do", 0, 1, 0, 1)                                                                 \
    ROW(&gc_step, param_type::Int32, "gc_step", 1, 25, 1, INT_HIGH)                                                    \
    ROW(&gc_step_multiplier, param_type::Int32, "gc_step_multiplier", 1, 200, 1, INT_HIGH)                             \
    ROW(&gc_pause, param_type::Int32, "gc_pause", 1, 100, 1, INT_HIGH)                                                 \
    ROW(&gc_time_buffer_value, param_type::Fp32, "gc_time_buffer_value", 1, 2, -FLT_MAX, FLT_MAX)                      \
    ROW(&lua_memory_report, param_type::Bool, "memory_report", 0, 1, 0, 1)                                             \
    ROW(&lua_memory_used, param_type::Int32 | RO, "memory_used", 0, 0, INT_LOW, INT_HIGH)                              \
    ROW(nullptr, param_type::Group_closed, "Call...", 5, 5, 0, 0)                                                      \
    ROW(&lua_call_debug, param_type::Bool, "call_debug", 1, 0, 0, 1)                                                   \
    ROW(&lua_call_store, param_type::Bool, "call_store", 1, 0, 0, 1)                                                   \
    ROW(&lua_call_print, param_type::Bool, "call_print", 1, 0, 0, 1)                                                   \
    ROW(&print_compile, param_type::Bool, "print_compile", 1, 0, 0, 1)                                                 \
    ROW(&print_pcall, param_type::Bool, "print_pcall", 1, 0, 0, 1)                                                     \
    ROW(&ref_obj_nb, param_type::UInt32 | RO, "ref_obj_nb", 0, 0, 0, UINT_HIGH)                                        \
    ROW(&ref_param_nb, param_type::UInt32 | RO, "ref_param_nb", 0, 0, 0, UINT_HIGH)                                    \
    ROW(&error, param_type::Int32 | RO, "error", 0, 0, INT_LOW, INT_HIGH)                                              \
    ROW(&error_total, param_type::Int32 | RO, "error_total", 0, 0, INT_LOW, INT_HIGH)

// The row list is expanded twice: here without the storage, and in param_bind() with the storage
// alone. Index i therefore names the same parameter in both, and a new row needs no second edit
// apart from LUA_MASTER_PARAM_NB, which also counts the two group headings.
const c_param_def lua_master_params[] = {
#define LUA_MASTER_DEF(storage, ...) {__VA_ARGS__},
    LUA_MASTER_ROWS(LUA_MASTER_DEF)
#undef LUA_MASTER_DEF
};
static_assert(std::size(lua_master_params) == LUA_MASTER_PARAM_NB);

// Where each editor's program is looked for on this machine: names searched
// along PATH, then fixed places.
struct editor_place {
    // Both lists end with a null pointer, which is what stops the loops in find_editor().
    const char* const* names;
    const char* const* paths;
};
const char* const notepad_names[] = {"notepad-plus-plus", "notepad++", nullptr};
const char* const notepad_paths[] = {"/snap/bin/notepad-plus-plus", nullptr};
const char* const sublime2_names[] = {"sublime_text_2", "sublime-text-2", nullptr};
const char* const sublime2_paths[] = {"/opt/sublime_text_2/sublime_text", nullptr};
const char* const sublime3_names[] = {"subl", "sublime_text", nullptr};
const char* const sublime3_paths[] = {"/opt/sublime_text/sublime_text", "/snap/bin/subl", nullptr};
const char* const code_names[] = {"code", nullptr};
const char* const code_paths[] = {"/usr/share/code/code", "/snap/bin/code", nullptr};
// Indexed by editor number. Entry 0 is Custom, which has no known place: its program comes from
// editor_path.
const editor_place editor_places[5] = {
    {nullptr, nullptr},
    {notepad_names, notepad_paths},
    {sublime2_names, sublime2_paths},
    {sublime3_names, sublime3_paths},
    {code_names, code_paths},
};

// Tries each directory of PATH in order and leaves the first existing candidate in `out`. With
// PATH "/usr/bin::/bin" and the name "code", it tries "/usr/bin/code", skips the empty entry, then
// tries "/bin/code". `out` doubles as the work buffer, so it is cleared once nothing matches; with
// PATH unset it is left untouched.
bool find_in_path(C_PCHAR name, o_str& out)
{
    C_PCHAR path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    while (*path) {
        C_PCHAR end = std::strchr(path, ':');
        // The last directory has no colon after it, so its length runs to the end of the string.
        const INT32 length = static_cast<INT32>(end ? end - path : std::strlen(path));
        if (length > 0) {
            out.set_n(path, length, 0);
            out.add("/");
            out.add(name);
            if (c_file::is_exist_low(out.c_str()))
                return true;
        }
        if (end == nullptr)
            break;
        path = end + 1;
    }
    out.clear();
    return false;
}

void set_inactive(c_obj_ui* obj, INT32 index, bool inactive)
{
    // An index of -1, the value the stored indexes keep when no parameters were created, is
    // ignored here.
    if (index < 0 || index >= obj->_params.nb)
        return;
    c_param* param = obj->_params.get_param(index);
    if (inactive)
        param->flags |= PARAM_UNAVAILABLE;
    else
        param->flags &= ~PARAM_UNAVAILABLE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Options without a master

bool lua_opt_traceback()
{
    // The fallback must equal the initial value in the option's row: traceback starts at 1, hence
    // true here. If a row's initial value changes, its fallback in this group of functions must
    // change too.
    return g_lua_master ? g_lua_master->traceback : true;
}
bool lua_opt_print_pcall()
{
    return g_lua_master ? g_lua_master->print_pcall : false;
}
bool lua_opt_print_compile()
{
    return g_lua_master ? g_lua_master->print_compile : false;
}
bool lua_opt_verbose_return()
{
    return g_lua_master ? g_lua_master->verbose_return : false;
}
bool lua_opt_verbose_debug()
{
    return g_lua_master ? g_lua_master->verbose_debug : true;
}
bool lua_opt_print_trig_dialog()
{
    return g_lua_master ? g_lua_master->print_trig_dialog : false;
}
bool lua_opt_dump_stack()
{
    return g_lua_master ? g_lua_master->dump_stack : false;
}

// Works with update(): `error` counts the errors since the last update, while `error_total` is not
// reset there. With no master the error goes uncounted.
void lua_master_count_error()
{
    c_lua_master* master = g_lua_master;
    if (master == nullptr)
        return;
    master->error++;
    master->error_total++;
    // The flag survives the next update(), which only zeroes `error`, and drops at the following
    // one if no new error came. Two errors give error 2 and the flag set; then error 0 and the
    // flag still set; then the flag cleared.
    master->force_recheck = true;
}

// ---------------------------------------------------------------------------
// c_lua_master

c_factory_base* c_lua_master::get_factory()
{
    // Built on the first call and shared by every later one, so the object count tested in the
    // constructor covers all masters.
    static c_factory<c_lua_master> factory("lua_master", c_obj_ui::get_factory(), "Lua Master", "lua_master",
                                           nullptr);
    return &factory;
}

c_lua_master::c_lua_master(c_factory_base* factory) : c_obj_ui(factory)
{
    set_name_ui("Lua Master");
    if (g_lua_master == nullptr)
        g_lua_master = this;
    // Only the one master carries the parameters.
    if (_factory && _factory->nb_obj == 1) {
        // The order matters: the parameters must exist before their indexes can be looked up by
        // name, and param_update_flags() needs both indexes.
        param_init_with(lua_master_params, LUA_MASTER_PARAM_NB);
        _index_error_trig_editor = _params.get_index_by_name("error_trig_editor");
        _index_editor = _params.get_index_by_name("editor");
        param_update_flags();
    }
}

c_lua_master::~c_lua_master()
{
    editor_path.clear();
    // Destroying another instance must not unregister the one in use.
    if (g_lua_master == this)
        g_lua_master = nullptr;
}

void c_lua_master::param_bind()
{
    // Group headings contribute a null pointer, as they hold no value.
    void* const values[] = {
#define LUA_MASTER_VALUE(storage, ...) storage,
        LUA_MASTER_ROWS(LUA_MASTER_VALUE)
#undef LUA_MASTER_VALUE
    };
    static_assert(std::size(values) == LUA_MASTER_PARAM_NB);
    // Bounded by the parameters this object really has, which may be fewer than the table when it
    // is not the one carrying them.
    const INT32 n = _params.nb < LUA_MASTER_PARAM_NB ? _params.nb : LUA_MASTER_PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

// Greys out options that have no effect, in a chain: the error dialog enables the editor switch,
// and both together enable the editor choice and its path. With the dialog on and the switch off,
// the switch stays available but the other two do not. Only flags change; the values are kept.
void c_lua_master::param_update_flags()
{
    set_inactive(this, _index_error_trig_editor, !error_trig_dialog);
    const bool editor_used = error_trig_dialog && error_trig_editor;
    set_inactive(this, _index_editor, !editor_used);
    // The editor_path row must stay directly after editor, since it is reached by adding one to
    // that index.
    set_inactive(this, _index_editor + 1, !editor_used);
}

INT32 c_lua_master::load_data_from_filename(C_PCHAR fname)
{
    return load_data_from_filename(fname, LUA_MASTER_DATA_ID_EDITOR);
}

INT32 c_lua_master::load_data_from_filename(C_PCHAR fname, INT32 data_id)
{
    if (data_id != LUA_MASTER_DATA_ID_EDITOR)
        return ERR_TYPE_UNUSED;
    // A null name is treated as an empty one.
    if (fname == nullptr || fname[0] == 0)
        editor_path.clear();
    else
        editor_path.set(fname);
    return QVK_OK;
}

// Runs in two parts: counters and one-shot flags first, which need no Lua state, then the
// collector work, which does.
void c_lua_master::update()
{
    if (error != 0)
        error = 0;
    else
        force_recheck = false;
    // Must come before the trigger test below. A trigger then keeps dump_stack on from this update
    // until the next one; in the reverse order it would be switched off again at once.
    if (dump_clear) {
        dump_stack = false;
        dump_clear = false;
    }
    if (dump_stack_trig) {
        dump_stack = true;
        dump_stack_trig = false;
        dump_clear = true;
    }
    ref_param_nb = static_cast<UINT32>(param_ref_table.size());
    if (lua_state == nullptr)
        return;
    // The applied values start at -1, below the parameters' minimum of 1, so the first update that
    // gets the state sends both settings. Later ones send them only after a change.
    const bool pause_due = gc_pause != gc_pause_applied;
    const bool step_due = gc_step_multiplier != gc_step_multiplier_applied;
    // Avoids entering the state when there is nothing to do.
    if (!pause_due && !step_due && !gc_do && !lua_memory_report)
        return;
    // The entry is checked whatever do_lock says: the collector runs on the
    // view thread, as every script.
    lua_lock hold;
    lua_State* L = hold.state();
    // When entry is refused the applied values stay as they were, so a pending setting is tried
    // again at the next update.
    if (L == nullptr)
        return;
    if (pause_due) {
        lua_gc(L, LUA_GCSETPAUSE, gc_pause);
        gc_pause_applied = gc_pause;
    }
    if (step_due) {
        lua_gc(L, LUA_GCSETSTEPMUL, gc_step_multiplier);
        gc_step_multiplier_applied = gc_step_multiplier;
    }
    if (gc_do) {
        PUSH_RANGE_DIRECT("lua garbage collector", 0xFF808000u);
        // One incremental step per update spreads the collection over time instead of running a
        // full cycle here.
        lua_gc(L, LUA_GCSTEP, gc_step);
        POP_RANGE_DIRECT();
    }
    if (lua_memory_report) {
        PUSH_RANGE_DIRECT("lua memory report", 0xFF808000u);
        // Lua reports this count in kilobytes, so 2048 means 2 MB. It is read after the step above
        // and so includes its effect.
        lua_memory_used = lua_gc(L, LUA_GCCOUNT, 0);
        POP_RANGE_DIRECT();
    }
}

// Names along PATH win over the fixed places, and within each list the earlier entry wins.
bool c_lua_master::find_editor(INT32 editor_number, o_str& path)
{
    path.clear();
    // Rejects Custom and keeps the index inside the five entries of editor_places.
    if (editor_number < 1 || editor_number > 4)
        return false;
    const editor_place& place = editor_places[editor_number];
    for (const char* const* name = place.names; name && *name; name++)
        if (find_in_path(*name, path))
            return true;
    for (const char* const* fixed = place.paths; fixed && *fixed; fixed++) {
        if (c_file::is_exist_low(*fixed)) {
            path.set(*fixed);
            return true;
        }
    }
    path.clear();
    return false;
}

void c_lua_master::make_edit_argv(C_PCHAR executable, C_PCHAR path, INT32 line, std::vector<std::string>& argv) const
{
    argv.clear();
    argv.emplace_back(executable ? executable : "");
    const std::string file = path ? path : "";
    // Lines count from 1, so zero or less means no position: the file is passed alone, whichever
    // editor is chosen.
    if (line < 1) {
        argv.push_back(file);
        return;
    }
    const std::string at_line = file + ":" + std::to_string(line);
    switch (editor) {
    case lua_editor::Sublime_2:
    case lua_editor::Sublime_3:
        argv.push_back(at_line);
        break;
    case lua_editor::VS_code:
        argv.emplace_back("--reuse-window");
        argv.emplace_back("--goto");
        argv.push_back(at_line);
        break;
    // Covers Custom as well as NotePad++, so a custom program also receives the -n argument.
    default:
        argv.push_back("-n" + std::to_string(line));
        argv.push_back(file);
        break;
    }
}

bool c_lua_master::trig_edit_file(C_PCHAR path, INT32 line)
{
    if (path == nullptr)
        path = "";
    // A path of exactly 450 bytes is still accepted.
    if (std::strlen(path) > static_cast<size_t>(LUA_MASTER_EDIT_PATH_MAX)) {
        ::print_error("%s() filename is too long : %s", "c_lua_master::trig_edit_file", path);
        return false;
    }
    o_str executable;
    // editor_path serves Custom, and is also the fallback when the chosen editor is not found on
    // this machine.
    if (editor < 1 || !find_editor(editor, executable))
        executable.set_str(editor_path);
    if (executable.len == 0) {
        ::print_error("No text editor name to launch, please define");
        return false;
    }
    std::vector<std::string> words;
    make_edit_argv(executable.c_str(), path, line, words);
    // Holds pointers into the strings of `words`, which must therefore stay unchanged and alive
    // until the launch below.
    std::vector<const char*> argv;
    // Joined with spaces for the debug message only. The launch uses the separate arguments, so a
    // path containing a space remains one argument.
    std::string shown;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
        if (!shown.empty())
            shown += ' ';
        shown += word;
    }
    // The null entry marks the end of the vector, which is passed without a count.
    argv.push_back(nullptr);
    ::print_debug("%s() starts %s", "c_lua_master::trig_edit_file", shown.c_str());
    return process_launch_argv(argv.data()) == 0;
}
