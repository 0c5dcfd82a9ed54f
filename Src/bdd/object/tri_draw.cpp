// The 3D object module's drawing and transform routines (tri_draw.h).
// View thread only.
#include "bdd/object/tri_draw.h"

#include <cmath>

#include "base/vec.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"

// Both paths do one fused multiply-add a component, so the choice of path does not change the
// results: 2 with scale 3 and offset 1 gives 7.
void points_scale_offset(FLOAT32* out, const FLOAT32* in, const FLOAT32* scale, const FLOAT32* offset, INT32 count)
{
    if (count <= 0)
        return;
    if (vector_lib == VECTOR_LIB_SIMD) {
        // One point at a time over (x, y, z), exactly three floats read and
        // written per point.
        for (INT32 i = 0; i < count; ++i)
            for (INT32 c = 0; c < 3; ++c)
                out[3 * i + c] = std::fma(in[3 * i + c], scale[c], offset[c]);
        return;
    }
    // Four points at a time, then the remaining ones.
    INT32 i = 0;
    // A block is 12 floats, and j % 3 picks the x, y or z factor. With count 6, this loop does
    // points 0 to 3 and the next one points 4 and 5.
    for (; i + 4 <= count; i += 4)
        for (INT32 j = 0; j < 12; ++j)
            out[3 * i + j] = std::fma(in[3 * i + j], scale[j % 3], offset[j % 3]);
    for (; i < count; ++i)
        for (INT32 c = 0; c < 3; ++c)
            out[3 * i + c] = std::fma(in[3 * i + c], scale[c], offset[c]);
}

namespace {

void gl_begin()
{
    qgl::glBegin(GL_TRIANGLES);
}
void gl_normal(const FLOAT32* n)
{
    qgl::glNormal3fv(n);
}
// Through the GL layer's current texture-coordinate entry: the pair reaches
// every texture unit in use, not unit 0 alone.
void gl_uv(const FLOAT32* uv)
{
    GOL::tex_coord_2fv(uv);
}
void gl_vertex(const FLOAT32* p)
{
    qgl::glVertex3fv(p);
}
void gl_end()
{
    qgl::glEnd();
}

const FLOAT32 up_normal[3] = {0, 1, 0};

template <class I>
INT32 draw_faces(const tri_model_arrays& m, const tri_face_group& g, const tri_draw_settings& s, const tri_emitter& e)
{
    const INT32 n = tri_draw_count(g.count, s.global_resolution, s.resolution);
    if (n <= 0 || m.pos == nullptr || m.index == nullptr)
        return n < 0 ? 0 : n;
    // Three indices a triangle: a group with first 10 starts at index 30. The product is done in
    // size_t, so a large first does not overflow INT32.
    const I* index = static_cast<const I*>(m.index) + 3 * static_cast<size_t>(g.first);
    const bool uv = s.draw_uv && m.uv != nullptr;
    // The uv goes out before the position because glVertex takes the current attributes at the
    // moment it is called.
    auto vertex = [&](I v) {
        if (uv)
            e.uv(m.uv + 2 * static_cast<size_t>(v));
        e.vertex(m.pos + 3 * static_cast<size_t>(v));
    };
    // The normal is GL state that lasts until changed, so one call serves the whole block.
    if (m.normal == nullptr && s.force_normal)
        e.normal(up_normal);
    e.begin();
    for (INT32 k = 0; k < n; ++k) {
        if (m.normal && !s.gouraud)
            e.normal(m.normal + 3 * static_cast<size_t>(k));
        for (INT32 c = 0; c < 3; ++c) {
            const I v = index[3 * k + c];
            // One index serves position, uv and normal alike, so smooth normals must be stored in
            // vertex order.
            if (m.normal && s.gouraud)
                e.normal(m.normal + 3 * static_cast<size_t>(v));
            vertex(v);
        }
    }
    e.end();
    return n;
}

}  // namespace

const tri_emitter& tri_gl_emitter()
{
    static const tri_emitter gl = {gl_begin, gl_normal, gl_uv, gl_vertex, gl_end};
    return gl;
}

INT32 tri_draw_count(INT32 count, FLOAT32 global_resolution, FLOAT32 resolution)
{
    const FLOAT32 wanted = global_resolution * resolution * static_cast<FLOAT32>(count);
    // Written as a negation so that a NaN product also gives 0.
    if (!(wanted > 0))
        return 0;
    // Gives back the integer itself, which avoids float rounding of large counts and an
    // out-of-range cast below.
    if (wanted >= static_cast<FLOAT32>(count))
        return count;
    // Truncates: 10 triangles at 0.5 x 0.75 give 3.75, so 3 are drawn.
    return static_cast<INT32>(wanted);
}

INT32 tri_draw_faces_u16(const tri_model_arrays& m, const tri_face_group& g, const tri_draw_settings& s,
                         const tri_emitter& e)
{
    return draw_faces<UINT16>(m, g, s, e);
}

INT32 tri_draw_faces_u32(const tri_model_arrays& m, const tri_face_group& g, const tri_draw_settings& s,
                         const tri_emitter& e)
{
    return draw_faces<UINT32>(m, g, s, e);
}
