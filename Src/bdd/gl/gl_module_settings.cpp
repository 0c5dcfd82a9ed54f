// Settings of the GL modules (gl_module_settings.h). View thread only.
#include "bdd/gl/gl_module_settings.h"

bool verbose_bdd_clear_screen = false;
