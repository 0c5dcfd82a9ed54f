#pragma once
// The script table "clipboard" inside "qvk" (function move_to): the
// registrar of its slot, and the call that plugs it into the script-table
// builder (before the script state is made).
struct lua_State;

void clipboard_lua_register(lua_State* L);
void clipboard_lua_plug();
