#pragma once
// The script table qvk.deformer: get_cur, get_prev, get_ui (the deformer
// node references, nil when none) and apply_xyz (object, x, y, z: the point
// moved by the deformer's own apply, as its last update left it; nothing
// for an object that is not a deformer). View thread.
struct lua_State;

namespace qvklua::n_deformer {
int get_cur(lua_State* L);
int get_prev(lua_State* L);
int get_ui(lua_State* L);
int apply_xyz(lua_State* L);
void register_all(lua_State* L);
}  // namespace qvklua::n_deformer

// Plugs the table into the builder of qvk. Called once at program start.
void lua_deformer_plug();
