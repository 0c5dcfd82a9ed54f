// Watchdog mode's scripts: the loop that runs the watchdog script and the
// script table "watchdog"; the network reached through the hooks of
// files/env/watchdog.h. Main thread (the loop runs instead of the second start
// phase).
#include "lua/lua_watchdog.h"

#include <lua.hpp>

#include "base/clock.h"
#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/dir.h"
#include "files/env/quit.h"
#include "files/env/watchdog.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "lua/lua_wrap.h"

void watchdog_run()
{
    c_lua_wrap wrapper;
    // Relative names of the script resolve against the start folder.
    c_dir::push_def(dir_start.c_str());

    o_str* script = fname_stack_push_copy(&dir_user);
    script->add(WATCHDOG_SCRIPT_NAME);
    wrapper.doit = true;
    wrapper.filename.set_str(*script);
    wrapper.make_script_name();
    wrapper.file_check = true;

    wrapper.update();
    do {
        // The loop is the watchdog's frame: its first pass ends the
        // start-up's report, and each tells the repeats' counts due.
        print_repeats_flush_due();
        wrapper.update();
        if (watchdog_net_update)
            watchdog_net_update();
        const INT32 ms = watchdog_sleep_ms(watchdog_loop_time);
        if (ms > 0)
            sleep_milliseconds(ms, "sleep watchdog main");
        // A quit asked meanwhile (a signal) ends the loop too.
    } while (!watchdog_exit && !stop::quit_pending());

    fname_stack_pop();
    c_dir::pop_def();
}

// ---------------------------------------------------------------------------
// The script table "watchdog"

namespace {

int wd_trig_exit(lua_State*)
{
    watchdog_exit = true;
    return 0;
}

int wd_net_send(lua_State* L)
{
    const lua_context context{L, "qvklua::net_send"};
    const int count = lua_check_count_range(context, 2, -1);
    const INT32 index = lua_check_int(context, 1);
    for (int position = 2; position <= count; position++) {
        size_t length = 0;
        C_PCHAR text = lua_check_str(context, position, &length);
        if (text == nullptr)
            lua_raise_error(context, "at position %d no string but a %s", position,
                            lua_type_name(lua_type(L, position)));
        // The text with its terminating zero.
        if (watchdog_net_send)
            watchdog_net_send(index, text, (INT32)length + 1);
    }
    return 0;
}

int wd_set_loop_time(lua_State* L)
{
    const lua_context context{L, "qvklua::set_loop_time"};
    lua_check_count_range(context, 1, -1);
    watchdog_loop_time = (FLOAT32)lua_read_real(L, 1);
    return 0;
}

int wd_get_time(lua_State* L)
{
    lua_pushnumber(L, clock_seconds_since_start());
    return 1;
}

const lua_binding watchdog_bindings[] = {
    {"trig_exit", wd_trig_exit, nullptr},
    {"net_send", wd_net_send, nullptr},
    {"set_loop_time", wd_set_loop_time, nullptr},
    {"get_time", wd_get_time, nullptr},
};

}  // namespace

void watchdog_lua_register(lua_State* L)
{
    lua_register_global_table(L, "watchdog", watchdog_bindings,
                              (INT32)(sizeof watchdog_bindings / sizeof watchdog_bindings[0]));
}

void watchdog_lua_plug()
{
    lua_registrar_set("watchdog", watchdog_lua_register);
}

namespace {

// Every Lua state of a program that has the watchdog gets its table: the
// registrar is plugged before main (the builder's slot table is constant
// data, ready before any dynamic initialisation).
[[maybe_unused]] const bool watchdog_plugged = (watchdog_lua_plug(), true);

}  // namespace
