#pragma once
// The script tables of the module tree: qvk.layer, qvk.layers, qvk.modules,
// qvk.module, and the top-level functions that reach the tree (find_in_bind,
// wipe_focus, get_multiple_cur, get_caller, save, get_multiple_id_xyz).
// tree_lua_plug sets their registrar slots.
void tree_lua_plug();
