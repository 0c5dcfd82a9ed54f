#pragma once
// The load and save actions of the data types whose file is the parameter
// file of one object of the program: the user-interface camera (11), the
// application object (12), the focused layer's render (13), fog (18, only
// when the layer has one), colour (19), lights-switch (48, only when it
// exists), model (50), mapping (64), stencil (68) and video-texture (71)
// nodes, its deformer node (9), and the focused module's traxs (32).
// Plugged at start, main thread; the actions run on the view thread.

// Registers the actions above with the data types.
void data_type_actions_plug();
