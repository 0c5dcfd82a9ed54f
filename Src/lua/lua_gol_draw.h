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

}  // namespace qvklua::n_gol
