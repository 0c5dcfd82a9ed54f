#pragma once
// The global script table `param`: parameters addressed by reference or by
// object and name, their references and types, their values with the type
// conversions of the object model, their limits, default, initial value,
// save flag and comment. View thread (the thread that runs Lua).
#include "base/types.h"

struct lua_State;

namespace qvklua::n_param {
// Creates the global table `param` with its 53 functions.
void register_all(lua_State* L);
}  // namespace qvklua::n_param

// Plugs the table into the Lua builder (slot "param").
void lua_param_plug();
