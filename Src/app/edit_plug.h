#pragma once
// Plugs the route of the mouse and the keys to the modules: the modules
// registered for editing each frame (c_bdd::register_ui_edit) and the module
// of the layer in focus are handed to the input handling as edit modules;
// the registry's per-frame clearing; and what the edited modules read of the
// window (the mouse, the current viewport, the user-interface camera).
// Called once at program start, before any thread.
class c_bdd;
class ui_edit_module;

void edit_route_plug();
// The edit module the input handling sees for a module (made on first use,
// kept until the module is destroyed); null for null.
ui_edit_module* edit_route_module(c_bdd* module);
