#pragma once
// Watchdog mode: the same executable, started under a name that contains
// "watchdog", runs without window, GL context or show. After the first
// start-up phase the main thread prints "Acting as watchdog" and calls
// watchdog_run instead of the second phase: a loop that runs the user's
// "qvk_watchdog.lua" again and again, services the network object and ends
// when the script calls watchdog.trig_exit(). The loop and its script table
// are in lua/lua_watchdog.h.
#include "base/types.h"

// The program runs as a watchdog (also read by the network layer).
extern bool watchdog_mode;
// Set by trig_exit; ends the loop for good.
extern bool watchdog_exit;
// Seconds slept after each pass of the loop (0.1 by default).
extern FLOAT32 watchdog_loop_time;

// Name of the script file, appended to the user folder.
constexpr C_PCHAR WATCHDOG_SCRIPT_NAME = "/qvk_watchdog.lua";
// Block type of a text sent by watchdog.net_send.
constexpr INT32 LUA_WATCHDOG = 16;

// Sets watchdog_mode and prints the switch line "WatchDog mode" "On.".
void watchdog_switch_on();
// Sets watchdog_loop_time; gives the value.
FLOAT32 watchdog_set_loop_time(FLOAT32 seconds);
// Sets watchdog_exit.
void watchdog_trig_exit();
// Milliseconds slept for a loop time: 1000 x seconds truncated toward zero.
INT32 watchdog_sleep_ms(FLOAT32 seconds);

// The network object's update (link restarts, received blocks), run once per
// pass of the loop; set by the network layer. Null: nothing to service.
extern void (*watchdog_net_update)();
// Sends `size` bytes of text as a LUA_WATCHDOG block on the network link
// `index` while the network object is active (nothing otherwise); set by the
// network layer at start. Null: nothing is sent.
extern void (*watchdog_net_send)(INT32 index, C_PCHAR text, INT32 size);
