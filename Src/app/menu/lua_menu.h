#pragma once
// The script table "menu" inside "qvk" (create, fill and choose context
// menus; the ids of the three standard menus). Lua thread (the view thread).
struct lua_State;

namespace qvklua::n_menu {
// Stores a new table "menu" in the table on top (the "qvk" table) and fills
// it; leaves the stack as found.
void register_all(lua_State* L);
// The callback of every menu made from a script: the good-news line, then
// qvk.menu.hook(item) when the script defines it.
void menu_callback(int item);
}  // namespace qvklua::n_menu

// Plugs register_all into the script-table builder; run at start.
void lua_menu_plug();
