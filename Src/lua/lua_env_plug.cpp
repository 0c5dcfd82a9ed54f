// The script services that the environment sequence (files/env/env.h) and
// quitting (files/env/quit.h) call: plugged when the script state is made.
// View thread, as the environment sequence.
#include "lua/lua_env_plug.h"

#include "files/env/env.h"
#include "files/env/quit.h"
#include "lua/lua_dir_file.h"
#include "lua/lua_master.h"
#include "lua/lua_state.h"
#include "lua/lua_wrap.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

c_obj_ui* script_master()
{
    return g_lua_master;
}

c_obj_ui* script_wrapper_main(bool make)
{
    if (make && g_lua_wrap_main == nullptr)
        g_lua_wrap_main = c_obj_ui::obj_new<c_lua_wrap>(c_root::pref_node());
    return g_lua_wrap_main;
}

void script_hook_call(C_PCHAR path, C_PCHAR text)
{
    c_lua_wrap::do_fn_pass_s(path, text);
}

// The scripts' asynchronous readers go before the state that asked for them.
void script_release()
{
    lua_file_async_readers_release();
    lua_state_release();
}

void script_quit(bool shutdown, bool reboot)
{
    c_lua_wrap::do_fn_pass_bb(shutdown, reboot);
}

}  // namespace

void lua_env_plug()
{
    qvk_env::services& s = qvk_env::env_services;
    s.script_master = &script_master;
    s.script_wrapper_main = &script_wrapper_main;
    s.script_hook_call = &script_hook_call;
    s.script_release = &script_release;
    stop::script_quit = &script_quit;
}
