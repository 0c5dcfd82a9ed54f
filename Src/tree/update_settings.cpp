// The module tree's frame-update settings at their preference rows' start
// values (tree/update_settings.h). View thread only.
#include "tree/update_settings.h"

bool traxs_global_update = true;
bool traxs_module_update = true;
bool verbose_layer = false;
