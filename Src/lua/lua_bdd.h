#pragma once
// The module table `qvk.bdd` with its subtable `flex`: scripts reach the
// operations of module objects through it. View thread (the script thread).
#include "base/types.h"

struct lua_State;

namespace qvklua::n_bdd {
// With `qvk` on top: makes `bdd` (118 functions, `flex` inside) and leaves
// the stack as found.
void register_all(lua_State* L);
// With `bdd` on top: the 15 point methods (stack left as found).
void register_point_methods(lua_State* L);
// The registered names of `bdd` in their order (118), for checks.
INT32 name_count();
C_PCHAR name_at(INT32 i);
}  // namespace qvklua::n_bdd

namespace qvklua::n_bdd_flex {
// With `bdd` on top: makes `flex` (14 functions); stack left as found.
void register_all(lua_State* L);
}  // namespace qvklua::n_bdd_flex

// Plugs the "bdd" registrar into the table builder and makes sure the
// module classes the table serves are registered (before the state is made).
void lua_bdd_plug();
