// The worker guard of the script tables (lua_worker.h): the list of the
// functions a worker may call, the walk over the tables that names every
// other one, and the wrapper of C function calls that refuses them on a
// worker. Built on the view thread with the state; read under the state
// lock by whichever thread runs in the state.
#include "lua/lua_worker.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/print.h"
#include "lua/lua_check.h"
#include "object/obj_ui.h"

// Reading rows, the pair and acting on the pair, printing, math: what
// leaves the program's state as it is, or acts only on the contact's own
// pair under the contact functions' mutex. Each by its name: a function
// added to a table later is refused until it is put here.
const C_PCHAR LUA_WORKER_SAFE[] = {
    "param.is_ref", "param.is_ref_no_error", "param.get_index", "param.get_index_no_error", "param.get_nb",
    "param.get_names", "param.get_type", "param.is_type_real", "param.is_type_bool", "param.is_type_number",
    "param.is_type_text", "param.get_comment", "param.get", "param.get_real", "param.get_real_2",
    "param.get_real_3", "param.get_real_4", "param.get_real_5", "param.get_real_6", "param.get_real_7",
    "param.get_real_8", "param.get_bool", "param.get_int32", "param.get_uint32", "param.get_str",
    "param.get_str_lower", "param.get_str_upper", "param.get_min", "param.get_max", "param.get_def",
    "param.get_ina", "param.get_name", "param.is_save",
    "poid.get_pos", "poid.get_pos_to_draw", "poid.get_speed", "poid.get_box_size", "poid.get_pos_a",
    "poid.get_pos_b", "poid.kill_a", "poid.kill_b", "poid.set_fix_a", "poid.set_fix_b", "poid.split_id",
    "qvk.print", "qvk.print_inverse", "qvk.print_error", "qvk.print_debug",
    "qvk.math.get_turbulence", "qvk.math.get_fractalsum", "qvk.math.get_turbulence_improved",
    "qvk.math.get_fractalsum_improved", "qvk.math.get_turbulence_wavelet", "qvk.math.get_fractalsum_wavelet",
    "qvk.math.gain", "qvk.math.bias", "qvk.math.gain_bias", "qvk.math.gain_clamped", "qvk.math.bias_clamped",
    "qvk.math.gain_bias_clamped", "qvk.math.do_catmull_rom_xyz", "qvk.math.do_catmull_rom_derivative_xyz",
    "qvk.math.do_catmull_rom_xy", "qvk.math.do_catmull_rom_derivative_xy", "qvk.math.do_bezier_xyz",
    "qvk.math.do_bezier_xy", "qvk.math.convert_hilbert_xy_to_d", "qvk.math.convert_hilbert_d_to_xy",
    // Lua's own pure functions: they change nothing but script data.
    "type", "tostring", "tonumber", "pairs", "ipairs", "next", "select", "unpack", "rawget", "rawequal", "error",
    "pcall", "xpcall", "assert", "setmetatable", "getmetatable",
    "string.byte", "string.char", "string.dump", "string.find", "string.format", "string.gmatch", "string.gsub",
    "string.len", "string.lower", "string.match", "string.rep", "string.reverse", "string.sub", "string.upper",
    "table.concat", "table.insert", "table.maxn", "table.remove", "table.sort", "table.foreach",
    "table.foreachi", "table.getn", "table.move", "table.pack", "table.unpack",
    "math.abs", "math.acos", "math.asin", "math.atan", "math.atan2", "math.ceil", "math.cos", "math.cosh",
    "math.deg", "math.exp", "math.floor", "math.fmod", "math.frexp", "math.ldexp", "math.log", "math.log10",
    "math.max", "math.min", "math.modf", "math.pow", "math.rad", "math.random", "math.randomseed", "math.sin",
    "math.sinh", "math.sqrt", "math.tan", "math.tanh",
    "bit.tobit", "bit.tohex", "bit.bnot", "bit.band", "bit.bor", "bit.bxor", "bit.lshift", "bit.rshift",
    "bit.arshift", "bit.rol", "bit.ror", "bit.bswap",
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

// Parallel passes whose rows call the script, under way on any thread.
std::atomic<INT32> parallel_passes{0};

bool on_list(const std::string& name)
{
    for (C_PCHAR safe : LUA_WORKER_SAFE)
        if (name == safe)
            return true;
    return false;
}

[[noreturn]] void refuse(lua_State* L, const char* name)
{
    lua_raise_error(lua_context{L, name},
                    "%s() can't be called from a worker thread: a contact function there only reads rows "
                    "and its pair, acts on the pair, prints and computes: refused",
                    name);
}

// What the walk finds: the functions Lua's core calls without the wrapper
// (its own libraries' built-ins) are put under a script closure that asks
// first; the others are refused by the wrapper.
struct found_builtin {
    std::string name;
    int table_ref;  // the table holding it, in the registry
    std::string key;
};

// Whether the function on top is one of the core's built-ins, which the C
// function wrapper does not see (jit.util.funcinfo names their number).
bool is_builtin(lua_State* L, int funcinfo_ref)
{
    if (funcinfo_ref == LUA_NOREF)
        return false;
    const int fn = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, funcinfo_ref);
    lua_pushvalue(L, fn);
    if (lua_pcall(L, 1, 1, 0) != 0 || !lua_istable(L, -1)) {
        lua_settop(L, fn);
        return false;
    }
    lua_getfield(L, -1, "ffid");
    const bool builtin = !lua_isnil(L, -1);
    lua_settop(L, fn);
    return builtin;
}

// Names every C function of the table on top (and of its subtables) that
// is not on the list; those on it go to `safe`. A function kept under two
// names is refused under the first found.
void walk(lua_State* L, const std::string& path, std::unordered_set<const void*>& seen,
          std::unordered_set<lua_CFunction>& safe, std::vector<found_builtin>& builtins, int funcinfo_ref,
          int depth)
{
    if (depth > 8 || !seen.insert(lua_topointer(L, -1)).second)
        return;
    // Keys in order, so that a table reached twice is named the same way at
    // each start; the package's tables come last (they repeat the others).
    std::vector<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING)
            keys.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    std::sort(keys.begin(), keys.end(), [](const std::string& x, const std::string& y) {
        const bool px = x == "package", py = y == "package";
        return px != py ? py : x < y;
    });
    for (const std::string& key : keys) {
        const std::string name = path.empty() ? key : path + "." + key;
        lua_getfield(L, -1, key.c_str());
        if (lua_iscfunction(L, -1)) {
            lua_CFunction fn = lua_tocfunction(L, -1);
            if (on_list(name)) {
                if (fn)
                    safe.insert(fn);
            } else if (is_builtin(L, funcinfo_ref)) {
                lua_pushvalue(L, -2);
                builtins.push_back({name, luaL_ref(L, LUA_REGISTRYINDEX), key});
            } else if (fn) {
                refused().emplace(fn, name);
            }
        } else if (lua_istable(L, -1)) {
            walk(L, name, seen, safe, builtins, funcinfo_ref, depth + 1);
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
            refuse(L, found->second.c_str());
    }
    return fn(L);
}

// The ask of a built-in's closure: its name as the argument.
int ask_builtin(lua_State* L)
{
    if (worker_depth > 0)
        refuse(L, lua_tostring(L, 1));
    return 0;
}

// The closure put over a built-in: it asks, then hands the call on as a
// tail call (levels, several answers and yields are the built-in's own).
const char* const BUILTIN_CLOSURE =
    "local ask, fn, name = ...\n"
    "return function(...) ask(name) return fn(...) end\n";

}  // namespace

void lua_worker_guard_install(lua_State* L)
{
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    refused().clear();
    int funcinfo_ref = LUA_NOREF;
    lua_getglobal(L, "require");
    lua_pushstring(L, "jit.util");
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1)) {
        lua_getfield(L, -1, "funcinfo");
        if (lua_isfunction(L, -1))
            funcinfo_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
    std::unordered_set<const void*> seen;
    std::unordered_set<lua_CFunction> safe;
    std::vector<found_builtin> builtins;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    walk(L, "", seen, safe, builtins, funcinfo_ref, 0);
    lua_settop(L, top);
    // A function on the list under one of its names runs under every one.
    for (lua_CFunction fn : safe)
        refused().erase(fn);
    for (const found_builtin& b : builtins) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, b.table_ref);
        if (luaL_loadstring(L, BUILTIN_CLOSURE) == 0) {
            lua_pushcfunction(L, ask_builtin);
            lua_getfield(L, -3, b.key.c_str());
            lua_pushstring(L, b.name.c_str());
            if (lua_pcall(L, 3, 1, 0) == 0)
                lua_setfield(L, -2, b.key.c_str());
        }
        lua_settop(L, top);
        luaL_unref(L, LUA_REGISTRYINDEX, b.table_ref);
    }
    if (funcinfo_ref != LUA_NOREF)
        luaL_unref(L, LUA_REGISTRYINDEX, funcinfo_ref);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&guard));
    luaJIT_setmode(L, -1, LUAJIT_MODE_WRAPCFUNC | LUAJIT_MODE_ON);
    lua_settop(L, top);
}

bool lua_on_worker()
{
    return worker_depth > 0;
}

lua_parallel_pass_scope::lua_parallel_pass_scope()
{
    parallel_passes.fetch_add(1);
}

lua_parallel_pass_scope::~lua_parallel_pass_scope()
{
    parallel_passes.fetch_sub(1);
}

lua_worker_scope::lua_worker_scope()
{
    // Inside a parallel pass every thread that runs a row is a worker, the
    // thread that started the pass as well.
    if (parallel_passes.load() > 0 || !c_obj_ui::on_tree_thread()) {
        worker_ = true;
        ++worker_depth;
    }
}

lua_worker_scope::~lua_worker_scope()
{
    if (worker_)
        --worker_depth;
}
