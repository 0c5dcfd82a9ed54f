// Watchdog mode: its settings and the network hooks of watchdog.h (the loop
// that runs the watchdog script and its script table are in
// lua/lua_watchdog.cpp). Main thread.
#include "files/env/watchdog.h"

#include <climits>

#include "base/print.h"

bool watchdog_mode = false;
bool watchdog_exit = false;
FLOAT32 watchdog_loop_time = 0.1f;
void (*watchdog_net_update)() = nullptr;
void (*watchdog_net_send)(INT32 index, C_PCHAR text, INT32 size) = nullptr;

void watchdog_switch_on()
{
    watchdog_mode = true;
    print_switch("WatchDog mode", "%s", "On.");
}

FLOAT32 watchdog_set_loop_time(FLOAT32 seconds)
{
    watchdog_loop_time = seconds;
    return seconds;
}

void watchdog_trig_exit()
{
    watchdog_exit = true;
}

INT32 watchdog_sleep_ms(FLOAT32 seconds)
{
    const double ms = 1000.0 * (double)seconds;
    // A negative or undefined time does not sleep; a huge one sleeps as long
    // as a count of milliseconds holds.
    if (!(ms >= 1.0))
        return 0;
    if (ms >= (double)INT32_MAX)
        return INT32_MAX;
    return (INT32)ms;
}
