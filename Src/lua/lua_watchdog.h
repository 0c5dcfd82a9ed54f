#pragma once
// Watchdog mode's scripts (the mode and its settings are in files/env/watchdog.h).
// Scripts reach the loop through the global Lua table "watchdog" (trig_exit,
// net_send, set_loop_time, get_time), which every Lua state gets.
struct lua_State;

// Runs the loop on the calling (main) thread; returns once watchdog_exit is set.
void watchdog_run();

// The global script table "watchdog": its registrar (creates the global
// table; the stack is left as found) and the call that plugs it into the
// script-table builder (before the script state is made). A program that
// links the watchdog has it plugged before main.
void watchdog_lua_register(lua_State* L);
void watchdog_lua_plug();
