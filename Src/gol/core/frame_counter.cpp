// The count of frames started (frame_counter.h), dated by the frame start.
// View thread.
#include "gol/core/frame_counter.h"

INT32 frame_render_index = 0;
