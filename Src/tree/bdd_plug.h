#pragma once
// The module tree's side of the module bases: what the modules ask of the
// layer holding them and of its render-state nodes, the transformations'
// hooks, the class menu's setter of a layer's class index, and the
// registration of the module base classes (and, through
// clear_screen_plug.h, the global clear-screen object's hooks). Run by
// layer_plug at start.
// View thread only.
void bdd_plug();
