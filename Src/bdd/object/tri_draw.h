#pragma once
// The 3D object module's small drawing and transform routines: the scale
// and offset of loaded vertices, and the drawing of one face group as GL
// triangles with 16-bit or 32-bit indices. View thread only (GL context
// current for the drawing).
#include "base/types.h"

// out[i] = in[i] x scale + offset for count 3D points, each component by one
// fused multiply-add; out and in are different arrays. Nothing for count 0
// or below. The SIMD path (vector_lib 1) and the scalar path agree.
void points_scale_offset(FLOAT32* out, const FLOAT32* in, const FLOAT32* scale, const FLOAT32* offset, INT32 count);

// One face group of a model and how it is drawn.
struct tri_face_group {
    INT32 first = 0;  // first triangle
    INT32 count = 0;  // triangles
};
struct tri_model_arrays {
    const FLOAT32* pos = nullptr;     // 3 floats a vertex
    const FLOAT32* normal = nullptr;  // 3 floats an entry; null: no normals
    const FLOAT32* uv = nullptr;      // 2 floats a vertex; null: none
    const void* index = nullptr;      // 3 indices a triangle
};
struct tri_draw_settings {
    FLOAT32 global_resolution = 1;  // the application's
    FLOAT32 resolution = 1;         // the current model node's
    bool draw_uv = false;           // the module's "draw_uv"
    bool gouraud = true;            // the current render node's
    bool force_normal = false;      // the module's "force_normal"
};

// Where the vertices go (GL immediate mode unless a test records them).
struct tri_emitter {
    void (*begin)() = nullptr;
    void (*normal)(const FLOAT32* n) = nullptr;
    void (*uv)(const FLOAT32* uv) = nullptr;
    void (*vertex)(const FLOAT32* p) = nullptr;
    void (*end)() = nullptr;
};
// The GL emitter (glBegin(GL_TRIANGLES), glNormal3fv, the GL layer's
// current texture-coordinate entry, glVertex3fv, glEnd).
const tri_emitter& tri_gl_emitter();

// Triangles drawn: min(count, trunc(global_resolution x resolution x count)).
INT32 tri_draw_count(INT32 count, FLOAT32 global_resolution, FLOAT32 resolution);

// Draws the group and gives the triangles drawn (added by the module to
// its "prim_drawn"). With normals and gouraud: each vertex's normal; with
// normals without gouraud: the group's k-th triangle takes entry k of the
// normal array; without normals: the normal (0, 1, 0) once before the
// block when force_normal is on, none otherwise.
INT32 tri_draw_faces_u16(const tri_model_arrays& m, const tri_face_group& g, const tri_draw_settings& s,
                         const tri_emitter& e = tri_gl_emitter());
INT32 tri_draw_faces_u32(const tri_model_arrays& m, const tri_face_group& g, const tri_draw_settings& s,
                         const tri_emitter& e = tri_gl_emitter());
