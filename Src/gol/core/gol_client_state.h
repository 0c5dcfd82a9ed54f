#pragma once
// The switches of the vertex, normal and texture-coordinate client arrays,
// kept in step with their shadows in GOL::state_cache. View thread, GL
// context current.
#include "base/types.h"

namespace GOL {

// When set, every request goes to GL even if the shadow says it holds.
extern bool client_state_always_call;

// Enables or disables GL_VERTEX_ARRAY, GL_NORMAL_ARRAY or
// GL_TEXTURE_COORD_ARRAY (any other array is left alone): GL is called only
// when the shadow flag changes. The shadow is that of the default vertex
// array object: while another one is bound, its arrays are switched
// directly.
void client_state(UINT32 array, bool on);

}  // namespace GOL
