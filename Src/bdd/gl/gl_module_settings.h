#pragma once
// Settings of the GL modules: the trace of the clear-screen module.

#include "base/types.h"

extern bool verbose_bdd_clear_screen;
