// The script functions of quitting (qvk.os.quit, exit, shutdown). Runs on
// the thread that runs the Lua state.
#include "lua/lua_quit.h"

#include <lua.hpp>

#include "files/env/quit.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"

namespace {

// A boolean, or a number that is not 0.
bool arg_bool(lua_State* L, int position)
{
    return lua_read_bool(L, position);
}

int lua_os_quit(lua_State* L)
{
    const lua_context context = {L, "qvklua::n_os::quit"};
    static const int counts[] = {4};
    lua_check_count_choice(context, counts, 1);
    const bool confirm = arg_bool(L, 1);
    const bool save = arg_bool(L, 2);
    const bool shutdown = arg_bool(L, 3);
    const bool reboot = arg_bool(L, 4);
    stop::quit(confirm, save, shutdown, reboot);
    return 0;
}

int lua_os_exit(lua_State* L)
{
    const lua_context context = {L, "qvklua::n_os::exit"};
    static const int counts[] = {2};
    lua_check_count_choice(context, counts, 1);
    const bool shutdown = arg_bool(L, 1);
    const bool reboot = arg_bool(L, 2);
    // The environment goes with the process exit handler.
    stop::exit(shutdown, reboot);
    return 0;
}

int lua_os_shutdown(lua_State* L)
{
    const lua_context context = {L, "qvklua::n_os::shutdown"};
    static const int counts[] = {1};
    lua_check_count_choice(context, counts, 1);
    lua_pushboolean(L, stop::shutdown(arg_bool(L, 1)) ? 1 : 0);
    return 1;
}

}  // namespace

void stop_lua_register(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"shutdown", lua_os_shutdown, nullptr},
        {"exit", lua_os_exit, nullptr},
        {"quit", lua_os_quit, nullptr},
    };
    const lua_context context = {L, "stop_lua_register"};
    lua_register_list(context, bindings, static_cast<INT32>(sizeof bindings / sizeof bindings[0]));
}
