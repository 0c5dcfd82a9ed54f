#pragma once
// The script table qvk.shading: the current shading node, and the x, y, z of
// a shading node's first six vertex vectors in one call. View thread (the
// thread that runs Lua).
#include "base/types.h"

struct lua_State;

namespace qvklua::n_shading {
// qvk.shading.get_cur(): the reference of the node the current layer applies,
// nothing (and an error line) when none.
int get_cur(lua_State* L);
// qvk.shading.set_vert_vec4_spe(node, x1, y1, z1, ..., x6, y6, z6) or
// (node, values): values a float array or a Lua table of 18 numbers.
int set_vert_vec4_spe(lua_State* L);
// Creates the table as field "shading" of the table on top of the stack.
void register_all(lua_State* L);
}  // namespace qvklua::n_shading

// Plugs the table into the Lua builder (slot "shading").
void lua_shading_plug();
