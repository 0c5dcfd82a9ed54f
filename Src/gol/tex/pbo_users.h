#pragma once
// Switches of the pixel-buffer users (c_pbo, image/img_pbo.h), set by the
// texture-flux master. View thread only.
#include "base/types.h"

namespace GOL {

// Two pool slots per user, and mapping by range (unsynchronised,
// invalidated).
extern bool pbo_use_double_buffer;
extern bool pbo_use_buffer_range;

}  // namespace GOL
