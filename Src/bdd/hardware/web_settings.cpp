#include "bdd/hardware/web_settings.h"

UINT32 web_lib = 1;
