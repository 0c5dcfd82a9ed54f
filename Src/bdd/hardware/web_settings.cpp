// The web page module setting: the library it renders pages with.
// Written by the preferences on the view thread.
#include "bdd/hardware/web_settings.h"

UINT32 web_lib = 1;
