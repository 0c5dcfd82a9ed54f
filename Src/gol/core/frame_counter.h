#pragma once
// The count of frames started, kept here so the GL layer can date its
// rebuilds; the rendering's frame start adds one and the application object
// binds it as "frame_render_index". View thread.
#include "base/types.h"

extern INT32 frame_render_index;  // frames started
