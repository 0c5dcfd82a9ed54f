#pragma once
// What the files of the module table share: the readers of its arguments,
// the module resolution with its class styles, and the bindings each file
// defines for the ordered registration list. View thread.
#include <lua.hpp>

#include "base/types.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"

class c_bdd;

namespace qvklua::n_bdd {

// Integer argument (raises "at position %d no number but a %s").
inline INT32 arg_int(const lua_context& c, int position)
{
    return lua_check_int(c, position);
}
// Number: numeric strings convert, anything else 0; never raises.
inline double arg_number(lua_State* L, int position)
{
    return lua_isnumber(L, position) ? lua_tonumber(L, position) : 0.0;
}
// nil 0, boolean 1 or 0, else as arg_number; single precision.
inline FLOAT32 arg_float_or_bool(lua_State* L, int position)
{
    if (lua_type(L, position) == LUA_TBOOLEAN)
        return lua_toboolean(L, position) ? 1.f : 0.f;
    return (FLOAT32)arg_number(L, position);
}
// A boolean's own value; else true when the number is not 0.
inline bool arg_flag(lua_State* L, int position)
{
    if (lua_type(L, position) == LUA_TBOOLEAN)
        return lua_toboolean(L, position) != 0;
    return arg_number(L, position) != 0;
}

// The module at a position, derived from "bdd" (raises otherwise).
c_bdd* module_derived(const lua_context& c, int position);
// The Lua current module; raises "No cur bdd." when none is set.
c_bdd* lua_cur_or_raise(const lua_context& c);
// The Lua current module of exactly that class: raises "No cur bdd, so can
// return bdd of class" without one, "object is not from class %.64s but of
// class %.64s" for another class.
c_obj_ui* lua_cur_of_class(const lua_context& c, C_PCHAR class_name);
// The three numbers of a place or a size are finite; else the function's
// error line "<what> (x, y, z) should be finite: refused" and false.
bool finite3(const lua_context& c, C_PCHAR what, const FLOAT32* v);
// One number (a mass, a damping) is finite; else "<what> %f should be
// finite: refused" and false.
bool finite1(const lua_context& c, C_PCHAR what, FLOAT32 v);
// "object of class %.64s don't have a %s()." printed for an object.
void print_no_operation(const lua_context& c, c_obj_ui* obj);

// Bindings defined in the other files, in their registration runs.
int get_blob_nb(lua_State* L);
int get_blob_xy(lua_State* L);
int get_blob_xy_sxy(lua_State* L);
int get_blob_id_xy(lua_State* L);
int get_blob_id_xy_sxy(lua_State* L);
int get_blob_polyline_to_table(lua_State* L);
int do_dev_test(lua_State* L);

// The physics functions (17 ... in table order), by name; null when none.
lua_binding_fn physics_binding(C_PCHAR name);
// The path functions (curve sampling, control points, tube rings), by
// name; null when none.
lua_binding_fn path_binding(C_PCHAR name);
// The voxel functions, and those of particles, boids, deformers, tracks and
// boxes, by name; null when none.
lua_binding_fn voxel_binding(C_PCHAR name);
lua_binding_fn particle_binding(C_PCHAR name);
// The functions served by every module, the blob module and the field
// generator, by name; null when none.
lua_binding_fn common_binding(C_PCHAR name);

}  // namespace qvklua::n_bdd
