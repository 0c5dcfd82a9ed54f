#pragma once
// The global script table "process": find a process by name and end it.
struct lua_State;

namespace qvklua::n_process {
int get_id_by_name(lua_State* L);
int kill_by_name(lua_State* L);
// Creates the global table "process".
void register_all(lua_State* L);
}  // namespace qvklua::n_process

// Plugs the table into the Lua builder (slot "process").
void lua_process_plug();
