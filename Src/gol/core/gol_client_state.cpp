// The vertex, normal and texture-coordinate client-array switches
// (gol_client_state.h).
// View thread, GL context current.
#include "gol/core/gol_client_state.h"

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_start.h"

namespace GOL {

bool client_state_always_call = false;

void client_state(UINT32 array, bool on)
{
    bool* shadow = nullptr;
    if (array == GL_VERTEX_ARRAY)
        shadow = &state_cache.vertex_array;
    else if (array == GL_NORMAL_ARRAY)
        shadow = &state_cache.normal_array;
    else if (array == GL_TEXTURE_COORD_ARRAY)
        shadow = &state_cache.texcoord_array;
    else
        return;
    if (*shadow == on && !client_state_always_call)
        return;
    *shadow = on;
    if (on)
        qgl::glEnableClientState(array);
    else
        qgl::glDisableClientState(array);
}

}  // namespace GOL
