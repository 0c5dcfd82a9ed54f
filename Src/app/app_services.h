#pragma once
// The application services that main plugs before the start-up phases: the
// screen mode change, the load and save actions of the data types whose
// objects exist in this program, the script's load dialog, the drawing of
// connections, the view placement and the scripts' render area, and the
// watch on monitor changes. Main thread, before phase 1 (the watch: phase 2).
#include "base/types.h"

struct display_mode_request;

// Plugs every service above into its caller's hook.
void app_services_plug();

// The screen mode change of phase 2 through the display server: 0 when it
// was made, non-zero (after a line saying why) when it could not be.
INT32 display_mode_apply_system(const display_mode_request& request);

// Asks the display server for monitor changes; they arrive as display-change
// records. A debug line when the server can't tell them.
void display_changes_watch();
