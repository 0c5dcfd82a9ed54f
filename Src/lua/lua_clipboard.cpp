// The script table "clipboard" inside "qvk" (function move_to). Runs on the
// thread that runs the Lua state.
#include <lua.hpp>

#include "files/clipboard.h"
#include "lua/lua_check.h"
#include "lua/lua_clipboard.h"
#include "lua/lua_register.h"

namespace {

int clipboard_move_to(lua_State* L)
{
    const lua_context context{L, "qvklua::n_clipboard::move_to"};
    lua_check_count(context, 1);
    size_t length = 0;
    C_PCHAR text = lua_check_str(context, -1, &length);
    clipboard_set_text(text, (INT32)length);
    return 0;
}

const lua_binding clipboard_bindings[] = {
    {"move_to", clipboard_move_to, nullptr},
};

}  // namespace

void clipboard_lua_register(lua_State* L)
{
    lua_register_subtable(L, "clipboard", clipboard_bindings, 1);
}

void clipboard_lua_plug()
{
    lua_registrar_set("clipboard", clipboard_lua_register);
}
