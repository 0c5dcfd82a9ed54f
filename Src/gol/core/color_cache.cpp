// The cached colour call: glColor4fv skipped when the colour shadow holds the
// colour already. View thread only.
#include "gol/core/color_cache.h"

#include <GL/gl.h>

namespace GOL {

bool color4fv_cached(const FLOAT32 colour[4])
{
    if (colour[0] == gl_color_cache[0] && colour[1] == gl_color_cache[1] && colour[2] == gl_color_cache[2] &&
        colour[3] == gl_color_cache[3])
        return false;
    glColor4fv(colour);
    for (INT32 i = 0; i < 4; i++)
        gl_color_cache[i] = colour[i];
    return true;
}

}  // namespace GOL
