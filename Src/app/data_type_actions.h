#pragma once
// The load and save actions of the data types whose objects exist in this
// program, other than the environment, the image-bank lists, the level, the
// lenticular image and the module and layers folders (plugged where those
// live):
// - the parameter file of one object: the deformer node (9, then the
//   deformer menu is rebuilt), the 2D bank's bank object (10) and the
//   application (12), each followed by the mapping texture bound again (12
//   also clears the screen), the user-interface camera (11), the focused
//   layer's render (13), fog (18, only when it has one), colour (19), texture
//   animation (25), lights-switch (48, only when it exists), model (50),
//   mapping (64), stencil (68) and video-texture (71) nodes, the light group
//   in force for it (14), and the focused module's traxs (32);
// - the 2D and 3D bank slots (0, 1), the font and video bank items (69, 70);
// - the modules made on demand in the focused layer (3, 29, 30, 41, 43,
//   83, 92, 102) and its module (42, 57) when no target is given;
// - the saves of the snapshot taken when asked (2), the current deformer (8),
//   the focused layer (35), a 2D bank image as C source (60) and a 3D bank
//   image (101).
// Plugged at start, main thread; the actions run on the view thread.

// Registers the actions above with the data types, and the snapshot taken
// for a type-2 save.
void data_type_actions_plug();
