#pragma once
// c_prim_base<N>: a growable vertex array of N floats a vertex (N = 2 or 3)
// with a colour array, and the two process-wide scratch instances that the
// drawing functions fill and send to GL. View thread only.
#include "base/types.h"
#include "object/obj.h"

template <INT32 N>
class c_prim_base : public c_obj {
    static_assert(N == 2 || N == 3, "two or three floats a vertex");

public:
    FLOAT32* vertex = nullptr;  // vertex_nb_max x N floats
    UINT32 vertex_nb_max = 0;   // vertices the array holds
    FLOAT32* color = nullptr;   // colour floats
    UINT32 color_nb_max = 0;    // floats the colour array holds

    c_prim_base() = default;
    ~c_prim_base() override;
    c_prim_base(const c_prim_base&) = delete;
    c_prim_base& operator=(const c_prim_base&) = delete;

    // Grows the vertex array to count vertices when it holds fewer (it never
    // shrinks; the contents are kept). On failure the array is freed: vertex
    // null, capacity 0.
    void alloc_vertex_low(UINT32 count);
    // The same for the colour array, counted in floats.
    void alloc_color_low(UINT32 count);
    void dealloc_vertex();
    void dealloc_color();

    // Room for count vertices, growing when needed; false (nothing to write
    // into) when the array could not grow.
    bool room(UINT32 count)
    {
        if (vertex_nb_max < count)
            alloc_vertex_low(count);
        return vertex != nullptr && vertex_nb_max >= count;
    }
    FLOAT32* at(UINT32 i) { return vertex + static_cast<UINT64>(i) * N; }

    // Sends vertices 0 .. count - 1 as one primitive of the GL mode: a client
    // vertex array and one glDrawArrays while GOL::vertex_call_avoid is on,
    // else glVertex calls between glBegin and glEnd. uvs (2 floats a vertex,
    // may be null) go with them: glTexCoordPointer between the switches of the
    // texture-coordinate client array, or glTexCoord2fv before each vertex.
    // Nothing is sent without an array or with count 0.
    void draw(UINT32 mode, UINT32 count, const FLOAT32* uvs = nullptr) const;
};

// Sends count vertices of `components` floats (2 or 3) from the caller's
// array as one primitive, by the same two ways and with the same texture
// coordinates as c_prim_base::draw. Nothing for a null array or count 0.
void prim_draw_array(INT32 components, UINT32 mode, const FLOAT32* vertices, UINT32 count,
                     const FLOAT32* uvs = nullptr);

// The scratch arrays every drawing function fills from vertex 0 and draws
// at once; built before main, grown by shape_init and the drawing functions.
extern c_prim_base<2> prim_scratch_2d;
extern c_prim_base<3> prim_scratch_3d;
