#pragma once
// The global script table `gol`: direct OpenGL drawing from scripts
// (immediate vertices, primitives from tables, float arrays or numbers with
// uv and normal streams, array draws, transforms and matrix stacks). Every
// function runs on the view thread inside a script call and sends its GL
// calls at once; the state it keeps is the GL layer's shadows, the vertex
// counts remembered for redraws, the attribute streams and the draw-buffer
// list. The state half (switches, blend modes, resets, textures, colours,
// display lists, programs) is in lua_gol_state.cpp, lua_gol_tex.cpp and
// lua_gol_program.cpp; the table qvk.fbo in lua_gol_fbo.cpp.
#include "base/types.h"

struct lua_State;

namespace qvklua::n_gol {

// The draw groups sharing a remembered vertex count.
enum : INT32 { GROUP_POINTS = 0, GROUP_LINES = 1, GROUP_TRIANGLES = 2, GROUP_QUADS = 3, GROUP_NB = 4 };

// What the draws keep between calls. View thread only.
struct draw_state {
    // Vertices of the last draw per dimension (0: 2d, 1: 3d) and group, for
    // the argument-less redraws; written by every draw that passes its
    // checks, 0 at start.
    INT32 last_vertex_count[2][GROUP_NB] = {};
    // The draw buffers of set_draw_attachment: each call overwrites its first
    // n entries and hands those n to glDrawBuffers; the others keep older
    // values.
    UINT32 draw_buffer_list[16] = {};
};
extern draw_state g_draw;

// The GL primitive of the render settings applied last, or -1 when there
// are none yet; set by the rendering side at start (null: none).
extern INT32 (*render_primitive)();

// What the state functions ask of the rendering side, set by it at start
// (render/lua_gol_render.h). A null entry reads as "none". View thread.
struct render_access {
    // The global colour modifier on a colour (c * factor + offset per
    // channel) while it is active.
    void (*color_modify)(FLOAT32* rgba) = nullptr;
    // The current mapping's quad corners from a rectangle (u0, v0) - (u1, v1),
    // or from the (u, v) pairs of the corners (-x, -y), (-x, +y), (+x, -y),
    // (+x, +y), placed by the mapping (its flip swaps u and v); false when
    // there is no current mapping.
    bool (*map_quad_from_rect)(FLOAT32 u0, FLOAT32 v0, FLOAT32 u1, FLOAT32 v1) = nullptr;
    bool (*map_quad_from_pairs)(const FLOAT32 pairs[8]) = nullptr;
    // The current mapping's quad and box corners from the unit box (0, 0, 0)
    // - (1, 1, 1); false when there is no current mapping.
    bool (*map_reset_corners)() = nullptr;
    // The default mapping made the current one; false when there is none.
    bool (*map_default_current)() = nullptr;
    // Set while the mapping left a texture matrix other than the identity.
    bool* texture_matrix_mark = nullptr;
};
extern render_access g_render;

// Creates the global table `gol` (registrar of the slot "gol").
void register_all(lua_State* L);

}  // namespace qvklua::n_gol

namespace qvklua::n_fbo {
// Creates the subtable qvk.fbo (registrar of the slot "fbo").
void register_all(lua_State* L);
}  // namespace qvklua::n_fbo

// Plugs the tables into the Lua builder (slots "gol" and "fbo").
void lua_gol_plug();
