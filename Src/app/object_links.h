#pragma once
// The application core's links into the object folder: the context menus of
// the banks (object/bind.h bind_menu_service).

// Plugs them; the program's start calls it before anything else runs.
void app_object_links_plug();
