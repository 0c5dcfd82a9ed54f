// The script table "process" over the application's processes by name:
// find one, end one. Thread of the script that calls it.
#include "app/lua_process.h"

#include <lua.hpp>

#include "app/thread/named_threads.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"

namespace qvklua::n_process {

int get_id_by_name(lua_State* L)
{
    const lua_context context{L, "qvklua::n_process::get_id_by_name"};
    lua_check_count(context, 1);
    C_PCHAR name = lua_check_str(context, -1);
    if (!name) {
        lua_print_error(context, "try to find process with name but got a nil as name");
        return 0;
    }
    const UINT32 pid = process_get_id_by_name(name);
    if (pid == 0)
        return 0;
    lua_pushnumber(L, (lua_Number)pid);
    return 1;
}

int kill_by_name(lua_State* L)
{
    const lua_context context{L, "qvklua::n_process::kill_by_name"};
    lua_check_count(context, 1);
    C_PCHAR name = lua_check_str(context, -1);
    if (!name) {
        lua_print_error(context, "try to kill process with name but got a nil as name");
        return 0;
    }
    process_kill_by_name(name);
    return 0;
}

void register_all(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"get_id_by_name", get_id_by_name, LUA_HELP_PROCESS_GET_ID_BY_NAME},
        {"kill_by_name", kill_by_name, LUA_HELP_PROCESS_KILL_BY_NAME},
    };
    lua_register_global_table(L, "process", bindings, (INT32)(sizeof bindings / sizeof bindings[0]));
}

}  // namespace qvklua::n_process

void lua_process_plug()
{
    lua_registrar_set("process", qvklua::n_process::register_all);
}
