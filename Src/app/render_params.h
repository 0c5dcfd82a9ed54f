#pragma once
// The application object's frame parameters bound to the frame settings of
// the rendering and the loops. View thread.
#include "base/types.h"

// Binds the application object's frame parameters from the running index
// (the "Sleep..." header at index + 1, "Timing..." at index + 8) to the
// frame settings; the index advances by 20. Nothing without the object.
void render_params_attach(INT32* index);
