#pragma once
// Settings of the GL modules: the trace of the clear-screen module.

#include "base/types.h"

extern bool verbose_bdd_clear_screen;
// The clear-screen preset colour chosen from the menu: 0 custom, 1 to 11
// black, the greys, white, red, green, blue, cyan, yellow, magenta.
extern INT32 clear_screen_color_preset;
