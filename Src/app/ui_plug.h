#pragma once
// Plugs the user-interface objects (overlay, film object, multiple screens)
// into the program's hooks. Called once at program start, before any thread.
void ui_plug();
