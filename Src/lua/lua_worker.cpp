// The worker guard of the script tables (lua_worker.h): the list of the
// functions a worker may call, the walk over the tables that names every
// other one, and the wrapper of C function calls that refuses them on a
// worker. Built on the view thread with the state; read under the state
// lock by whichever thread runs in the state.
#include "lua/lua_worker.h"

#include <lua.hpp>

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/print.h"
#include "lua/lua_check.h"
#include "object/obj_ui.h"

// Reading rows and the pair, printing, math: what leaves the program's state
// as it is, or acts only on the contact's own pair under the contact
// functions' mutex.
const C_PCHAR LUA_WORKER_SAFE[] = {
    "param.is_ref", "param.is_ref_no_error", "param.get_index", "param.get_index_no_error", "param.get_nb",
    "param.get_names", "param.get_type", "param.is_type_real", "param.is_type_bool", "param.is_type_number",
    "param.is_type_text", "param.get_comment", "param.get", "param.get_real", "param.get_real_2",
    "param.get_real_3", "param.get_real_4", "param.get_real_5", "param.get_real_6", "param.get_real_7",
    "param.get_real_8", "param.get_bool", "param.get_int32", "param.get_uint32", "param.get_str",
    "param.get_str_lower", "param.get_str_upper", "param.get_min", "param.get_max", "param.get_def",
    "param.get_ina", "param.get_name", "param.is_save",
    "poid.get_pos", "poid.get_pos_to_draw", "poid.get_speed", "poid.get_box_size", "poid.get_pos_a",
    "poid.get_pos_b", "poid.kill_a", "poid.kill_b", "poid.split_id",
    "qvk.print", "qvk.print_inverse", "qvk.print_error", "qvk.print_debug",
    "qvk.math.*",
};
const INT32 LUA_WORKER_SAFE_NB = static_cast<INT32>(sizeof LUA_WORKER_SAFE / sizeof LUA_WORKER_SAFE[0]);

namespace {

// The refused functions by address, with the name the refusal gives.
// Written by the install (before any worker runs), then only read.
std::unordered_map<lua_CFunction, std::string>& refused()
{
    static auto* map = new std::unordered_map<lua_CFunction, std::string>();  // lives for the process
    return *map;
}

// Depth of worker scopes on this thread.
thread_local INT32 worker_depth = 0;

bool on_list(const std::string& name)
{
    for (C_PCHAR safe : LUA_WORKER_SAFE) {
        const size_t n = std::strlen(safe);
        if (n >= 2 && safe[n - 1] == '*' && safe[n - 2] == '.') {
            if (name.compare(0, n - 1, safe, n - 1) == 0)
                return true;
        } else if (name == safe) {
            return true;
        }
    }
    return false;
}

// Names every C function of the table on top (and of its subtables) that
// is not on the list; those on it go to `safe`. A function kept under two
// names is refused under the first found.
void walk(lua_State* L, const std::string& path, std::unordered_set<const void*>& seen,
          std::unordered_set<lua_CFunction>& safe, int depth)
{
    if (depth > 8 || !seen.insert(lua_topointer(L, -1)).second)
        return;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string name = path + "." + lua_tostring(L, -2);
            if (lua_iscfunction(L, -1)) {
                lua_CFunction fn = lua_tocfunction(L, -1);
                if (fn && on_list(name))
                    safe.insert(fn);
                else if (fn)
                    refused().emplace(fn, name);
            } else if (lua_istable(L, -1)) {
                walk(L, name, seen, safe, depth + 1);
            }
        }
        lua_pop(L, 1);
    }
}

// Every call of a C function passes here while the guard is on.
int guard(lua_State* L, lua_CFunction fn)
{
    if (worker_depth > 0) {
        const auto found = refused().find(fn);
        if (found != refused().end())
            lua_raise_error(lua_context{L, found->second.c_str()},
                            "%s() can't be called from a worker thread: a contact function there only reads rows "
                            "and its pair, prints and computes: refused",
                            found->second.c_str());
    }
    return fn(L);
}

// The tables of the script functions: the global ones and qvk, with what
// hangs under qvk.
const C_PCHAR TABLES[] = {"param", "gol", "poid", "watchdog", "process", "qvk"};

}  // namespace

void lua_worker_guard_install(lua_State* L)
{
    if (L == nullptr)
        return;
    refused().clear();
    std::unordered_set<const void*> seen;
    std::unordered_set<lua_CFunction> safe;
    for (C_PCHAR table : TABLES) {
        lua_getglobal(L, table);
        if (lua_istable(L, -1))
            walk(L, table, seen, safe, 0);
        lua_pop(L, 1);
    }
    // A function on the list under one of its names runs under every one.
    for (lua_CFunction fn : safe)
        refused().erase(fn);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&guard));
    luaJIT_setmode(L, -1, LUAJIT_MODE_WRAPCFUNC | LUAJIT_MODE_ON);
    lua_pop(L, 1);
}

bool lua_on_worker()
{
    return worker_depth > 0;
}

lua_worker_scope::lua_worker_scope()
{
    if (!c_obj_ui::on_tree_thread()) {
        worker_ = true;
        ++worker_depth;
    }
}

lua_worker_scope::~lua_worker_scope()
{
    if (worker_)
        --worker_depth;
}
