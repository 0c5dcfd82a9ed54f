#pragma once
// The state half of the `gol` table as lists of bindings, each in the order
// the table registers it: the texture units, the resets and GL's attribute
// stack, the colours, the texture dimension, binding, filters and wraps, the
// blend switches and modes, the quad corners, the other switches, the
// display lists and begin blocks, and the programs, uniforms, errors and
// flushes. View thread.
#include "base/types.h"
#include "lua/lua_register.h"

namespace qvklua::n_gol {

// lua_gol_tex.cpp
extern const lua_binding tex_unit_bindings[];
extern const INT32 tex_unit_binding_nb;
extern const lua_binding color_bindings[];
extern const INT32 color_binding_nb;
extern const lua_binding texture_bindings[];
extern const INT32 texture_binding_nb;
extern const lua_binding quad_uv_bindings[];
extern const INT32 quad_uv_binding_nb;

// lua_gol_state.cpp
extern const lua_binding reset_bindings[];
extern const INT32 reset_binding_nb;
extern const lua_binding blend_bindings[];
extern const INT32 blend_binding_nb;
extern const lua_binding switch_bindings[];
extern const INT32 switch_binding_nb;
extern const lua_binding list_bindings[];
extern const INT32 list_binding_nb;

// lua_gol_program.cpp
extern const lua_binding program_bindings[];
extern const INT32 program_binding_nb;

// The flag reader of the table: a boolean gives its own truth; any other
// value is read as a plain number and is true when it differs from 0 (a NaN
// is false).
bool flag_at(lua_State* L, int position);
// The printed errors of the table: lua_print_error, with its repeat rule
// (the same function called from the same script line again is only
// counted). print_flood_reset forgets the places and counts (tests).
void print_error_once(const lua_context& context, C_PCHAR format, ...) QVK_PRINTF(2, 3);
void print_flood_reset();
// Ends the begin block a script's begin_* opened on this thread and closes
// the display list its compile_list opened, when its run returned with
// them open, with one line each: left open, every GL call of the program
// would go into the block (and fail) or be recorded into the list, nothing
// drawn, the list growing without end. Called when the outermost script
// call returns.
void close_left_open(lua_State* L);
// The integer reader of the table: a number, or a string holding one (so
// "0" gives 0), cut toward zero; any other value raises "at position %d no
// number but a %s", and a number past 32 bits the refusal of lua_check_int.
INT32 int_at(const lua_context& context, int position);
// The same for GL's unsigned values (bit masks, names), as lua_check_uint32.
UINT32 uint_at(const lua_context& context, int position);

}  // namespace qvklua::n_gol
