#pragma once
// Settings of the module tree's frame update that the user edits through the
// preferences: whether the global, module and layer traxs are updated each
// frame, and the trace of the layers' update and draw. Each variable starts
// at the start value of its preference row. View thread only.
#include "render/frame_pass.h"

extern bool traxs_global_update;
extern bool traxs_module_update;
// traxs_layers_update (the picking pass turns it off): render/frame_pass.h.
extern bool verbose_layer;
