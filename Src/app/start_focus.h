#pragma once
// The focus steps of the third start-up phase: each gives the parameter
// focus to start-up objects in turn, which records them in the focus
// history that the history keys step through. An object that does not
// exist is skipped. View thread only.

// The render viewport (the preferences' "viewport_render->"); without it the
// debug line "c_obj_ui::set_focus() called with a null pointer, returning".
void focus_view_object();
// After the video bank: the touch master, then the display master.
void focus_start_objects_a();
// After the stereo object: the master camera, the ship camera, the view
// cameras, the picking node, the environment's first data grid, then the
// overlay preferences.
void focus_start_objects_b();
// After the text bank, once the environment is loaded: the 2D, then the 3D
// image bank.
void focus_after_load();

// Plugs the four steps into the start-up (main_services_plug).
void start_focus_plug();
