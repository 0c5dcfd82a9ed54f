#pragma once
// The global script table `gol`: direct OpenGL drawing from scripts
// (immediate vertices, primitives from tables, float arrays or numbers with
// uv and normal streams, array draws, transforms and matrix stacks). Every
// function runs on the view thread inside a script call and sends its GL
// calls at once; the state it keeps is the GL layer's shadows, the vertex
// counts remembered for redraws and the attribute streams.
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
};
extern draw_state g_draw;

// The GL primitive of the render settings applied last, or -1 when there
// are none yet; set by the rendering side at start (null: none).
extern INT32 (*render_primitive)();

// Creates the global table `gol` (registrar of the slot "gol").
void register_all(lua_State* L);

}  // namespace qvklua::n_gol

// Plugs the table into the Lua builder (slot "gol").
void lua_gol_plug();
