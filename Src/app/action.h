#pragma once
// The numbered action dispatcher of the application: every user command that
// a key, a menu item, a script or a preference trigger can ask for has a
// number, and do_action performs it on the view thread. Numbers used so far:
// 13 full screen on the chosen monitors, 14 full screen flip, 133 image save,
// 173 / 174 window push / pop, 175 / 176 window not topmost / topmost,
// 177 / 178 console push / pop, 179 / 180 console minimize / restore.
#include "base/types.h"

// Performs the action of that number. Every call prints the debug line
// "do_action(<number>)" first, so that the actions asked for can be followed
// in the console.
void do_action(INT32 action);
