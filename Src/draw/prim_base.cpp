// The primitive vertex buffers (prim_base.h): growth, release and the draw
// that follows the array-or-immediate switch, and the two scratch buffers.
// View thread only.
#include "draw/prim_base.h"

#include "base/mem.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"

namespace {

// Manages growable vertex and colour arrays and sends vertices to GL as one primitive. Both arrays
// grow through one helper, which keeps pointer and capacity in step, so a caller can ask for room,
// write from the start and draw. Drawing checks the count against the capacity, then passes the
// array to a free function that also accepts a caller's own memory. That function picks client
// arrays or immediate calls from a global setting.
template <INT32 N>
struct prim_tags;
template <>
struct prim_tags<2> {
    static constexpr C_PCHAR alloc_vertex = "c_prim_base<2>::alloc_vertex_low";
    static constexpr C_PCHAR alloc_color = "c_prim_base<2>::alloc_color_low";
    static constexpr C_PCHAR dealloc_vertex = "c_prim_base<2>::dealloc_vertex";
    static constexpr C_PCHAR dealloc_color = "c_prim_base<2>::dealloc_color";
};
template <>
struct prim_tags<3> {
    static constexpr C_PCHAR alloc_vertex = "c_prim_base<3>::alloc_vertex_low";
    static constexpr C_PCHAR alloc_color = "c_prim_base<3>::alloc_color_low";
    static constexpr C_PCHAR dealloc_vertex = "c_prim_base<3>::dealloc_vertex";
    static constexpr C_PCHAR dealloc_color = "c_prim_base<3>::dealloc_color";
};

// Grows one float array to count x width floats; on failure the old block
// is freed and the array left empty.
void grow(FLOAT32*& array, UINT32& capacity, UINT32 count, UINT32 width, C_PCHAR tag, C_PCHAR free_tag)
{
    // Capacity only rises, so a smaller request costs nothing and leaves the pointer as it was.
    if (capacity >= count)
        return;
    // Widened before multiplying: 1,500,000,000 vertices of 3 floats would already wrap a 32-bit
    // product.
    void* p = mem::realloc(array, static_cast<UINT64>(count) * width * sizeof(FLOAT32), tag);
    // The old block survives a failed realloc, so it is freed here. Null with capacity 0 makes
    // room() return false, and the earlier contents are lost.
    if (p == nullptr) {
        mem::free(array, free_tag);
        array = nullptr;
        capacity = 0;
        return;
    }
    array = static_cast<FLOAT32*>(p);
    capacity = count;
}

}  // namespace

template <INT32 N>
c_prim_base<N>::~c_prim_base()
{
    dealloc_vertex();
    dealloc_color();
}

template <INT32 N>
void c_prim_base<N>::alloc_vertex_low(UINT32 count)
{
    // Capacity counts vertices, so the width N turns it into floats; the colour array uses width 1
    // and counts floats directly.
    grow(vertex, vertex_nb_max, count, N, prim_tags<N>::alloc_vertex, prim_tags<N>::dealloc_vertex);
}

template <INT32 N>
void c_prim_base<N>::alloc_color_low(UINT32 count)
{
    grow(color, color_nb_max, count, 1, prim_tags<N>::alloc_color, prim_tags<N>::dealloc_color);
}

template <INT32 N>
void c_prim_base<N>::dealloc_vertex()
{
    if (vertex != nullptr)
        mem::free(vertex, prim_tags<N>::dealloc_vertex);
    // Clearing both fields lets a later growth start from nothing and makes a second call
    // harmless.
    vertex = nullptr;
    vertex_nb_max = 0;
}

template <INT32 N>
void c_prim_base<N>::dealloc_color()
{
    if (color != nullptr)
        mem::free(color, prim_tags<N>::dealloc_color);
    color = nullptr;
    color_nb_max = 0;
}

template <INT32 N>
void c_prim_base<N>::draw(UINT32 mode, UINT32 count, const FLOAT32* uvs) const
{
    // The test covers capacity only; the caller must have written all count vertices.
    if (vertex == nullptr || count > vertex_nb_max)
        return;
    prim_draw_array(N, mode, vertex, count, uvs);
}

void prim_draw_array(INT32 components, UINT32 mode, const FLOAT32* vertices, UINT32 count, const FLOAT32* uvs)
{
    if (vertices == nullptr || count == 0 || (components != 2 && components != 3))
        return;
    // Only the texture-coordinate array is switched here. The vertex array must already be enabled
    // in the client state.
    if (GOL::vertex_call_avoid) {
        if (uvs != nullptr) {
            GOL::client_state(GL_TEXTURE_COORD_ARRAY, true);
            qgl::glTexCoordPointer(2, GL_FLOAT, 0, uvs);
        }
        qgl::glVertexPointer(components, GL_FLOAT, 0, vertices);
        qgl::glDrawArrays(mode, 0, static_cast<GLsizei>(count));
        // Turned off again so that a later draw without uvs does not read through this pointer.
        if (uvs != nullptr)
            GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
        return;
    }
    qgl::glBegin(mode);
    for (UINT32 i = 0; i < count; i++) {
        // The coordinate must precede its vertex, because glVertex takes the current one.
        if (uvs != nullptr)
            qgl::glTexCoord2fv(uvs + 2 * static_cast<UINT64>(i));
        if (components == 2)
            qgl::glVertex2fv(vertices + 2 * static_cast<UINT64>(i));
        else
            qgl::glVertex3fv(vertices + 3 * static_cast<UINT64>(i));
    }
    qgl::glEnd();
}

// The member bodies are in this source, so both supported widths are instantiated here for other
// users to link against.
template class c_prim_base<2>;
template class c_prim_base<3>;

// Shared by the drawing functions: fill and draw before calling another one, and fetch vertex
// again after room(), which may move the block.
c_prim_base<2> prim_scratch_2d;
c_prim_base<3> prim_scratch_3d;
