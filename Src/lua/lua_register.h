#pragma once
// Registration of the script tables: the rule that stores a binding under its
// name (with an optional help text under the name followed by "_help"), the
// per-name tables of the Lua registry, and the builder that makes the global
// table `qvk`, its subtables and the other global tables in one fixed order.
//
// The tables of later subsystems are built by registrars that those
// subsystems plug into the builder by slot name before the state is made;
// a slot without a registrar gets an empty table (or nothing, for a slot of
// top-level functions).
#include "base/types.h"
#include "lua/lua_check.h"

// The program's numbered actions behind qvk.do_action, set by the
// application at start; while null the function checks its argument and
// does nothing.
extern bool (*lua_action_run)(INT32 action);

struct lua_State;

typedef int (*lua_binding_fn)(lua_State* L);
// A registrar: global slots create their own global table; subtable slots
// find `qvk` on top of the stack, create their table in it and leave `qvk`
// on top; top-level slots add functions to the table on top.
typedef void (*lua_registrar_fn)(lua_State* L);

// One entry of a list of bindings.
struct lua_binding {
    C_PCHAR name;
    lua_binding_fn fn;
    C_PCHAR help;  // null: no help text
};

// Room of a help key: the first 240 characters of the name and "_help".
constexpr int LUA_HELP_KEY_SIZE = 256;

// With the target table on top of the stack: table[name] = fn (a closure
// without upvalues) and, with a help text, table[name .. "_help"] = help.
// The stack is unchanged.
void lua_register_fn(const lua_context& context, C_PCHAR name, lua_binding_fn fn, C_PCHAR help = nullptr);
// The same for each entry of a list.
void lua_register_list(const lua_context& context, const lua_binding* list, INT32 n);
// Creates table `name` in the table on top (which stays on top) with the
// bindings of the list.
void lua_register_subtable(lua_State* L, C_PCHAR name, const lua_binding* list, INT32 n);
// Creates the global table `name` with the bindings of the list.
void lua_register_global_table(lua_State* L, C_PCHAR name, const lua_binding* list, INT32 n);

// Fetches the registry entry of that name, or creates it as a new table;
// either way it is left on the stack. 1 when it was created, 0 when it existed.
INT32 lua_registry_table(const lua_context& context, C_PCHAR name);

// Help texts of the global table `process`, for its registrar.
constexpr C_PCHAR LUA_HELP_PROCESS_GET_ID_BY_NAME =
    "return process id, if nil no process find with that name\npid = qvk.process.get_id_by_name( name )\n";
constexpr C_PCHAR LUA_HELP_PROCESS_KILL_BY_NAME = "kill process\nqvk.process.kill_by_name( name )\n";

// Plugs a registrar into a slot of the builder (call before lua_state_init).
// Slots: "param", "gol", "poid", "watchdog", "process" (global tables);
// "color", "obj", "file", "dir", "modules", "module", "layers", "layer",
// "camera", "fbo", "lights", "material", "bdd", "deformer", "shading",
// "array", "video", "time", "os", "script", "lua", "window", "midi", "menu",
// "net", "img", "mouse", "clipboard", "math", "dadozidi" (subtables of qvk);
// "draw", "top_bind", "top_print", "top_multiple", "top_xml" (top-level
// functions of qvk). False for an unknown slot. Null restores the default.
bool lua_registrar_set(C_PCHAR slot, lua_registrar_fn registrar);

// The builder: run once per state as the last step of its creation. Expects
// an empty stack and leaves it empty.
void lua_register_all(lua_State* L);
