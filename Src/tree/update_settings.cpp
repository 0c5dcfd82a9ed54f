#include "tree/update_settings.h"

bool traxs_global_update = true;
bool traxs_module_update = true;
bool traxs_layers_update = true;
bool verbose_layer = false;
