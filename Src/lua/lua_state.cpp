// The one Lua state: its entry check, its creation with the registered tables and
// its release, and the start-up that makes it. View thread only: an entry
// from any other thread is refused (lua_lock).
#include "lua/lua_state.h"

#include <lua.hpp>

#include <cstring>

#include "base/box.h"
#include "base/print.h"
#include "lua/lua_call.h"
#include "lua/lua_env_plug.h"
#include "lua/lua_master.h"
#include "lua/lua_register.h"
#include "lua/lua_wrap.h"
#include "object/obj_ui.h"
#include "object/root.h"
#include "platform/library.h"
#include "platform/process_signals.h"

lua_State* lua_state = nullptr;

// The libraries behind lua/5.1/socket/core.so and lua/5.1/mime/core.so of the
// lua-socket package, found by the loader on any architecture.
C_PCHAR lua_socket_core_file = "liblua5.1-socket.so.2";
C_PCHAR lua_mime_core_file = "liblua5.1-mime.so.2";

void (*lua_release_output_streams)() = nullptr;

// ---------------------------------------------------------------------------
// The entry into the state: scripts run on the view thread only.

namespace {

// Entries of the view thread under way (lua_lock scopes).
INT32 entry_depth = 0;

// The LuaSocket cores stay loaded for the life of the process.
void* socket_core_library = nullptr;
void* mime_core_library = nullptr;

lua_CFunction core_open_function(void*& library, C_PCHAR file, C_PCHAR entry)
{
    if (library == nullptr) {
        library = system_library_open(file);
        if (library == nullptr) {
            print_error("%s() can't open %s : %s", "lua_state_init", file ? file : "", system_library_error());
            return nullptr;
        }
    }
    lua_CFunction open = reinterpret_cast<lua_CFunction>(system_library_symbol(library, entry));
    if (open == nullptr)
        print_error("%s() %s has no %s", "lua_state_init", file ? file : "", entry);
    return open;
}

// Opens one LuaSocket core into the global of that name.
void open_core(lua_State* L, void*& library, C_PCHAR file, C_PCHAR entry, C_PCHAR module, C_PCHAR global)
{
    lua_CFunction open = core_open_function(library, file, entry);
    if (open == nullptr)
        return;
    lua_getglobal(L, "package");
    if (!lua_isnil(L, -1)) {
        lua_getfield(L, -1, "loaded");
        lua_replace(L, -2);
    }
    lua_pushcclosure(L, open, 0);
    lua_pushstring(L, module);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        print_error("%s() %s : %s", "lua_state_init", module, lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        lua_pop(L, 2);
        return;
    }
    lua_setglobal(L, global);
    lua_pop(L, 1);
}

// io.popen and os.execute start their program from the calling thread,
// whose held quit signals the program would keep across exec (and so never
// end on Ctrl+C or a TERM): the library's own function runs with the
// thread opened for the while. Its error goes on as its own.
int with_child_signals(lua_State* L)
{
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const bool opened = system_signals_child_begin();
    const int status = lua_pcall(L, n, LUA_MULTRET, 0);
    if (opened)
        system_signals_child_end();
    if (status != 0)
        return lua_error(L);
    return lua_gettop(L);
}

// table.name, a C function of the standard library, runs through
// with_child_signals.
void start_children_open(lua_State* L, C_PCHAR table, C_PCHAR name)
{
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, with_child_signals, 1);
            lua_setfield(L, -2, name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void open_optimizer(lua_State* L)
{
    print_good_news("starting load jit optimizer module");
    std::string name = "jit.";
    name += "opt";
    lua_getglobal(L, "require");
    lua_pushstring(L, name.c_str());
    if (lua_pcall(L, 1, 1, 0) != 0) {
        if (const char* message = lua_tostring(L, -1)) {
            print_error("LUA : %s", "LuaJIT optimizer module not installed");
            print_error_box("%s\n%s", "LuaJIT optimizer module not installed", message);
        }
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "start");
    lua_remove(L, -2);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        lua_pop(L, 1);
        return;
    }
    lua_getglobal(L, "jit");
    lua_getfield(L, -1, "version");
    print_good_news("Lua optimizer module loaded : %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    lua_pop(L, 2);
}

}  // namespace

bool lua_state_enter()
{
    if (!c_obj_ui::on_tree_thread()) {
        // Said through the repeat rule of the print layer: one line, then
        // counted, whatever thread keeps asking.
        print_error("%s() can't run a script off the view thread: refused", "lua_state_enter");
        return false;
    }
    ++entry_depth;
    return true;
}

void lua_state_leave()
{
    if (entry_depth > 0)
        --entry_depth;
}

bool lua_state_entered()
{
    return entry_depth > 0 && c_obj_ui::on_tree_thread();
}

// ---------------------------------------------------------------------------
// The state

bool lua_state_init()
{
    lua_env_plug();
    lua_lock hold;
    if (hold.refused())
        return false;
    if (lua_state)
        return true;
    lua_State* L = luaL_newstate();
    if (L == nullptr)
        return false;
    lua_state = L;
    luaL_openlibs(L);
    open_core(L, socket_core_library, lua_socket_core_file, "luaopen_socket_core", "socket.core", "socket");
    open_core(L, mime_core_library, lua_mime_core_file, "luaopen_mime_core", "mime.core", "mime");
    // The socket library ignores SIGPIPE when it opens, which every program
    // a script starts would inherit: the program's own handling comes back.
    system_signals_pipe_catch();
    start_children_open(L, "io", "popen");
    start_children_open(L, "os", "execute");
    lua_settop(L, 0);
    lua_getglobal(L, "_VERSION");
    print_good_news("Lua opened : %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    lua_pop(L, 1);
    open_optimizer(L);
    lua_newtable(L);
    lua_setglobal(L, "__qvk_fn");
    lua_register_all(L);
    return true;
}

void lua_state_release()
{
    lua_lock hold;
    lua_State* L = hold.state();
    if (L == nullptr)
        return;
    // The counts of repeated errors not told yet are told now.
    lua_error_flood_flush();
    // The bindings are out of reach while the state closes.
    lua_pushstring(L, "qvk");
    lua_newtable(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_getglobal(L, "qvk");
    if (lua_release_output_streams)
        lua_release_output_streams();
    lua_pop(L, 1);
    lua_hooks_forget_state();
    lua_close(L);
    lua_state = nullptr;
}

// ---------------------------------------------------------------------------
// Start-up

const char* const lua_chunk_loop_before =
    "qvk.lua.add_package_path = function(str)\n"
    "  qvk.print(\"package.path was    : \" .. package.path)\n"
    "  if package.path == \"\" then str = string.gsub(str, \"^;+\", \"\") end\n"
    "  package.path = package.path .. str\n"
    "  qvk.print(\"             now is : \" .. package.path)\n"
    "end\n"
    "qvk.lua.add_package_cpath = function(str)\n"
    "  qvk.print(\"package.cpath was    : \" .. package.cpath)\n"
    "  if package.cpath == \"\" then str = string.gsub(str, \"^;+\", \"\") end\n"
    "  package.cpath = package.cpath .. str\n"
    "  qvk.print(\"              now is : \" .. package.cpath)\n"
    "end\n"
    "-- Nothing is loaded from the current folder: the kernel folder's script\n"
    "-- folders are added next, other folders only when a script adds them.\n"
    "package.path = \"\"\n"
    "package.cpath = \"\"\n"
    "qvk.print(\"package.path forced to : \" .. package.path)\n"
    "qvk.print(\"package.cpath forced to : \" .. package.cpath)\n";

const char* const lua_chunk_loop30_load =
    "qvk.lua.add_package_path(\";QVKKernel/lua/begin/?.lua;QVKKernel/lua/begin/loop-3.0/lua/?.lua\")\n"
    "oo = require \"loop/simple\"\n";

const char* const lua_chunk_loop_after =
    "if oo then\n"
    "  qvk.print_inverse(\"LOOP loaded from C++\")\n"
    "else\n"
    "  qvk.print_error(\"LOOP load from C++ failed\")\n"
    "end\n"
    "EVENT = {}\n"
    "EVENT.hook = function(type_name, sub_type_name, v1, v2, v3, v4, v5)\n"
    "  return false\n"
    "end\n"
    "require \"strict\"\n"
    "qvk.lua.global.declare(\"EVENT\")\n";

void lua_startup(bool verbose)
{
    // Each step's label, at debug level while the start is verbose.
    auto label = [verbose](C_PCHAR text) {
        if (verbose)
            print_debug("%s", text);
    };
    label("c_lua_wrap::c_init()");
    lua_state_init();
    print_good_news("c_lua_wrap::c_init() Done");
    c_obj_ui* pref = c_root::pref_node();
    label("g_lua_master");
    if (g_lua_master == nullptr)
        c_obj_ui::obj_new<c_lua_master>(pref);
    label("g_lua_wrap_net");
    if (g_lua_wrap_net == nullptr) {
        g_lua_wrap_net = c_obj_ui::obj_new<c_lua_wrap>(pref);
        if (g_lua_wrap_net)
            g_lua_wrap_net->origin_required = true;
    }
    if (g_lua_wrap_startup == nullptr) {
        g_lua_wrap_startup = c_obj_ui::obj_new<c_lua_wrap>(pref);
        if (c_lua_wrap* wrapper = g_lua_wrap_startup) {
            const struct {
                C_PCHAR chunk, name;
            } chunks[] = {{lua_chunk_loop_before, "lua_loop_before"},
                          {lua_chunk_loop30_load, "lua_loop30_load"},
                          {lua_chunk_loop_after, "lua_loop_after"}};
            for (const auto& c : chunks) {
                label(c.name);
                wrapper->set_script(c.chunk, c.name);
            }
        }
    }
    print_good_news("do_enter_in_main");
}
