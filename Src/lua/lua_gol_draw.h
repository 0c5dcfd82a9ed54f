#pragma once
// The parts of the `gol` table kept apart from its registration: the
// primitive draws with their streams (lua_gol_draw.cpp). View thread.
#include "base/types.h"
#include "lua/lua_register.h"

namespace qvklua::n_gol {

// The 72 primitive draws and the 5 attribute setters.
extern const lua_binding draw_bindings[];
extern const INT32 draw_binding_nb;
extern const lua_binding attrib_bindings[];
extern const INT32 attrib_binding_nb;

// The vertices GL can read through its current client arrays: the room
// from the vertex pointer to the end of the scratch store it points into
// (where the primitive draws leave it), and 0 for an array whose length
// nothing keeps (a drawer's own array, a buffer object, no pointer) or when
// a normal, colour or texture-coordinate array is switched on besides.
INT64 client_vertex_room();

}  // namespace qvklua::n_gol
