#pragma once
// The shared colour cache: the last colour given to glColor4fv by the
// colour-setting calls, (-1, -1, -1, -1) at start. View thread only.
#include "base/types.h"

extern FLOAT32 gl_color_cache[4];

namespace GOL {
// glColor4fv of the colour only when it differs from the cache in any
// component; the cache then holds it. True when GL was called.
bool color4fv_cached(const FLOAT32 colour[4]);
}  // namespace GOL
