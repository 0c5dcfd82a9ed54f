#pragma once
// The colour cache: the last colour given to GL by the colour-setting calls,
// (-1, -1, -1, -1) at start. It is the GL layer's one colour shadow
// (GOL::color_shadow), which every colour setter reads and writes, so a
// colour sent by one setter is never taken for another's. View thread only.
#include "base/types.h"
#include "gol/core/gol_stack.h"

inline FLOAT32 (&gl_color_cache)[4] = GOL::color_shadow;

namespace GOL {
// glColor4fv of the colour only when it differs from the cache in any
// component; the cache then holds it. True when GL was called.
bool color4fv_cached(const FLOAT32 colour[4]);
}  // namespace GOL
