#pragma once
// Traxs whose value a Lua function computes: lua::do_trax fills the table
// qvk.tin with the values of the parameters that the trax drives, then
// calls the global function of that name and takes its first result as the
// trax's value. View thread (the thread that runs Lua; takes the Lua lock).
#include "base/types.h"

class c_obj_ui;

namespace lua {
// The function's first result as a real; 0 when the call fails ("trying %s"
// then the PCALL report), when it gives nothing ("trax %.6s fn %s() : no
// return value"), or without a Lua state or a trax.
FLOAT64 do_trax(c_obj_ui* trax, C_PCHAR name);
}  // namespace lua

// The trax's input switch of a connection position (0..7), set by the
// module tree; while null every switch is on.
extern bool (*lua_trax_input_on)(c_obj_ui* trax, INT32 position);

// Fills qvk.tin from the trax's connections (on the stack's state, Lua lock
// held): tin[p + 1] for each connection position p that the trax drives,
// with its input switch on, up to the first without a parameter; tin.nb as
// the walk left it. Gives tin.nb. It reads qvk and qvk.tin as a script
// would (their metamethods run, and may raise): call it inside a protected
// call, as lua::do_trax does.
INT32 lua_trax_fill_tin(struct lua_State* L, c_obj_ui* trax);
