#pragma once
// Typed arrays of qvk.array: fixed-type number buffers in native memory, one
// registry metatable per element type ("array_int8" ... "array_fp64"),
// indexed from 1 by scripts and read as vertex data by the drawing
// functions (only "array_fp32"). View thread (the thread that runs Lua).
#include "base/types.h"

struct lua_State;

// GL type constants of the element types.
constexpr UINT32 LUA_ARRAY_GL_BYTE = 5120;
constexpr UINT32 LUA_ARRAY_GL_UNSIGNED_BYTE = 5121;
constexpr UINT32 LUA_ARRAY_GL_SHORT = 5122;
constexpr UINT32 LUA_ARRAY_GL_UNSIGNED_SHORT = 5123;
constexpr UINT32 LUA_ARRAY_GL_INT = 5124;
constexpr UINT32 LUA_ARRAY_GL_UNSIGNED_INT = 5125;
constexpr UINT32 LUA_ARRAY_GL_FLOAT = 5126;
constexpr UINT32 LUA_ARRAY_GL_DOUBLE = 5130;

// The array userdata. capacity and count are always equal: the elements
// allocated, 0 when empty (after free or a failed allocation).
struct lua_array {
    void* data;
    INT32 capacity;
    INT32 count;
    UINT32 element_type;  // LUA_ARRAY_GL_*
};

// The float array at a stack position: its data and count. Any other value
// raises the standard argument errors ("userdata" expected; "array: got array
// with the wrong kind of data" for another element type).
FLOAT32* lua_array_check_fp32(lua_State* L, int position, INT32* count);
// The data of the array at a stack position (same userdata check).
void* lua_array_data(lua_State* L, int position);
// The float array at a stack position, or null for any other value; raises
// nothing.
const lua_array* lua_array_fp32_at(lua_State* L, int position);

// Registrar of the slot "array": the eight metatables in the registry and
// the table qvk.array of constructors (qvk on top of the stack).
void lua_register_n_array(lua_State* L);
// Plugs the registrar into the Lua builder.
void lua_array_plug();
