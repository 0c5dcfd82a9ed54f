// c_lua_wrap: one script of the object tree, from a watched file or a text,
// compiled into a chunk of "__qvk_fn" and run when its owner updates it.
// View thread only (the thread that runs Lua).
#include "lua/lua_wrap.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/fname_stack.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/file.h"
#include "files/vfile.h"
#include "lua/lua_call.h"
#include "lua/lua_master.h"
#include "lua/lua_state.h"
#include "net/net.h"
#include "net/net_peer.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/param_origin.h"
#include "files/o_str_file.h"

void (*lua_load_dialog_begin)(INT32 data_id, c_obj_ui* obj) = nullptr;

c_lua_wrap* c_lua_wrap::last_updated = nullptr;
c_lua_wrap* g_lua_wrap_net = nullptr;
c_lua_wrap* g_lua_wrap_main = nullptr;
c_lua_wrap* g_lua_wrap_startup = nullptr;

namespace {

constexpr UINT32 RO = PARAM_TYPE_LOCKED;
constexpr UINT32 RANGE_COLOR_LUA = 0xFFFFFF00u;
const char* const empty_texts[] = {"", ""};

// The rows: the member each is bound to, then the description (type, name,
// default, initial value, minimum, maximum, option texts).
#define LUA_WRAP_ROWS(ROW)                                                                                  \
    ROW(&doit, param_type::Bool, "doit", 1, 0, 0, 1)                                                        \
    ROW(&doit_trig, param_type::Bool, "doit_trig", 1, 0, 0, 1)                                              \
    ROW(&run_only_when_compiled, param_type::Bool, "run_only_when_compiled", 1, 0, 0, 1)                    \
    ROW(&file_check, param_type::Bool, "file_check", 0, 1, 0, 1)                                            \
    ROW(&file_check_always, param_type::Bool, "file_check_always", 1, 0, 0, 1)                              \
    ROW(&file_reload_trig, param_type::Bool, "file_reload_trig", 1, 0, 0, 1)                                \
    ROW(&skip_rest, param_type::Bool, "skip_rest", 1, 0, 0, 1)                                              \
    ROW(&filename, param_type::File_name, "filename", LUA_WRAP_DATA_ID_SCRIPT, 0, 0, 0, nullptr, empty_texts) \
    ROW(&text, param_type::String | RO, "text", 0, 0, 0, 0, nullptr, empty_texts)                           \
    ROW(&edit_trig, param_type::Bool, "edit_trig", 1, 0, 0, 1)                                              \
    ROW(&compiled, param_type::Bool | RO, "compiled", 0, 0, 0, 1)                                           \
    ROW(nullptr, param_type::None, "lua master->", 0, 0, 0, 0)

const c_param_def lua_wrap_params[] = {
#define LUA_WRAP_DEF(storage, ...) {__VA_ARGS__},
    LUA_WRAP_ROWS(LUA_WRAP_DEF)
#undef LUA_WRAP_DEF
};
static_assert(std::size(lua_wrap_params) == LUA_WRAP_PARAM_NB);

constexpr C_PCHAR CHUNK_TABLE = "__qvk_fn";

// The chunk table, fetched raw from the globals; made anew when a script
// replaced it by something that is not a table.
void push_chunk_table(lua_State* L)
{
    lua_pushstring(L, CHUNK_TABLE);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, CHUNK_TABLE);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

bool master_file_check_active()
{
    return g_lua_master ? g_lua_master->file_check_active : true;
}
bool master_reload_all()
{
    return g_lua_master && g_lua_master->reload_all_trig;
}
bool master_force_recheck()
{
    return g_lua_master && g_lua_master->force_recheck;
}
bool master_run_always_force()
{
    return g_lua_master && g_lua_master->run_always_force;
}

// The line of a compile error: the number after the first ':' up to the
// next ':'; 1 when there is none.
INT32 compile_error_line(lua_State* L)
{
    const char* message = lua_isnil(L, -1) ? nullptr : lua_tostring(L, -1);
    if (message == nullptr)
        return 1;
    const char* colon = std::strchr(message, ':');
    if (colon == nullptr)
        return 1;
    char* end = nullptr;
    const long line = std::strtol(colon + 1, &end, 10);
    if (end == colon + 1 || *end != ':' || line < 1)
        return 1;
    return static_cast<INT32>(line);
}

}  // namespace

c_factory_base* c_lua_wrap::get_factory()
{
    static c_factory<c_lua_wrap> factory("lua_wrap", c_obj_ui::get_factory(), "Lua wrapper", "lua_wrap", nullptr);
    return &factory;
}

c_lua_wrap::c_lua_wrap(c_factory_base* factory) : c_obj_ui(factory)
{
    state = &lua_state;
    set_name_ui("Lua wrapper");
    param_init_with(lua_wrap_params, LUA_WRAP_PARAM_NB);
}

c_lua_wrap::~c_lua_wrap()
{
    lua_lock hold;
    if (!hold.refused() && fn_key.len > 0 && state && *state) {
        lua_State* L = *state;
        push_chunk_table(L);
        lua_pushstring(L, fn_key.c_str());
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_wrap_stack_forget(this);
    if (last_updated == this)
        last_updated = nullptr;
    if (g_lua_wrap_net == this)
        g_lua_wrap_net = nullptr;
    if (g_lua_wrap_main == this)
        g_lua_wrap_main = nullptr;
    if (g_lua_wrap_startup == this)
        g_lua_wrap_startup = nullptr;
    text.clear();
    fn_key.clear();
    name_relative.clear();
    filename.clear();
    script_path.clear();
}

void c_lua_wrap::param_bind()
{
    void* const values[] = {
#define LUA_WRAP_VALUE(storage, ...) storage,
        LUA_WRAP_ROWS(LUA_WRAP_VALUE)
#undef LUA_WRAP_VALUE
    };
    static_assert(std::size(values) == LUA_WRAP_PARAM_NB);
    const INT32 n = _params.nb < LUA_WRAP_PARAM_NB ? _params.nb : LUA_WRAP_PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_lua_wrap::param_attach()
{
    if (_params.nb < LUA_WRAP_PARAM_NB)
        return;
    _params.get_param(LUA_WRAP_PARAM_NB - 1)->attach_obj(g_lua_master);
}

bool c_lua_wrap::param_action(c_param* param, INT32 code)
{
    if (param == nullptr || (code != 11 && code != param_action::Open))
        return false;
    if (std::strcmp(param->get_name(), "text") == 0) {
        if (g_lua_master)
            g_lua_master->trig_edit_file(name_relative.c_str(), 0);
        return true;
    }
    if (std::strcmp(param->get_name(), "filename") == 0) {
        if (lua_load_dialog_begin)
            lua_load_dialog_begin(LUA_WRAP_DATA_ID_SCRIPT, this);
        return true;
    }
    return false;
}

bool c_lua_wrap::make_script_name()
{
    return make_script_filename(script_path, filename.c_str(), "lua", &name_relative);
}

INT32 c_lua_wrap::load_do_after(C_PCHAR)
{
    make_script_name();
    if (filename.len == 0)
        filename.set_str(script_path);
    return QVK_OK;
}

bool c_lua_wrap::save_when_empty()
{
    return g_lua_master != nullptr && g_lua_master->save && text.len > 0;
}

INT32 c_lua_wrap::save_do_after(C_PCHAR)
{
    if (g_lua_master == nullptr || !g_lua_master->save)
        return QVK_OK;
    if (!make_script_name()) {
        ::print_error("%s() can't make script name", "c_lua_wrap::save_do_after");
        return QVK_OK;
    }
    // The script always lands in a file of its own, even while a bundle is
    // being written.
    c_file::vfile_push_off();
    file_write_text(text, script_path.c_str());
    c_file::vfile_pop();
    return QVK_OK;
}

INT32 c_lua_wrap::load_data_from_filename(C_PCHAR fname)
{
    return load_data_from_filename(fname, LUA_WRAP_DATA_ID_SCRIPT);
}

INT32 c_lua_wrap::load_data_from_filename(C_PCHAR fname, INT32 data_id)
{
    if (data_id != LUA_WRAP_DATA_ID_SCRIPT)
        return ERR_TYPE_UNUSED;
    if (fname == nullptr || fname[0] == 0)
        filename.clear();
    else
        filename.set(fname);
    make_script_name();
    file_reload_trig = true;
    return QVK_OK;
}

void c_lua_wrap::update()
{
    // Its script may not delete it, or its owner, from under this call.
    const c_obj_busy busy(this);
    if (edit_trig) {
        if (g_lua_master)
            g_lua_master->trig_edit_file(script_path.c_str(), 0);
        edit_trig = false;
    }
    if (file_reload_trig || master_reload_all()) {
        file_reload_trig = false;
        doit_trig = true;
        file_time = LUA_WRAP_FILE_UNREAD;
    }
    if (doit || doit_trig) {
        bool check = false;
        if (master_file_check_active() && file_check) {
            if (file_check_always) {
                check = true;
            } else {
                check_counter = (check_counter + 1) % 16;
                check = check_counter == static_cast<INT32>(_id & 15);
            }
        }
        if (master_force_recheck() || file_time == LUA_WRAP_FILE_UNREAD)
            check = true;
        if (check) {
            if (script_path.len == 0) {
                print_error("%s() no script name", "c_lua_wrap::update");
                return;
            }
            if (c_file::is_time_changed(script_path, file_time)) {
                if (file_time == LUA_WRAP_FILE_UNREAD) {
                    make_script_name();
                    c_file::is_time_changed(script_path, file_time);
                    if (file_time == LUA_WRAP_FILE_UNREAD) {
                        print_error("%s() no script file %s", "c_lua_wrap::update", script_path.c_str());
                        return;
                    }
                }
                if (file_read_text(text, script_path.c_str()) != 0)
                    file_time = LUA_WRAP_FILE_UNREAD;
                compiled = false;
            }
        }
        run();
        doit_trig = false;
    }
    last_updated = this;
}

void c_lua_wrap::compile()
{
    if (compiled || text.len == 0)
        return;
    if (script_path.len == 0) {
        ::print_error("%s() no script name", "c_lua_wrap::compile");
        return;
    }
    lua_State* L = state ? *state : nullptr;
    if (L == nullptr)
        return;
    lua_lock hold;
    if (hold.refused())
        return;
    const lua_context context{L, "c_lua_wrap::compile"};
    const int top = lua_gettop(L);
    PUSH_RANGE_DIRECT("lua compile", RANGE_COLOR_LUA);
    PUSH_RANGE_DIRECT(script_path.c_str(), RANGE_COLOR_LUA);
    // The wrapper stays on the stack through its report, so that the report
    // knows the script it is about.
    lua_wrap_stack_entry entry(this);
    // A script read from a file is named after its file ("@" + path: Lua
    // then keeps the path's end, the file name, in its messages); a text
    // given by the program keeps its own name.
    o_str* chunk_name = fname_stack_push(text_born ? "" : "@");
    chunk_name->add_str(name_relative.len > 0 || text_born ? name_relative : script_path);
    const int status = lua_load_chunk(context, text.c_str(), static_cast<size_t>(text.len), chunk_name->c_str());
    fname_stack_pop();
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    if (status != 0) {
        if (text_born) {
            lua_report_call_error(context, "COMPILE TEXT", name_relative.c_str(), nullptr, nullptr);
        } else {
            c_lua_master* master = g_lua_master;
            if (master && master->error_trig_editor && master->error_trig_dialog && name_relative.len > 0)
                master->trig_edit_file(name_relative.c_str(), compile_error_line(L));
            lua_report_call_error(context, "COMPILE FILE", name_relative.c_str(), nullptr, nullptr);
        }
        lua_settop(L, top);
        return;
    }
    if (fn_key.len == 0) {
        fn_key.set("_");
        fn_key.add_uint(_id & OBJ_INDEX_MASK);
        fn_key.add("qvk");
    }
    push_chunk_table(L);
    lua_pushstring(L, fn_key.c_str());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_settop(L, top);
    compiled = true;
}

void c_lua_wrap::run()
{
    lua_State* L = state ? *state : nullptr;
    if (L == nullptr)
        return;
    lua_lock hold;
    if (hold.refused())
        return;
    const c_obj_busy busy(this);
    if (!compiled) {
        compile();
        if (!compiled)
            return;
    } else if (run_only_when_compiled && !master_run_always_force()) {
        return;
    }
    const lua_context context{L, "c_lua_wrap::run"};
    const int top = lua_gettop(L);
    // A peer's script: the rows set only on this machine refuse its changes.
    param_remote_scope origin(text_born && remote_sender.len > 0 ? remote_sender.c_str() : nullptr);
    PUSH_RANGE_DIRECT(filename.c_str(), RANGE_COLOR_LUA);
    push_chunk_table(L);
    lua_pushstring(L, fn_key.c_str());
    lua_rawget(L, -2);
    lua_remove(L, -2);
    // The wrapper stays on the stack through its report.
    lua_wrap_stack_entry entry(this);
    // The script may name itself again while it runs: its report names it
    // through copies of its names as they were.
    const o_str name_copy(name_relative);
    const o_str file_copy(filename);
    const int status = lua_pcall_report(context, 0, 1);
    POP_RANGE_DIRECT();
    if (status == 0) {
        if (lua_opt_verbose_return())
            lua_report_returned(context, name_copy.c_str());
    } else {
        C_PCHAR kind = file_copy.c_str();
        switch (status) {
        case LUA_ERRRUN:
            lua_report_call_error(context, kind, "runtime error", nullptr, nullptr);
            break;
        case LUA_ERRMEM: {
            c_lua_master* master = g_lua_master;
            const bool skip = master && master->error_memory_skip_dialog && master->error_trig_dialog;
            if (skip)
                master->error_trig_dialog = false;
            lua_report_call_error(context, kind,
                                  "memory allocation error from Lua. For such errors, Lua does not call the error "
                                  "handler function",
                                  nullptr, nullptr);
            if (skip && g_lua_master)
                g_lua_master->error_trig_dialog = true;
            break;
        }
        case LUA_ERRERR:
            lua_report_call_error(context, kind, "error while running the error handler function.", nullptr,
                                  nullptr);
            break;
        default: {
            char detail[64];
            std::snprintf(detail, sizeof detail, "Lua emitted a %d error undocumented", status);
            lua_report_call_error(context, kind, detail, nullptr, nullptr);
            break;
        }
        }
    }
    // The stack goes back to what the caller had (a run may be nested in a
    // binding's call).
    lua_settop(L, top);
    if (lua_opt_dump_stack())
        lua_stack_dump(context, script_path.c_str(), true);
}

bool c_lua_wrap::set_script(C_PCHAR text_in, C_PCHAR name)
{
    // The switch is read under the lock it changes under (set_script_from), so
    // a script of another thread never slips in while it is lifted.
    lua_lock hold;
    if (hold.refused())
        return false;
    if (origin_required) {
        ::print_error("%s() script \"%.64s\" without origin refused", "c_lua_wrap::set_script", name ? name : "");
        return false;
    }
    script_path.set(name);
    name_relative.set(name);
    text.set(text_in);
    compiled = false;
    text_born = true;
    // The text's sender, when a peer sent it (set_script_from fills it in
    // before the call): its runs are that peer's changes.
    remote_sender.set(pending_sender.c_str());
    pending_sender.clear();
    run();
    return true;
}

bool c_lua_wrap::set_script_from(C_PCHAR text_in, C_PCHAR name, C_PCHAR sender)
{
    if (sender == nullptr) {
        ::print_error("%s() script \"%.64s\" without sender refused", "c_lua_wrap::set_script_from", name ? name : "");
        return false;
    }
    if (!net_peer_is_allowed(c_net::instance, sender))
        return false;
    lua_lock hold;
    if (hold.refused())
        return false;
    const c_obj_busy busy(this);
    const bool required = origin_required;
    origin_required = false;
    pending_sender.set(std::strcmp(sender, NET_PEER_LOCAL) != 0 ? sender : "");
    const bool done = set_script(text_in, name);
    pending_sender.clear();
    origin_required = required;
    return done;
}
