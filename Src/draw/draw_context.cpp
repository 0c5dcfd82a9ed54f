// The drawing context (draw_context.h): the services the upper folders set,
// and the corner tables of the mapping node. View thread only.
#include "draw/draw_context.h"

#include <GL/gl.h>

// Answers the drawing code's questions about the current layer, rendering node and mapping node,
// and turns the mapping node's rectangle into texture corners. Every state query goes through a
// function pointer in the shared draw_context and falls back to a fixed answer when that pointer
// is null, so calls made before the services are set are answered too.
draw_context_services draw_context;

const FLOAT32 draw_default_corners[8] = {0, 1, 0, 0, 1, 1, 1, 0};

bool draw_wants_normals()
{
    return draw_context.wants_normals != nullptr && draw_context.wants_normals();
}

bool draw_has_tex_unit()
{
    return draw_context.has_tex_unit != nullptr && draw_context.has_tex_unit();
}

UINT32 draw_primitive()
{
    UINT32 mode = GL_TRIANGLE_STRIP;
    // A mode above GL_POLYGON (9) counts as no answer, so the caller always gets one of GL's modes
    // 0 to 9.
    if (draw_context.primitive == nullptr || !draw_context.primitive(&mode) || mode > GL_POLYGON)
        return GL_TRIANGLE_STRIP;
    return mode;
}

bool draw_map_current(draw_map* out)
{
    return draw_context.map != nullptr && draw_context.map(out);
}

bool draw_map_fan_uv(FLOAT32 centre[2], FLOAT32 rim[2])
{
    draw_map m;
    if (!draw_map_current(&m) || !m.tex_implicit)
        return false;
    const FLOAT32 s = m.poly_s;
    // With the default node values the centre is (0.5, 0) and the rim (0.5, 1); flip turns them
    // into (0, 0.5) and (1, 0.5).
    if (m.flip) {
        centre[0] = m.poly_c0, centre[1] = s;
        rim[0] = m.poly_c1, rim[1] = s;
    } else {
        centre[0] = s, centre[1] = m.poly_c0;
        rim[0] = s, rim[1] = m.poly_c1;
    }
    return true;
}

bool map_params_changed(draw_map_cache& cache)
{
    draw_map now;
    const bool present = draw_map_current(&now);
    const draw_map& was = cache.map;
    // The cache.set test makes a new cache report a change once, even without a node; further
    // calls without a node then compare as equal.
    const bool same = cache.set && cache.present == present &&
                      (!present || (was.tex_implicit == now.tex_implicit && was.flip == now.flip &&
                                    was.u_start == now.u_start && was.u_end == now.u_end &&
                                    was.v_start == now.v_start && was.v_end == now.v_end));
    cache.set = true;
    cache.present = present;
    cache.map = present ? now : draw_map{};
    return !same;
}

bool draw_tube_uv(FLOAT32* out, INT32 rows, INT32 points, bool wrap)
{
    if (draw_context.tube_uv == nullptr)
        return false;
    draw_context.tube_uv(out, rows, points, wrap);
    return true;
}

void draw_map_corners(const draw_map& m, FLOAT32 out[8])
{
    const FLOAT32 ua = m.u_start, ub = m.u_end, va = m.v_start, vb = m.v_end;
    if (m.flip) {
        const FLOAT32 t[8] = {ua, va, ub, va, ua, vb, ub, vb};
        for (int k = 0; k < 8; k++)
            out[k] = t[k];
    } else {
        // The default rectangle 0..1 gives (0,1), (0,0), (1,1), (1,0) here, the same as
        // draw_default_corners.
        const FLOAT32 t[8] = {ua, vb, ua, va, ub, vb, ub, va};
        for (int k = 0; k < 8; k++)
            out[k] = t[k];
    }
}

void draw_corners_current(FLOAT32 out[8])
{
    if (draw_context.quad_corners != nullptr && draw_context.quad_corners(out))
        return;
    draw_map m;
    if (draw_map_current(&m)) {
        draw_map_corners(m, out);
        return;
    }
    for (int k = 0; k < 8; k++)
        out[k] = draw_default_corners[k];
}
