// The boid module's coloured line list (boid_draw.h). View thread.
#include "bdd/simulation/boid_draw.h"

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"

void boid_draw_colored_lines(const FLOAT32* points, const FLOAT32* colors, INT32 count)
{
    if (points == nullptr || colors == nullptr || count <= 0)
        return;
    qgl::glBegin(GL_LINES);
    for (INT32 i = 0; i < count; ++i) {
        const FLOAT32* c = colors + 4 * static_cast<size_t>(i);
        // Sent only when it differs from the last colour record.
        GOL::send_color_rgba(c[0], c[1], c[2], c[3]);
        qgl::glVertex3fv(points + 3 * static_cast<size_t>(i));
    }
    qgl::glEnd();
}
