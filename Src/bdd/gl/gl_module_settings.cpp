#include "bdd/gl/gl_module_settings.h"

bool verbose_bdd_clear_screen = false;
INT32 clear_screen_color_preset = 0;
