#pragma once
// c_lua_master: the one object that carries the options acting on every
// script: saving and watching script files, forced runs, locking, verbosity,
// stack dumps, tracebacks, error dialogs and the external text editor, the
// collector of the Lua state, and the error and reference counters.
//
// Every entry into the state goes through the view-thread check of
// lua/lua_state.h whatever `do_lock` says: scripts run on the view thread
// only, and an entry from any other thread is refused. `do_lock` is kept
// (shown and saved).
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_factory_base;

// Data id of the editor's load dialog.
constexpr INT32 LUA_MASTER_DATA_ID_EDITOR = 97;
// Longest path the editor is started with.
constexpr INT32 LUA_MASTER_EDIT_PATH_MAX = 450;
// Number of parameters.
constexpr INT32 LUA_MASTER_PARAM_NB = 36;

// Editors (parameter `editor`).
namespace lua_editor {
enum e : INT32 {
    Custom = 0,
    Notepad_pp = 1,
    Sublime_2 = 2,
    Sublime_3 = 3,
    VS_code = 4,
};
}

class c_lua_master : public c_obj_ui {
public:
    explicit c_lua_master(c_factory_base* factory = get_factory());
    ~c_lua_master() override;
    static c_factory_base* get_factory();

    void update() override;
    void param_bind() override;
    void param_update_flags() override;
    // The editor's load dialog: the path becomes `editor_path`.
    INT32 load_data_from_filename(C_PCHAR fname) override;
    // For data id 97 `editor_path` takes the path (empty clears it): 0;
    // any other data id: -10.
    INT32 load_data_from_filename(C_PCHAR fname, INT32 data_id) override;

    // Opens the file in the external editor, at the line when it is 1 or
    // more. The editor is started with an argument vector.
    bool trig_edit_file(C_PCHAR path, INT32 line);
    // The executable of editors 1 to 4, searched on this machine; false (and
    // an empty path) when not found.
    bool find_editor(INT32 editor_number, o_str& path);
    // The argument vector trig_edit_file starts (executable first).
    void make_edit_argv(C_PCHAR executable, C_PCHAR path, INT32 line, std::vector<std::string>& argv) const;

    // Options, in declaration order.
    bool save = false;
    bool file_check_active = false;
    bool reload_all_trig = false;
    bool run_always_force = false;
    bool do_lock = false;  // kept; the state lock is always taken
    bool hook_event = false;
    bool verbose_debug = false;
    bool verbose_return = false;
    bool verbose_qvk = false;
    bool dump_stack = false;
    bool dump_stack_trig = false;
    bool dump_clear = false;
    bool traceback = false;
    bool error_trig_dialog = false;
    bool error_memory_skip_dialog = false;
    bool error_trig_editor = false;
    bool print_trig_dialog = false;
    bool print_compile = false;
    bool print_pcall = false;
    INT32 editor = 0;
    o_str editor_path;
    INT32 error = 0;
    INT32 error_total = 0;
    bool force_recheck = false;
    bool gc_do = false;
    INT32 gc_step = 0;
    INT32 gc_step_multiplier_applied = -1;
    INT32 gc_step_multiplier = 0;
    INT32 gc_pause_applied = -1;
    INT32 gc_pause = 0;
    FLOAT32 gc_time_buffer_value = 0.0f;

private:
    INT32 _index_error_trig_editor = -1;
    INT32 _index_editor = -1;
};

// The Lua master (null when none).
extern c_lua_master* g_lua_master;

// Process-wide values shown by the master.
extern bool lua_memory_report;
extern INT32 lua_memory_used;
extern bool lua_call_debug;
extern bool lua_call_store;
extern bool lua_call_print;
extern UINT32 ref_param_nb;

// The master's options for code that runs with or without a master: the
// master's value, or the value a new master starts with.
bool lua_opt_traceback();
bool lua_opt_print_pcall();
bool lua_opt_print_compile();
bool lua_opt_verbose_return();
bool lua_opt_verbose_debug();
bool lua_opt_print_trig_dialog();
bool lua_opt_dump_stack();

// Counts one reported error: `error` and `error_total` up by one and the
// force-recheck flag set.
void lua_master_count_error();
